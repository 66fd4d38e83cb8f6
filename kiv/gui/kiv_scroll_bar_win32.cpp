/*
 * Drives a native SCROLLBAR control: Create sets its range, GetValue and SetValue go to its
 * position, and scroll messages become notifications to the parent. A scroll message does not move
 * the bar here; it moves when SetValue is called.
 */
#include "kiv/gui/kiv_scroll_bar.h"

#include "kiv/gui/kiv_window.h"

bool KivScrollBar::Create(KivActiveRect* parent, const KivPoint& position, int length,
                          bool vertical, int32_t user_id, const char* name, int32_t maximum,
                          int32_t page) {
  const KivSize size = vertical ? KivSize(VerticalBarWidth(), length)
                                : KivSize(length, HorizontalBarHeight());
  KivControl::Create(parent, position, &size, user_id, name, nullptr, maximum);
  // The base's result is read from the window it should have set up, before the native control is
  // made.
  if (!GetWindow()) return false;
  if (!CreateNativeWindow("SCROLLBAR", name, false,
                          WS_VISIBLE | 4 | (vertical ? SBS_VERT : SBS_HORZ))) {
    return false;
  }
  page_ = page;
  SCROLLINFO info = {};
  info.cbSize = sizeof info;
  // The bar is greyed rather than hidden when there is nothing to scroll. With a page the last
  // position is maximum - page + 1: 100 and 10 give 91.
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
  info.nMin = 0;
  info.nMax = maximum;
  info.nPage = static_cast<UINT>(page < 0 ? 0 : page);
  SetScrollInfo(GetNativeWindow(), SB_CTL, &info, TRUE);
  return true;
}

int32_t KivScrollBar::GetValue() {
  SCROLLINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = SIF_POS;
  if (!GetNativeWindow() || !GetScrollInfo(GetNativeWindow(), SB_CTL, &info)) return 0;
  return info.nPos;
}

void KivScrollBar::SetValue(int32_t value) {
  KivControl::SetValue(value);
  if (!GetNativeWindow()) return;
  SCROLLINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = SIF_POS | SIF_DISABLENOSCROLL;
  // Sends the value the base class holds after its own SetValue, not the argument.
  info.nPos = value_;
  SetScrollInfo(GetNativeWindow(), SB_CTL, &info, TRUE);
}

LRESULT KivScrollBar::OnNativeMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_HSCROLL && message != WM_VSCROLL) {
    return kiv_default_window_proc(window, message, wparam, lparam);
  }
  uint32_t code;
  switch (LOWORD(wparam)) {
    case SB_LINEUP: code = kiv_notify_line_up; break;
    case SB_LINEDOWN: code = kiv_notify_line_down; break;
    case SB_PAGEUP: code = kiv_notify_page_up; break;
    case SB_PAGEDOWN: code = kiv_notify_page_down; break;
    case SB_THUMBTRACK: code = kiv_notify_thumb_track; break;
    case SB_TOP: code = kiv_notify_top; break;
    case SB_BOTTOM: code = kiv_notify_bottom; break;
    // Other codes, such as the end of scrolling, are left to the default procedure and the parent
    // hears nothing.
    default: return kiv_default_window_proc(window, message, wparam, lparam);
  }
  RequestFocus();
  SCROLLINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = SIF_POS | SIF_TRACKPOS;
  GetScrollInfo(GetNativeWindow(), SB_CTL, &info);
  KivNotification notification;
  notification.sender = this;
  notification.code = code;
  notification.value = info.nPos;
  // The position is the one before the move; while the thumb is dragged, the track position tells
  // where it is, in 32 bits instead of the message's 16.
  notification.extra = code == kiv_notify_thumb_track ? info.nTrackPos : 0;
  // 0 tells that the parent took the notification, 1 that it did not.
  return NotifyParent(notification) ? 0 : 1;
}

void KivScrollBar::Destroy() {
  // The native control goes before the base's own state is torn down.
  DestroyNativeWindow();
  KivControl::Destroy();
  page_ = 0;
}
