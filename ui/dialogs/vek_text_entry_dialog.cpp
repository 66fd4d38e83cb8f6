/*
 * Fills a small modal dialog from the caller's model and copies the edit field back on OK. The
 * model is passed by address and used until the dialog ends, so it has to live through the call.
 */
#include "ui/dialogs/vek_text_entry_dialog.h"

#ifdef _WIN32
#include "ui/dialogs/vek_dialog_support.h"
#include "ui/resources/lyrant_dialog_ids.h"

namespace {

INT_PTR CALLBACK TextEntryProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* model = vek_dialog_model<VekTextEntryModel>(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG: {
      vek_dialog_set_text(dialog, model->title);
      vek_dialog_set_text(GetDlgItem(dialog, IDC_TEXT_PROMPT), model->prompt);
      vek_dialog_set_text(GetDlgItem(dialog, IDC_TEXT_EDIT), model->text);
      // The whole proposal selected, so typing replaces it.
      HWND edit = GetDlgItem(dialog, IDC_TEXT_EDIT);
      SetFocus(edit);
      SendMessageA(edit, EM_SETSEL, 0, -1);
      return FALSE;  // the focus is set
    }
    case WM_CLOSE:
      // Only the two buttons end the dialog.
      return TRUE;
    case WM_COMMAND:
      return vek_dialog_ok_cancel(dialog, wparam, [&] {
        model->text = vek_dialog_text(dialog, IDC_TEXT_EDIT);
        // True whatever the text is, so an empty entry counts as OK and callers check for it
        // themselves.
        return true;
      });
    default:
      return FALSE;
  }
}

}  // namespace

bool VekTextEntryDialog::Run(KivWindowHandle owner, VekTextEntryModel& model) {
  return vek_run_dialog(owner, MAKEINTRESOURCEA(IDD_TEXT_ENTRY), &TextEntryProcedure, &model) ==
         IDOK;
}

#else

// Without Windows no dialog is shown: the answer is that of a cancel and the model stays
// unchanged.
bool VekTextEntryDialog::Run(KivWindowHandle, VekTextEntryModel&) { return false; }

#endif
