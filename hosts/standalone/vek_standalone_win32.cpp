// Windows: the standalone program's main window.

#include "hosts/standalone/vek_standalone.h"
#include "hosts/standalone/vek_window_standalone.h"
#include "kiv/core/kiv_diagnostics.h"

bool VekStandalone::OpenMainWindow() {
  main_window_ = CreateMainWindow();
  if (!main_window_) {
    kiv_error(nullptr, "vek_standalone", __LINE__, "%s", kiv_text::kMemoryAllocation);
    return false;
  }
  SetTooltipTiming(kTooltipDelay, kTooltipDisplayTime);
  if (!main_window_->Open(true)) return false;
  ShowWindow(main_window_->GetHandle(), SW_SHOW);
  // The program changes the audio thread queued are taken on every tick of the window's timer.
  main_window_->AddClient(this);
  return true;
}

void VekStandalone::CloseMainWindow() {
  if (!main_window_) return;
  main_window_->RemoveClient(this);
  main_window_->Destroy();
  delete main_window_;
  main_window_ = nullptr;
}

KivWindow* VekStandalone::GetMainWindow() { return main_window_; }

bool VekStandalone::IsInsideModalLoop() {
  // The program's loop dispatches the timer outside every window procedure and every other
  // tick; a dialog or a box opened from a command, a click or a tick runs its loop inside one.
  return KivWindow::GetProcedureDepth() > 0 || KivTimerCallback::GetTickDepth() > 1;
}
