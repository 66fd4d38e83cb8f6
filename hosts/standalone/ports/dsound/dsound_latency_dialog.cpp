/*
 * Connects the latency dialog's controls to a DSoundLatencyChoice. Run builds the choice on its
 * stack and hands its address to the modal dialog; the procedure keeps that address in the
 * dialog's window data and fetches it back for later messages. Slider and button messages change
 * only the choice and the numbers shown. The port and the registry are touched on OK or Apply,
 * through Commit.
 */
#include "hosts/standalone/ports/dsound/dsound_latency_dialog.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "hosts/standalone/ports/dsound/dsound_block_ring.h"
#include "hosts/standalone/ports/dsound/dsound_latency_choice.h"
#include "hosts/standalone/ports/dsound/dsound_latency_dialog_ids.h"
#include "kiv/services/kiv_clock.h"

namespace {

// Entry i belongs to kRates[i], as kFormatButtons[i] does to kBits[i]. The loops pair them by
// index, so order and length must stay the same on both sides.
constexpr int kRateButtons[4] = {IDC_LATENCY_RATE_22050, IDC_LATENCY_RATE_44100,
                                 IDC_LATENCY_RATE_48000, IDC_LATENCY_RATE_96000};
constexpr int kFormatButtons[3] = {IDC_LATENCY_16_BITS, IDC_LATENCY_24_BITS, IDC_LATENCY_32_BITS};

// Null until WM_INITDIALOG has stored the pointer. Windows sends some messages before that one, so
// callers check the result.
DSoundLatencyChoice* ChoiceOf(HWND dialog) {
  return reinterpret_cast<DSoundLatencyChoice*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

void ShowNumber(HWND dialog, int control, int value) {
  SetDlgItemTextA(dialog, control, std::to_string(value).c_str());
}

void ShowSlider(HWND dialog, const DSoundLatencyChoice& choice) {
  ShowNumber(dialog, IDC_LATENCY_SAMPLES, choice.GetShownBufferSize());
  ShowNumber(dialog, IDC_LATENCY_MS, choice.GetShownLatency());
}

void Initialize(HWND dialog, const DSoundLatencyChoice& choice) {
  // The range has to be set before the position: a trackbar starts with 0 to 100 and would cut
  // position 176 (1024 frames) down to 100.
  SendDlgItemMessageA(dialog, IDC_LATENCY_SLIDER, TBM_SETRANGE, TRUE,
                      MAKELPARAM(0, kDSoundBufferSizeSteps - 1));
  SendDlgItemMessageA(dialog, IDC_LATENCY_SLIDER, TBM_SETPOS, TRUE, choice.GetPosition());
  ShowSlider(dialog, choice);
  for (int i = 0; i < 3; ++i) {
    const int bits = DSoundLatencyChoice::kBits[i];
    CheckDlgButton(dialog, kFormatButtons[i], bits == choice.GetBits() ? BST_CHECKED : 0);
    EnableWindow(GetDlgItem(dialog, kFormatButtons[i]), choice.IsFormatEnabled(bits));
  }
  for (int i = 0; i < 4; ++i) {
    const int rate = DSoundLatencyChoice::kRates[i];
    // A rate outside the four offered, such as 32000, leaves all the buttons unchecked, and the
    // choice keeps it until a button is pressed.
    CheckDlgButton(dialog, kRateButtons[i], rate == choice.GetRate() ? BST_CHECKED : 0);
    EnableWindow(GetDlgItem(dialog, kRateButtons[i]), choice.IsRateEnabled(rate));
  }
}

// A rate or format button: true when the control is one.
bool OnChoiceButton(HWND dialog, DSoundLatencyChoice& choice, int control) {
  for (int i = 0; i < 4; ++i) {
    if (control != kRateButtons[i]) continue;
    choice.ChooseRate(DSoundLatencyChoice::kRates[i]);
    // The milliseconds depend on the rate as well as the size, so they are shown anew; a format
    // choice does not enter into them.
    ShowSlider(dialog, choice);
    return true;
  }
  for (int i = 0; i < 3; ++i) {
    if (control != kFormatButtons[i]) continue;
    choice.ChooseFormat(DSoundLatencyChoice::kBits[i]);
    return true;
  }
  return false;
}

INT_PTR CALLBACK LatencyProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      Initialize(dialog, *reinterpret_cast<DSoundLatencyChoice*>(lparam));
      return TRUE;
    case WM_HSCROLL: {
      DSoundLatencyChoice* choice = ChoiceOf(dialog);
      // WM_HSCROLL carries the sending control's handle in lparam, so scrolling from anything but
      // the slider is left unhandled.
      if (!choice || reinterpret_cast<HWND>(lparam) != GetDlgItem(dialog, IDC_LATENCY_SLIDER)) {
        return FALSE;
      }
      // The position is asked of the control because wparam carries it only for thumb drags, not
      // for arrow keys or clicks on the channel.
      choice->MoveSlider(static_cast<int>(
          SendDlgItemMessageA(dialog, IDC_LATENCY_SLIDER, TBM_GETPOS, 0, 0)));
      ShowSlider(dialog, *choice);
      return TRUE;
    }
    case WM_COMMAND: {
      DSoundLatencyChoice* choice = ChoiceOf(dialog);
      const int control = LOWORD(wparam);
      if (!choice) return FALSE;
      if (control == IDOK || control == IDC_LATENCY_APPLY) {
        // Runs while the dialog is still open, as Commit may show a message box owned by it.
        choice->Commit(dialog);
        if (control == IDOK) EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (control == IDCANCEL) {
        // Drops only what was chosen since the last Apply; settings already committed stay.
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return OnChoiceButton(dialog, *choice, control) ? TRUE : FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

intptr_t DSoundLatencyDialog::Run(KivWindowHandle parent, CAudioPort& port) {
  // The request below holds this object's address, so it must live until RunModalDialog returns.
  DSoundLatencyChoice choice(port);
  if (!choice.IsValid()) return 0;
  // Registers the trackbar class, which must exist before the template can create the slider.
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  KivModalDialogRequest request;
  request.owner = parent;
  request.module = kiv_get_instance();
  request.template_name = "IDD_DLG_LATENCY";
  request.procedure = reinterpret_cast<void*>(&LatencyProcedure);
  request.model = &choice;
  return kiv_interaction().RunModalDialog(request);
}
