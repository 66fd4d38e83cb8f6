/*
 * Implements the value, animation and notification logic that stepping controls share. User
 * changes leave through SendCode, which passes a record to the parent, and the parent's handlers
 * may delete the control. Methods that go on after such a call therefore hold a LifeGuard and
 * check it before touching members again. MoveTo only sets the target and starts the timer;
 * AnimationStep then supplies the values one by one, without storing them.
 */
#include "kiv/gui/kiv_control.h"

#include "kiv/gui/kiv_sprite.h"

bool KivControl::Create(KivActiveRect* parent, const KivPoint& position, const KivSize* size,
                        int32_t user_id, const char* name, const KivSprite* sprite,
                        int32_t maximum) {
  maximum_ = maximum;
  // An explicit size wins over the sprite's frame size; with neither, a default KivSize is used.
  const KivSize extent = size ? *size : sprite ? sprite->GetFrameSize() : KivSize();
  return KivActiveRect::Create(parent, &position, &extent, nullptr, nullptr, user_id, name,
                               KivBackground(sprite));
}

bool KivControl::SendCode(uint32_t code, intptr_t value, intptr_t extra) {
  KivNotification notification;
  notification.sender = this;
  notification.code = code;
  notification.value = value;
  notification.extra = extra;
  return NotifyParent(notification);
}

// The value moves by one per tick: from 3 towards 5 the ticks give 4, then 5, provided the caller
// stores each result. The tick after that stops the timer.
bool KivControl::AnimationStep(int32_t* next) {
  if (value_ == target_) {
    StopTimer();
    return false;
  }
  *next = value_ < target_ ? value_ + 1 : value_ - 1;
  return true;
}

int32_t KivControl::KeyStep(KivKeyCode key) {
  switch (key) {
    case kiv_key_up:
    case kiv_key_right:
      return 1;
    case kiv_key_left:
    case kiv_key_down:
      return -1;
    case kiv_key_page_up:
      return 5;
    case kiv_key_page_down:
      return -5;
    default:
      return 0;
  }
}

int32_t KivControl::DragSteps(int32_t distance, int32_t pixels_per_step) {
  if (pixels_per_step < 1) pixels_per_step = 1;
  // With 4 pixels per step, a distance of 4 gives 0, 5 gives 1, and -9 gives -2.
  if (distance >= -pixels_per_step && distance <= pixels_per_step) return 0;
  return distance / pixels_per_step;
}

void KivControl::ReportChange(int32_t previous, bool merge, ChangeOrder order) {
  LifeGuard guard(this);
  if (order == ChangeOrder::kUndoableFirst) {
    // Either report can run code that deletes the control, so value_ is read for the second one
    // only after the guard check.
    NotifyChange(previous, merge);
    if (guard.Alive()) SendCode(kiv_notify_value_changed, value_);
  } else {
    SendCode(kiv_notify_value_changed, value_);
    if (guard.Alive()) NotifyChange(previous, merge);
  }
}

void KivControl::NotifyChange(int32_t previous, bool merge) {
  SendCode(kiv_notify_undoable_change, previous, merge ? 1 : 0);
}

void KivControl::SetValue(int32_t value) {
  // With a maximum of 100, 130 becomes 100 and -5 becomes 0.
  value_ = value < 0 ? 0 : value > maximum_ ? maximum_ : value;
}

void KivControl::MoveTo(int32_t target, bool notify) {
  target_ = target < 0 ? 0 : target > maximum_ ? maximum_ : target;
  if (target == value_) return;
  StopTimer();
  LifeGuard guard(this);
  // The undoable change is sent before the first tick, so it carries the value from before the
  // whole animation, and it is never merged.
  if (notify) NotifyChange(value_, false);
  if (guard.Alive()) StartTimer();
}

bool KivControl::StartPress() {
  key_run_ = false;
  first_change_ = false;
  StopAnimation();
  LifeGuard guard(this);
  TakeFocus();
  return guard.Alive();
}

void KivControl::AnimateTo(int32_t target) {
  key_run_ = false;
  first_change_ = false;
  LifeGuard guard(this);
  // The focus is taken last, and only if the notification sent by MoveTo left the control alive.
  MoveTo(target, true);
  if (guard.Alive()) TakeFocus();
}

void KivControl::NotifyEditBegin() { SendCode(kiv_notify_edit_begin); }
void KivControl::NotifyEditEnd() { SendCode(kiv_notify_edit_end); }

void KivControl::Destroy() {
  // The timer stops before the base class is torn down.
  StopTimer();
  KivActiveRect::Destroy();
  value_ = 0;
  maximum_ = 0;
  target_ = 0;
}
