/*
 * Opens modal dialogs through the toolkit's interaction hook and moves window texts between the
 * editor's UTF-8 and the UTF-16 of the Windows calls. The text setter and getter both go through
 * the two converters, which return an empty string for empty input.
 */
#include "ui/dialogs/vek_dialog_support.h"

#include <commctrl.h>

#include <vector>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_clock.h"

intptr_t vek_run_dialog(KivWindowHandle owner, const char* template_name, DLGPROC procedure,
                        void* model) {
  // The templates hold list views and track bars.
  INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
  // Must come before the dialog is created: creation fails when a template names a window class
  // that is not registered.
  InitCommonControlsEx(&classes);
  KivModalDialogRequest request;
  request.owner = owner;
  request.module = kiv_get_instance();
  request.template_name = template_name;
  request.procedure = reinterpret_cast<void*>(procedure);
  request.model = model;
  const intptr_t result = kiv_interaction().RunModalDialog(request);
  // Any negative result counts as a failure to open, so a dialog procedure must not end its dialog
  // with a negative value.
  if (result < 0) kiv_warning_text(owner, __FILE__, __LINE__, "The dialog could not be opened.");
  return result;
}

std::wstring vek_dialog_wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  // The first call only measures and the second fills. The byte count is passed explicitly, so no
  // terminator is counted; the conversion call rejects a zero length, hence the early return
  // above.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                         nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string vek_dialog_utf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                      length, nullptr, nullptr);
  return utf8;
}

void vek_dialog_set_text(HWND window, const std::string& utf8) {
  if (window) SetWindowTextW(window, vek_dialog_wide(utf8).c_str());
}

std::string vek_dialog_text(HWND dialog, int control_id) {
  HWND control = GetDlgItem(dialog, control_id);
  if (!control) return std::string();
  // One extra element makes room for the terminator that GetWindowTextW writes.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  const int length = GetWindowTextW(control, text.data(), static_cast<int>(text.size()));
  // The length asked for beforehand may exceed the real one, so the string is cut to what was
  // copied, which also drops the terminator.
  text.resize(static_cast<size_t>(length > 0 ? length : 0));
  return vek_dialog_utf8(text);
}
