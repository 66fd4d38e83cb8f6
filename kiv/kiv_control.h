#pragma once
// The value-carrying widget base of the toolkit's controls (Windows build): a rect with an
// integer value between 0 and a maximum that can animate towards a target on the window's
// timer, a free tag, and the notifications of a change.

#include "kiv/kiv_active_rect.h"

class KivControl : public KivActiveRect {
 public:
  using KivActiveRect::MoveTo;

  // Without a size the control takes the sprite's frame size; the sprite is the background.
  bool Create(KivActiveRect* parent, const KivPoint& position, const KivSize* size,
              int32_t user_id, const char* name, const KivSprite* sprite, int32_t maximum);

  // Sends the undoable change (0x1001) with the previous value and the merge flag.
  virtual void NotifyChange(int32_t previous, bool merge);
  // Clamps to 0..maximum; the base neither redraws nor notifies.
  virtual void SetValue(int32_t value);
  // Starts an animated move towards the target (clamped); subclasses step on the timer.
  virtual void MoveTo(int32_t target, bool notify);
  virtual void SetTag(int32_t tag) { tag_ = tag; }
  virtual int32_t GetTag() { return tag_; }
  virtual int32_t GetValue() { return value_; }
  virtual int32_t GetMaximum() { return maximum_; }
  // Gives an own native window the keyboard focus; false for the base.
  virtual bool TakeKeyboardFocus() { return false; }

  void StopAnimation() { StopTimer(); }
  void NotifyEditBegin();
  void NotifyEditEnd();
  void Destroy() override;

  int32_t GetAnimationTarget() const { return target_; }

 protected:
  void SendCode(uint32_t code, intptr_t value = 0, intptr_t extra = 0);

  int32_t value_ = -1;  // -1 until the first SetValue
  int32_t maximum_ = 0;
  int32_t target_ = 0;
  int32_t tag_ = 0;
};
