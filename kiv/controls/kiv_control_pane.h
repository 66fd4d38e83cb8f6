#pragma once
// A plain rect for pages of controls (Windows build): a mouse event that reaches the pane itself
// (no child took it) goes on to the parent, the point moved into the parent's coordinates, so
// clicks on empty page areas reach the panel behind the pages. Without a parent a left press
// only takes the focus, a right press does what every rect does, and the rest are not handled.

#include "kiv/gui/kiv_active_rect.h"

class KivControlPane : public KivActiveRect {
 public:
  bool OnLButtonDown(const KivPoint& point, KivModifiers modifiers) override;
  bool OnMouseMove(const KivPoint& point, KivModifiers modifiers) override;
  bool OnLButtonUp(const KivPoint& point, KivModifiers modifiers) override;
  bool OnLButtonDblClk(const KivPoint& point, KivModifiers modifiers) override;
  bool OnMButtonDown(const KivPoint& point, KivModifiers modifiers) override;
  bool OnMButtonUp(const KivPoint& point, KivModifiers modifiers) override;
  bool OnMButtonDblClk(const KivPoint& point, KivModifiers modifiers) override;
  bool OnRButtonDown(const KivPoint& point, KivModifiers modifiers) override;
  bool OnRButtonUp(const KivPoint& point, KivModifiers modifiers) override;
  bool OnRButtonDblClk(const KivPoint& point, KivModifiers modifiers) override;
};
