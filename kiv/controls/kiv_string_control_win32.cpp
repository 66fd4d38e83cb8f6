/*
 * Wraps an EDIT window and tells the user's changes of the text from the program's. Windows
 * signals both with EN_CHANGE, so setting_text_ is raised around the program's own changes and
 * OnNativeMessage keeps quiet while it is set.
 */
#include "kiv/controls/kiv_string_control.h"

#include "kiv/controls/kiv_window_text.h"
#include "kiv/gui/kiv_window.h"

namespace {
constexpr DWORD kEditStyle = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
}

bool KivStringControl::Create(KivActiveRect* parent, const KivPoint& position,
                              const KivSize& size, int32_t user_id, const char* text) {
  const bool created = KivControl::Create(parent, position, &size, user_id, text, nullptr, 0);
  setting_text_ = true;  // the first text is the program's
  const bool made = CreateNativeWindow("EDIT", text, true, kEditStyle);
  setting_text_ = false;
  return made && created;
}

std::string KivStringControl::GetText() const { return kiv_window_text(GetNativeWindow()); }

void KivStringControl::SetText(const char* text) {
  // Raising the flag for just this call is enough, because EN_CHANGE is sent, not posted, and
  // arrives before the call returns.
  setting_text_ = true;
  SetName(text);
  setting_text_ = false;
}

LRESULT KivStringControl::OnNativeMessage(HWND window, UINT message, WPARAM wparam,
                                          LPARAM lparam) {
  if (message == WM_COMMAND && HIWORD(wparam) == EN_CHANGE) {
    if (!setting_text_) SendCode(kiv_notify_text_changed);
    // The change ends here whether or not it was reported; the focus notice below still goes on to
    // the default procedure.
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wparam) == EN_SETFOCUS) RequestFocus();
  return kiv_default_window_proc(window, message, wparam, lparam);
}
