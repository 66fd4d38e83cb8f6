/*
 * Makes the pane transparent to the mouse by calling the same handler on its parent, with the
 * answer handed back unchanged. All ten handlers go through PassOn, which takes the handler as a
 * member pointer. If the parent is a pane too, the event climbs on, shifted again at each level.
 */
#include "kiv/controls/kiv_control_pane.h"

namespace {
using Handler = bool (KivActiveRect::*)(const KivPoint&, KivModifiers);

// The parent's handler with the point in the parent's coordinates; false without a parent.
bool PassOn(KivActiveRect* pane, Handler handler, const KivPoint& point, KivModifiers modifiers) {
  KivActiveRect* parent = pane->GetParentRect();
  // The call through the pointer is virtual, so the parent's own override runs. For a pane at (10,
  // 20) a point of (3, 4) becomes (13, 24).
  return parent && (parent->*handler)(point + pane->GetPosition(), modifiers);
}
}  // namespace

bool KivControlPane::OnLButtonDown(const KivPoint& point, KivModifiers modifiers) {
  // The parent is tested here because a false from PassOn could also mean that the parent
  // declined; the base handler must run only when there is no parent.
  if (!GetParentRect()) return KivActiveRect::OnLButtonDown(point, modifiers);
  return PassOn(this, &KivActiveRect::OnLButtonDown, point, modifiers);
}

bool KivControlPane::OnRButtonDown(const KivPoint& point, KivModifiers modifiers) {
  if (!GetParentRect()) return KivActiveRect::OnRButtonDown(point, modifiers);
  return PassOn(this, &KivActiveRect::OnRButtonDown, point, modifiers);
}

// There is no base fallback here or in the other handlers that only call PassOn: without a parent
// they answer false.
bool KivControlPane::OnMouseMove(const KivPoint& point, KivModifiers modifiers) {
  return PassOn(this, &KivActiveRect::OnMouseMove, point, modifiers);
}

bool KivControlPane::OnLButtonUp(const KivPoint& point, KivModifiers modifiers) {
  return PassOn(this, &KivActiveRect::OnLButtonUp, point, modifiers);
}

bool KivControlPane::OnLButtonDblClk(const KivPoint& point, KivModifiers modifiers) {
  return PassOn(this, &KivActiveRect::OnLButtonDblClk, point, modifiers);
}

bool KivControlPane::OnMButtonDown(const KivPoint& point, KivModifiers modifiers) {
  return PassOn(this, &KivActiveRect::OnMButtonDown, point, modifiers);
}

bool KivControlPane::OnMButtonUp(const KivPoint& point, KivModifiers modifiers) {
  return PassOn(this, &KivActiveRect::OnMButtonUp, point, modifiers);
}

bool KivControlPane::OnMButtonDblClk(const KivPoint& point, KivModifiers modifiers) {
  return PassOn(this, &KivActiveRect::OnMButtonDblClk, point, modifiers);
}

bool KivControlPane::OnRButtonUp(const KivPoint& point, KivModifiers modifiers) {
  return PassOn(this, &KivActiveRect::OnRButtonUp, point, modifiers);
}

bool KivControlPane::OnRButtonDblClk(const KivPoint& point, KivModifiers modifiers) {
  return PassOn(this, &KivActiveRect::OnRButtonDblClk, point, modifiers);
}
