/*
 * Keeps a control's value and animation target between 0 and the maximum, and reports changes to
 * the parent. The notify methods all go through SendCode. SetValue only stores, while MoveTo
 * starts the timer and leaves the value unchanged. Create has to run first, because with the
 * initial maximum of 0 every value becomes 0.
 */
#include "kiv/kiv_control.h"

#include "kiv/kiv_sprite.h"

bool KivControl::Create(KivActiveRect* parent, const KivPoint& position, const KivSize* size,
                        int32_t user_id, const char* name, const KivSprite* sprite,
                        int32_t maximum) {
  maximum_ = maximum;
  // A given size wins over the sprite's frame size; with neither, the control is empty.
  const KivSize extent = size ? *size : sprite ? sprite->GetFrameSize() : KivSize();
  return KivActiveRect::Create(parent, &position, &extent, nullptr, nullptr, user_id, name,
                               KivBackground(sprite));
}

void KivControl::SendCode(uint32_t code, intptr_t value, intptr_t extra) {
  KivNotification notification;
  notification.sender = this;
  notification.code = code;
  notification.value = value;
  notification.extra = extra;
  NotifyParent(notification);
}

void KivControl::NotifyChange(int32_t previous, bool merge) {
  SendCode(kiv_notify_undoable_change, previous, merge ? 1 : 0);
}

void KivControl::SetValue(int32_t value) {
  // With a maximum of 10, -3 becomes 0 and 14 becomes 10.
  value_ = value < 0 ? 0 : value > maximum_ ? maximum_ : value;
}

void KivControl::MoveTo(int32_t target, bool notify) {
  target_ = target < 0 ? 0 : target > maximum_ ? maximum_ : target;
  if (target == value_) return;
  StopTimer();
  // The value has not moved yet, so the notification carries the one an undo must return to.
  if (notify) NotifyChange(value_, false);
  StartTimer();
}

void KivControl::NotifyEditBegin() { SendCode(kiv_notify_edit_begin); }
void KivControl::NotifyEditEnd() { SendCode(kiv_notify_edit_end); }

void KivControl::Destroy() {
  // The timer stops first, so no tick finds a control that is half torn down.
  StopTimer();
  KivActiveRect::Destroy();
  value_ = 0;
  maximum_ = 0;
  target_ = 0;
}
