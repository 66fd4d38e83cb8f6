/*
 * Turns keys, presses, drags and timer ticks into SetValueEx calls for a value that runs along one
 * axis. A press that starts a drag records its coordinate and captures the mouse; moves and the
 * release act only while that capture holds. first_change_ and key_run_ decide whether a change
 * merges with the one before it. A notification can end the control, so LifeGuard is asked before
 * members are touched again.
 */
#include "kiv/controls/kiv_selector_base.h"

KivSelectorBase::KivSelectorBase(int32_t pixels_per_step) : pixels_per_step_(pixels_per_step) {
  SetNoFocus(false);  // keys reach the focus holder
}

// Counts from maximum_ at drag_coordinate_; the result may lie outside the value range. With a
// vertical extent of 104, maximum_ 99 and drag_coordinate_ 0, y = 50 moves 50 * 100 / 100 = 50 and
// gives 99 - 50 = 49.
int32_t KivSelectorBase::ValueAlongAxis(const KivPoint& point, bool honour_reversed) const {
  const int64_t extent = vertical_ ? GetSize().height : GetSize().width;
  // A selector 4 pixels or smaller would divide by zero.
  const int64_t divisor = extent - 4 > 0 ? extent - 4 : 1;
  const int64_t moved = static_cast<int64_t>(Coordinate(point) - drag_coordinate_) *
                        (maximum_ + 1) / divisor;
  bool rises = !vertical_;  // a horizontal selector rises to the right, a vertical one upwards
  if (honour_reversed && reversed_) rises = !rises;
  const int64_t value = rises ? maximum_ + moved : maximum_ - moved;
  return static_cast<int32_t>(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
}

void KivSelectorBase::Destroy() {
  KivControl::Destroy();
  drag_coordinate_ = 0;
}

bool KivSelectorBase::OnKeyDown(KivKeyCode key, KivModifiers modifiers) {
  first_change_ = false;
  int32_t step = KeyStep(key);
  LifeGuard guard(this);
  bool handled = true;
  if (step == 0) {
    handled = KivControl::OnKeyDown(key, modifiers);
  } else {
    if (reversed_) step = -step;
    SetValueEx(value_ + step, true, key_run_);
  }
  // Makes the next key's change merge; a key without a step sets it too.
  if (guard.Alive()) key_run_ = true;
  return handled;
}

bool KivSelectorBase::OnLButtonDown(const KivPoint& point, KivModifiers modifiers) {
  LifeGuard guard(this);
  if (!StartPress()) return true;
  // The two lowest modifier bits must hold shift alone. The jump takes no capture, so no drag
  // follows it.
  if (JumpsOnShiftPress() && (modifiers & 3) == kiv_modifier_shift) {
    SetValueEx(ValueFromPoint(point), true, false);
    return true;
  }
  drag_coordinate_ = Coordinate(point);
  first_change_ = true;
  NotifyEditBegin();
  if (guard.Alive()) CaptureMouse();
  return true;
}

bool KivSelectorBase::OnMouseMove(const KivPoint& point, KivModifiers) {
  if (GetCapturedRect() != this) return true;
  const int32_t coordinate = Coordinate(point);
  int32_t steps = DragSteps(coordinate - drag_coordinate_, pixels_per_step_);
  // drag_coordinate_ stays put here, so moves too short for a step add up.
  if (steps == 0) return true;
  // y grows downwards, so the sign is turned to make an upward drag raise the value; reversed_
  // turns it back.
  if (vertical_) steps = -steps;
  if (reversed_) steps = -steps;
  LifeGuard guard(this);
  SetValueEx(value_ + steps, true, !first_change_);
  if (!guard.Alive()) return true;
  drag_coordinate_ = coordinate;
  first_change_ = false;
  return true;
}

bool KivSelectorBase::OnLButtonUp(const KivPoint&, KivModifiers) {
  if (GetCapturedRect() != this) return true;
  LifeGuard guard(this);
  ReleaseMouse();
  if (guard.Alive()) NotifyEditEnd();
  return true;
}

bool KivSelectorBase::OnMButtonDown(const KivPoint& point, KivModifiers) {
  AnimateTo(ValueFromPoint(point));
  return true;
}

bool KivSelectorBase::SetCursor(const KivPoint&, const KivRegion&) {
  if (show_cursor_) kiv_set_cursor(&cursor_);
  return true;
}

// The animation ends without a closing 0x300, unlike the knob's.
void KivSelectorBase::OnTimer() {
  int32_t next;
  if (AnimationStep(&next)) SetValueEx(next, true, true);
}
