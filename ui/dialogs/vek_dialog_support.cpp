#include "ui/dialogs/vek_dialog_support.h"

#include <commctrl.h>

#include <vector>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_clock.h"

intptr_t vek_run_dialog(KivWindowHandle owner, const char* template_name, DLGPROC procedure,
                        void* model) {
  // The templates hold list views and track bars.
  INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&classes);
  KivModalDialogRequest request;
  request.owner = owner;
  request.module = kiv_get_instance();
  request.template_name = template_name;
  request.procedure = reinterpret_cast<void*>(procedure);
  request.model = model;
  const intptr_t result = kiv_interaction().RunModalDialog(request);
  if (result < 0) kiv_warning_text(owner, __FILE__, __LINE__, "The dialog could not be opened.");
  return result;
}

std::string vek_dialog_text(HWND dialog, int control_id) {
  HWND control = GetDlgItem(dialog, control_id);
  if (!control) return std::string();
  std::vector<char> text(static_cast<size_t>(GetWindowTextLengthA(control)) + 1, '\0');
  const int length = GetWindowTextA(control, text.data(), static_cast<int>(text.size()));
  return std::string(text.data(), static_cast<size_t>(length > 0 ? length : 0));
}
