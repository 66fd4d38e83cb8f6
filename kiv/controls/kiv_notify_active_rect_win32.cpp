/*
 * Packs a mouse event into one notification and sends it to the parent. The handlers answer true
 * whatever the parent makes of it, and a double click carries the same code as a press, so the two
 * look alike to the receiver.
 */
#include "kiv/controls/kiv_notify_active_rect.h"

void KivNotifyActiveRect::Report(uint32_t code, const KivPoint& point, KivModifiers modifiers) {
  KivNotification notification;
  notification.sender = this;
  notification.code = code;
  notification.value = reinterpret_cast<intptr_t>(&point);
  notification.extra = modifiers;
  NotifyParent(notification);
}

bool KivNotifyActiveRect::OnLButtonDown(const KivPoint& point, KivModifiers modifiers) {
  Report(kiv_notify_press, point, modifiers);
  return true;
}

bool KivNotifyActiveRect::OnLButtonDblClk(const KivPoint& point, KivModifiers modifiers) {
  Report(kiv_notify_press, point, modifiers);
  return true;
}

bool KivNotifyActiveRect::OnMouseMove(const KivPoint& point, KivModifiers modifiers) {
  Report(kiv_notify_move, point, modifiers);
  return true;
}
