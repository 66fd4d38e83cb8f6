/*
 * Runs a modal box whose controls are filled once, when it opens, with texts built here. DoModal
 * hands the object itself over as the dialog's model, and the procedure reads the credit line and
 * the logo choice from it. The product, build, version and date texts are static and need no
 * object. The box ends through its close command, the link button, or OK and Cancel.
 */
#include "ui/dialogs/vek_about_dialog.h"

#include <sstream>

#include "kiv/services/kiv_file_utils.h"
#include "ui/dialogs/vek_dialog_support.h"
#include "ui/resources/lyrant_dialog_ids.h"
#include "vek/prepatched_registry.h"

// A placeholder in a reserved domain until the maker's address is settled.
const char* const kVekWebSiteAddress = "https://www.orvanel.example/";

namespace {

constexpr int kVersion[] = {1, 1, 3};

INT_PTR CALLBACK AboutProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null for messages that arrive before WM_INITDIALOG, so only that case may use it.
  auto* model = vek_dialog_model<VekAboutDialog>(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG:
      SetWindowTextA(dialog, VekAboutDialog::Caption().c_str());
      SetDlgItemTextA(dialog, IDC_ABOUT_PRODUCT, kVekProductDisplayName);
      SetDlgItemTextA(dialog, IDC_ABOUT_BUILD, VekAboutDialog::BuildTypeText().c_str());
      SetDlgItemTextA(dialog, IDC_ABOUT_VERSION, VekAboutDialog::VersionText().c_str());
      SetDlgItemTextA(dialog, IDC_ABOUT_DATE, VekAboutDialog::DateText().c_str());
      SetDlgItemTextA(dialog, IDC_ABOUT_CREDIT, model->CreditText().c_str());
      if (model->ShowsVstLogo()) ShowWindow(GetDlgItem(dialog, IDC_ABOUT_VST_LOGO), SW_SHOW);
      // TRUE lets Windows give the focus to the dialog's first control.
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDC_ABOUT_LINK) {
        kiv_shell_open_file(kVekWebSiteAddress);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      // There is nothing to check or store, so OK closes the box at once.
      return vek_dialog_ok_cancel(dialog, wparam, [] { return true; });
    default:
      return FALSE;
  }
}

}  // namespace

// The outcome of the run is dropped: true comes back even when the box could not be opened, which
// vek_run_dialog has already reported.
bool VekAboutDialog::DoModal() {
  vek_run_dialog(owner_, "IDD_DLG_ABOUT", &AboutProcedure, this);
  return true;
}

std::string VekAboutDialog::Caption() {
  return std::string("About ") + kVekProductDisplayName;
}

std::string VekAboutDialog::BuildTypeText() {
#ifdef NDEBUG
  const char* type = "Release";
#else
  const char* type = "Debug";
#endif
  return std::string("Build Type: ") + type + (sizeof(void*) == 8 ? " 64-bit" : " 32-bit");
}

std::string VekAboutDialog::VersionText() {
  std::string text = "Version: ";
  // A dot goes before each part but the first, so {1, 1, 3} becomes "1.1.3".
  for (size_t i = 0; i < std::size(kVersion); ++i) {
    if (i > 0) text += '.';
    text += std::to_string(kVersion[i]);
  }
  return text;
}

std::string VekAboutDialog::DateText() {
  // The compiler's "Mmm dd yyyy" pads a one-digit day with a blank.
  std::istringstream date(__DATE__);
  std::string month, day, year;
  // Extraction skips runs of blanks, so a padded day comes out as a bare digit and one blank is
  // put back between the parts.
  date >> month >> day >> year;
  return "Date " + month + " " + day + " " + year;
}

std::string VekAboutDialog::CreditText() const {
  switch (credit_kind_) {
    case kCreditVstPlugIn:
      return "VST PlugIn Technology by Steinberg";
    case kCreditStandalone:
      return "ASIO Technology by Steinberg";
    default:
      return std::string();
  }
}
