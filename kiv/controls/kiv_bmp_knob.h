#pragma once
// The instrument panel's knob (Windows build): a sprite whose frame follows the value, turned by
// vertical drags, pointer positions, the middle button (animated), the keyboard and a double
// click (back to the default value), with an optional centre LED above it.
//
// Every change by the user reaches the parent as an undoable change (0x1001, previous value and
// merge flag) followed by the new value (0x300). The first change of a drag carries merge false
// and the later ones true, as does a run of key presses, so that each gesture is one undo step.
// With Ctrl and Shift the knob reports pointer gestures (0x4000 - 0x4007) for its owner instead.

#include "kiv/gui/kiv_control.h"
#include "kiv/gui/kiv_cursor.h"

class KivLed;

class KivBmpKnob : public KivControl {
 public:
  // How a pointer position maps to a value.
  enum PointerMode : int32_t {
    kByAngle = 0,       // around the knob's centre, 0 pointing straight down
    kByVertical = 1,    // the top is the maximum
    kByHorizontal = 2,  // the left is the maximum
  };

  KivBmpKnob();
  ~KivBmpKnob() override;

  // The sprite's frame size; with an LED sprite the LED sits centred above the knob, the gap
  // (less 2 pixels) between them. Vertical and horizontal modes step once per
  // maximum / extent pixels (halved with the halve flag; at least 1).
  bool Create(KivActiveRect* parent, const KivPoint& position, int32_t maximum,
              const KivSprite* sprite, const KivSprite* led_sprite, int32_t led_gap,
              int32_t pointer_mode, int32_t user_id, const char* name, bool show_cursor,
              bool halve, bool inverted);

  // Clamps; on a change shows the frame and, with notify, sends 0x1001 then 0x300.
  void SetValueEx(int32_t value, bool notify, bool merge);
  void SetValue(int32_t value) override { SetValueEx(value, false, false); }
  // The value a pointer position stands for, possibly outside 0..maximum; -1 in other modes.
  int32_t ValueFromPoint(const KivPoint& point);
  // The value a double click returns to (ignored when outside 0..maximum).
  void SetDefaultValue(int32_t value);
  void ClearDefaultValue() { has_default_ = false; }
  // Shows the frame of the value (mirrored when inverted) and lights the LED at the centre.
  virtual bool UpdateFrame();

  void Destroy() override;
  void Paint(const KivRectangle& area) override;
  bool OnKeyDown(KivKeyCode key, KivModifiers modifiers) override;
  bool OnLButtonDown(const KivPoint& point, KivModifiers modifiers) override;
  bool OnMouseMove(const KivPoint& point, KivModifiers modifiers) override;
  bool OnLButtonUp(const KivPoint& point, KivModifiers modifiers) override;
  bool OnLButtonDblClk(const KivPoint& point, KivModifiers modifiers) override;
  bool OnMButtonDown(const KivPoint& point, KivModifiers modifiers) override;
  // A click on the knob's own LED sets the value just above the centre.
  bool Notify(const KivNotification& notification) override;
  bool SetCursor(const KivPoint& point, const KivRegion& region) override;
  void OnTimer() override;

  int32_t GetPixelsPerStep() const { return pixels_per_step_; }
  int32_t GetFrameTop() const { return frame_top_; }
  int32_t GetPointerMode() const { return pointer_mode_; }
  KivLed* GetLed() const { return led_; }

 private:
  bool IsDragging() const { return GetCapturedRect() == this; }
  // One step of a relative drag to the pointer's y; with Ctrl the step is reported (0x4003)
  // before it is applied.
  void DragStep(int32_t y, bool report);
  // The control of the same parent under the pointer (the knob's own LED counts as the knob).
  KivControl* ControlUnderPointer(const KivPoint& point);

  int32_t pixels_per_step_ = 2;
  KivLed* led_ = nullptr;
  int32_t frame_top_ = 0;
  int32_t pointer_mode_ = kByAngle;
  KivCursor cursor_;
  bool show_cursor_ = false;
  int32_t default_value_ = 0;
  bool has_default_ = false;
  bool inverted_ = false;
};
