/*
 * Shows a preferences snapshot in a modal dialog and writes it back on OK. The dialog object
 * travels as the creation parameter, so the window procedure reaches the snapshot through it.
 * Control values move only twice: into the controls at initialization, and back into the snapshot
 * just before it is applied.
 */
#include "ui/dialogs/vek_preferences_dialog.h"

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "ui/dialogs/vek_dialog_support.h"
#include "ui/resources/lyrant_dialog_ids.h"
#include "vek/preferences_data.h"

namespace {

constexpr int kPitchBendEntries = 13;  // "0" to "12" semitones
constexpr int kSlowest = 1;
constexpr int kSmoothest = 10;

void Initialize(HWND dialog, const PreferencesData& snapshot) {
  CheckDlgButton(dialog, IDC_PREFS_LOAD_DIRTY, snapshot.load_dirty ? BST_CHECKED : BST_UNCHECKED);
  SendDlgItemMessageA(dialog, IDC_PREFS_RESPONSIVENESS, TBM_SETRANGE, TRUE,
                      MAKELPARAM(kSlowest, kSmoothest));
  SendDlgItemMessageA(dialog, IDC_PREFS_RESPONSIVENESS, TBM_SETPOS, TRUE,
                      snapshot.responsiveness);
  // The list index stands for the semitone count here and in Store, so the entries must keep this
  // order: a list sorted as text would put "10" before "2".
  for (int semitones = 0; semitones < kPitchBendEntries; ++semitones) {
    SendDlgItemMessageA(dialog, IDC_PREFS_PITCH_BEND, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(std::to_string(semitones).c_str()));
  }
  const int range = snapshot.pitch_bend_range;
  // A range outside 0 to 12 selects nothing: with 24 the index is -1, Store then reads CB_ERR and
  // leaves the 24 alone.
  SendDlgItemMessageA(dialog, IDC_PREFS_PITCH_BEND, CB_SETCURSEL,
                      range >= 0 && range < kPitchBendEntries ? range : -1, 0);
}

// What the dialog shows into the snapshot. "Exit_Dirty" and the values the dialog does not show
// keep what they were read with; so does a pitch-bend range outside the list while nothing is
// picked.
void Store(HWND dialog, PreferencesData& snapshot) {
  snapshot.load_dirty = IsDlgButtonChecked(dialog, IDC_PREFS_LOAD_DIRTY) == BST_CHECKED;
  snapshot.responsiveness = static_cast<int>(
      SendDlgItemMessageA(dialog, IDC_PREFS_RESPONSIVENESS, TBM_GETPOS, 0, 0));
  const LRESULT picked = SendDlgItemMessageA(dialog, IDC_PREFS_PITCH_BEND, CB_GETCURSEL, 0, 0);
  if (picked != CB_ERR) snapshot.pitch_bend_range = static_cast<int>(picked);
}

INT_PTR CALLBACK PreferencesProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* model = vek_dialog_model<VekPreferencesDialog>(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG:
      Initialize(dialog, *model->GetSnapshot());
      return TRUE;
    case WM_COMMAND:
      return vek_dialog_ok_cancel(dialog, wparam, [&] {
        Store(dialog, *model->GetSnapshot());
        return model->GetSnapshot()->Apply();
      });
    default:
      return FALSE;
  }
}

}  // namespace

bool VekPreferencesDialog::DoModal() {
  const intptr_t result = vek_run_dialog(owner_, MAKEINTRESOURCEA(IDD_PREFERENCES),
                                         &PreferencesProcedure, this);
  // A negative result means no dialog ran, so result_ keeps its earlier value, 0 on a first run.
  if (result < 0) return false;
  result_ = static_cast<int>(result);
  return true;
}
