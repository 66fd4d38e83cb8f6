#pragma once
// The value-carrying widget base of the toolkit's controls (Windows build): a rect with an
// integer value between 0 and a maximum that can animate towards a target on the window's
// timer, a free tag, and the notifications of a change.

#include "kiv/gui/kiv_active_rect.h"
#include "kiv/core/kiv_key_code.h"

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
  // The order of the two reports of a user's change.
  enum class ChangeOrder { kUndoableFirst, kValueFirst };

  // Reports a user's change from the previous value: the undoable change (0x1001) and the new
  // value (0x300), in the given order; the second only while the control still exists.
  void ReportChange(int32_t previous, bool merge, ChangeOrder order);
  // Sends a record naming this control to the parent; the parent's answer.
  bool SendCode(uint32_t code, intptr_t value = 0, intptr_t extra = 0);
  // One tick of an animation: the next value towards the target, or false (and the timer
  // stopped) when the target is reached.
  bool AnimationStep(int32_t* next);
  // The step of a stepping key: Up and Right +1, Left and Down -1, Page Up +5, Page Down -5;
  // 0 for every other key.
  static int32_t KeyStep(KivKeyCode key);
  // Whole steps of a drag of `distance` pixels: none within one step either way, else the
  // distance divided by the step (truncating; the remainder is dropped).
  static int32_t DragSteps(int32_t distance, int32_t pixels_per_step);
  // A press starts a new gesture of a stepping control: a run of keys and a drag's first change
  // end, an animation stops, and the control takes the focus. False when taking the focus
  // deleted the control.
  bool StartPress();
  // The middle button's jump: a new gesture, animated to the target, and the focus.
  void AnimateTo(int32_t target);

  // The merge flags of a stepping control's changes: set after each key step, so that a run of
  // keys is one undo step; set when a drag starts and cleared by its first change, so that the
  // later changes of a drag merge into the first.
  bool key_run_ = false;
  bool first_change_ = false;

  int32_t value_ = -1;  // -1 until the first SetValue
  int32_t maximum_ = 0;
  int32_t target_ = 0;
  int32_t tag_ = 0;
};
