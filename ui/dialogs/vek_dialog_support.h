#pragma once
// What every editor dialog shares: running a template of the editor's resources modally through
// the toolkit's interaction hook (so tests can drive it), and finding the dialog's model record,
// which arrives as the creation parameter and lives in the dialog window's user data.

#include <windows.h>

#include <string>

#include "kiv/core/kiv_interaction.h"
#include "kiv/core/kiv_order_lock.h"

// Runs the template (a name, or a number made with MAKEINTRESOURCE) with the model as creation
// parameter; the value the procedure ended it with, -1 (after a warning) when it could not be
// made.
intptr_t vek_run_dialog(KivWindowHandle owner, const char* template_name, DLGPROC procedure,
                        void* model);

// The model: stored from the creation parameter at WM_INITDIALOG, read back afterwards; null
// for the few messages that come before WM_INITDIALOG.
template <class Model>
Model* vek_dialog_model(HWND dialog, UINT message, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lparam);
    return reinterpret_cast<Model*>(lparam);
  }
  return reinterpret_cast<Model*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// The two buttons of every dialog: OK ends it with IDOK when `confirm()` agrees (a dialog that
// must stay open answers false), Cancel ends it with IDCANCEL. TRUE when the command was one of
// them. What `confirm()` hands over may change the document or the library: it runs as a
// callback into the window's code, holding the order locks the dialog's loop gave up.
template <class Confirm>
INT_PTR vek_dialog_ok_cancel(HWND dialog, WPARAM wparam, Confirm confirm) {
  switch (LOWORD(wparam)) {
    case IDOK: {
      bool confirmed = false;
      {
        KivOrderLock::ModalCallback entered;
        confirmed = confirm();
      }
      if (confirmed) EndDialog(dialog, IDOK);
      return TRUE;
    }
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

// The editor's texts are UTF-8; they travel to and from the controls as UTF-16, so every
// character survives whatever the code page.
std::wstring vek_dialog_wide(const std::string& utf8);
std::string vek_dialog_utf8(const std::wstring& wide);
// Sets a window's text (a dialog's caption or a control's) from UTF-8.
void vek_dialog_set_text(HWND window, const std::string& utf8);
// A control's whole text in UTF-8, however long.
std::string vek_dialog_text(HWND dialog, int control_id);
