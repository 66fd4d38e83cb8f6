#pragma once
// What the two stepped selectors share (Windows build): dragging along one axis in whole steps
// of so many pixels, the arrow and page keys, the middle button's animated jump to the pointer,
// and the animation's ticks. A vertical selector rises as the pointer moves up, a horizontal one
// as it moves right; the reversed flag turns both round.

#include "kiv/gui/kiv_control.h"
#include "kiv/gui/kiv_cursor.h"

class KivSelectorBase : public KivControl {
 public:
  // Clamps; on a change (and, for the text selector, also without one) notifies.
  virtual void SetValueEx(int32_t value, bool notify, bool merge) = 0;
  void SetValue(int32_t value) override { SetValueEx(value, false, false); }
  // The value at the pointer, measured from the drag coordinate (the last press or applied
  // drag step); possibly outside 0..maximum.
  virtual int32_t ValueFromPoint(const KivPoint& point) = 0;

  void Destroy() override;
  bool OnKeyDown(KivKeyCode key, KivModifiers modifiers) override;
  bool OnLButtonDown(const KivPoint& point, KivModifiers modifiers) override;
  bool OnMouseMove(const KivPoint& point, KivModifiers modifiers) override;
  bool OnLButtonUp(const KivPoint& point, KivModifiers modifiers) override;
  bool OnMButtonDown(const KivPoint& point, KivModifiers modifiers) override;
  bool SetCursor(const KivPoint& point, const KivRegion& region) override;
  void OnTimer() override;

  int32_t GetPixelsPerStep() const { return pixels_per_step_; }
  int32_t GetDragCoordinate() const { return drag_coordinate_; }
  bool IsVertical() const { return vertical_; }
  bool IsReversed() const { return reversed_; }

 protected:
  explicit KivSelectorBase(int32_t pixels_per_step);

  // Whether a press with Shift alone jumps to the pointer instead of starting a drag.
  virtual bool JumpsOnShiftPress() const { return false; }
  // M - (y - drag) * (M + 1) / (E - 4) for a vertical selector, M + (x - drag) * ... for a
  // horizontal one (E the extent along the axis, at least 5 counted), the sign turned by the
  // reversed flag when it counts.
  int32_t ValueAlongAxis(const KivPoint& point, bool honour_reversed) const;
  int32_t Coordinate(const KivPoint& point) const { return vertical_ ? point.y : point.x; }

  int32_t pixels_per_step_;
  int32_t drag_coordinate_ = 0;
  bool vertical_ = true;
  bool reversed_ = false;
  KivCursor cursor_;
  bool show_cursor_ = false;
};
