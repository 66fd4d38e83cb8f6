#pragma once
// A sprite button with two or three frames (Windows build). The control's maximum holds the
// kind: 0 press-only (the press turns it on, its owner turns it off), 1 momentary (on while
// held), 2 toggle with two frames (a held button shows the state it will take), 3 toggle with
// three frames (off, pressed, on). A state change reaches the parent as 0x400 (1 when on); a
// toggle's change by the user also as an undoable change (0x1001).

#include "kiv/gui/kiv_control.h"

class KivBmpButton : public KivControl {
 public:
  enum Kind : int32_t { kPressOnly = 0, kMomentary = 1, kToggle = 2, kToggleThreeFrames = 3 };
  enum State : int32_t { kOff = 0, kPressedOff = 1, kPressedOn = 2, kOn = 3 };

  KivBmpButton();

  // The sprite's frame size; the sprite shows the first frame.
  bool Create(KivActiveRect* parent, const KivPoint& position, int32_t kind,
              const KivSprite* sprite, int32_t first_frame, int32_t user_id, const char* name);

  void SetState(int32_t state, bool notify, bool record_change);
  int32_t GetState() const { return state_; }
  int32_t GetKind() const { return maximum_; }
  // 1 in any state but off.
  int32_t GetValue() override { return state_ != kOff ? 1 : 0; }
  // On or off without notification.
  void SetValue(int32_t value) override { SetState(value != 0 ? kOn : kOff, false, true); }
  virtual bool UpdateFrame();

  void Destroy() override;
  bool OnKeyDown(KivKeyCode key, KivModifiers modifiers) override;
  bool OnKeyUp(KivKeyCode key, KivModifiers modifiers) override;
  bool OnLButtonDown(const KivPoint& point, KivModifiers modifiers) override;
  bool OnMouseMove(const KivPoint&, KivModifiers) override { return true; }
  bool OnLButtonUp(const KivPoint& point, KivModifiers modifiers) override;
  bool OnLButtonDblClk(const KivPoint& point, KivModifiers modifiers) override {
    return OnLButtonDown(point, modifiers);
  }

 private:
  bool IsToggle() const { return maximum_ == kToggle || maximum_ == kToggleThreeFrames; }
  // The press of the mouse or the Space key: on for kinds 0 and 1, held for toggles.
  void Press(bool notify_on);

  int32_t state_ = kOff;
  int32_t first_frame_ = 0;
};
