#include "ui/dialogs/vek_text_entry_dialog.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>

#include "kiv/services/kiv_clock.h"
#include "ui/resources/lyrant_dialog_ids.h"

namespace {

INT_PTR CALLBACK TextEntryProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* model = reinterpret_cast<VekTextEntryModel*>(lparam);
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      SetWindowTextA(dialog, model->title.c_str());
      SetDlgItemTextA(dialog, IDC_TEXT_PROMPT, model->prompt.c_str());
      SetDlgItemTextA(dialog, IDC_TEXT_EDIT, model->text.c_str());
      SendDlgItemMessageA(dialog, IDC_TEXT_EDIT, EM_SETSEL, 0, -1);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        auto* model = reinterpret_cast<VekTextEntryModel*>(GetWindowLongPtrA(dialog, DWLP_USER));
        HWND edit = GetDlgItem(dialog, IDC_TEXT_EDIT);
        std::vector<char> text(static_cast<size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
        GetWindowTextA(edit, text.data(), static_cast<int>(text.size()));
        model->text = text.data();
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

bool VekTextEntryDialog::Run(KivWindowHandle owner, VekTextEntryModel& model) {
  KivModalDialogRequest request;
  request.owner = owner;
  request.module = kiv_get_instance();
  request.template_name = MAKEINTRESOURCEA(IDD_TEXT_ENTRY);
  request.procedure = reinterpret_cast<void*>(&TextEntryProcedure);
  request.model = &model;
  return kiv_interaction().RunModalDialog(request) == IDOK;
}

#else

bool VekTextEntryDialog::Run(KivWindowHandle, VekTextEntryModel&) { return false; }

#endif
