/*
 * Drives a system combo box by messages and keeps no list of its own, so items, data and selection
 * live in the native window and are gone with it. Calls from the program go out through
 * SendMessageA; what the user does comes back through OnNativeMessage, which turns a changed
 * selection into a notification. Create has to succeed before items can be inserted.
 */
#include "kiv/controls/kiv_combo_box.h"

#include "kiv/gui/kiv_window.h"

namespace {
constexpr DWORD kComboStyle = 0x00210003;  // drop-down list, vertical scroll bar, tab stop
constexpr int kMaxName = 256;
}  // namespace

bool KivComboBox::Create(KivActiveRect* parent, const KivPoint& position, const KivSize& size,
                         int32_t user_id, const char* name) {
  KivControl::Create(parent, position, &size, user_id, name, nullptr, 127);
  return CreateNativeWindow("COMBOBOX", name, true, kComboStyle);
}

int32_t KivComboBox::InsertItem(int32_t index, const char* text, intptr_t item_data) {
  HWND native = GetNativeWindow();
  if (!native || !text) return -1;
  const LRESULT at =
      SendMessageA(native, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  if (at == CB_ERR || at == CB_ERRSPACE) return -1;
  // The data goes to the index the box returned, not the one asked for: an index of -1 appends, so
  // the two can differ.
  if (SendMessageA(native, CB_SETITEMDATA, static_cast<WPARAM>(at), item_data) == CB_ERR) return -1;
  return static_cast<int32_t>(at);
}

bool KivComboBox::SelectItem(int32_t index, bool select) {
  HWND native = GetNativeWindow();
  if (!native || index < 0) return false;
  if (select) return SendMessageA(native, CB_SETCURSEL, static_cast<WPARAM>(index), 0) != CB_ERR;
  // Clearing the selection makes the box answer CB_ERR even when it works, so the result is not
  // looked at.
  if (GetSelection() == index) SendMessageA(native, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  return true;
}

int32_t KivComboBox::GetSelection() const {
  HWND native = GetNativeWindow();
  return native ? static_cast<int32_t>(SendMessageA(native, CB_GETCURSEL, 0, 0)) : -1;
}

intptr_t KivComboBox::GetItemData(int32_t index) const {
  HWND native = GetNativeWindow();
  return native ? SendMessageA(native, CB_GETITEMDATA, static_cast<WPARAM>(index), 0) : CB_ERR;
}

const char* KivComboBox::GetName() {
  if (HWND native = GetNativeWindow()) {
    char text[kMaxName] = {};
    SendMessageA(native, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    // The base version is named because the inherited override would write the text straight back
    // to the window.
    KivControl::SetName(text);
  }
  return KivControl::GetName();
}

LRESULT KivComboBox::OnNativeMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND && HIWORD(wparam) == CBN_SELCHANGE) {
    // The box has already switched when this message arrives, so GetSelection gives the new index.
    return SendCode(kiv_notify_selection_changed, GetSelection()) ? 1 : 0;
  }
  if (message == WM_COMMAND && HIWORD(wparam) == CBN_SETFOCUS) RequestFocus();
  return kiv_default_window_proc(window, message, wparam, lparam);
}
