/*
 * Keeps a system window in step with the control around it. Both Destroy and the destructor remove
 * that window, in each case before the base control is torn down.
 */
#include "kiv/controls/kiv_native_control.h"

KivNativeControl::~KivNativeControl() { DestroyNativeWindow(); }

void KivNativeControl::SetName(const char* name) {
  KivControl::SetName(name);
  if (HWND native = GetNativeWindow()) {
    SendMessageA(native, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name ? name : ""));
  }
}

void KivNativeControl::Destroy() {
  DestroyNativeWindow();
  KivControl::Destroy();
}

bool KivNativeControl::FocusNativeWindow() {
  HWND native = GetNativeWindow();
  if (!native || !IsEnabled()) return false;
  ::SetFocus(native);
  return true;
}

