/*
 * Builds the plug-in's instrument window inside a host window and connects it to the effect and
 * its application. CreateInParent() raises a process-wide window count, then makes the menu, the
 * window and its content; Destroy() lowers the count and frees the shared sprites at zero. What
 * the synth queued reaches the panel through DrainGuiQueue(), on a timer tick or when the editor
 * asks. Reports kept by the effect are fetched on a message the window posts to itself.
 */
#include "hosts/vst/editor/vek_window_vst.h"

#include <atomic>
#include <string>
#include <vector>

#include "hosts/vst/vek_audio_effect.h"
#include "hosts/vst/vek_parameter_set_vst.h"
#include "hosts/vst/vek_vst.h"
#include "kiv/core/kiv_diagnostics.h"
#include "kiv/gui/kiv_menu.h"
#include "ui/commands/vek_command_id.h"
#include "ui/dialogs/vek_about_dialog.h"
#include "ui/document/synth_document_ui.h"
#include "ui/sprites/lyrant_sprites.h"
#include "ui/window/vek_deferred_commands.h"
#include "vek/synth_document.h"

namespace {

constexpr char kSource[] = "vek_window_vst";

// Posted by a window that opened while reports were kept: shown from the host's message loop,
// never inside the host's call that opened the editor.
constexpr UINT kShowKeptReports = WM_APP + 0x31;

// The process's open editor windows; the sprites go when the last one closes, so that a host
// that closes every editor holds none of the editor's drawing objects.
std::atomic<int> g_open_windows{0};

}  // namespace

VekWindowVst::VekWindowVst(VekAudioEffect* effect, VekVst* application)
    : VekWindow(application), effect_(effect), application_(application) {}

VekWindowVst::~VekWindowVst() {
  // counted_ is tested too, since a creation that failed before the window existed has still
  // raised the count.
  if (IsCreated() || counted_) Destroy();
}

int VekWindowVst::GetOpenCount() { return g_open_windows.load(); }

bool VekWindowVst::CreateInParent(HWND parent, const char* title, int flags) {
  (void)flags;
  // Raised before the first step that can fail; counted_ lets Destroy() take back exactly this
  // one, however often it runs.
  ++g_open_windows;
  counted_ = true;
  const KivSize size = effect_->GetEditorSize();
  KivMenuBar* menu_bar = new KivMenuBar();
  if (!menu_bar->Load("IDR_PLUGIN_MENU", "IDR_ACCELERATOR")) {
    // Not yet handed to SetMenuBar(), so the menu bar is still this function's to delete.
    delete menu_bar;
    kiv_error(nullptr, kSource, __LINE__, "%s", kiv_text::kObjectInit);
    return false;
  }
  SetMenuBar(menu_bar);
  if (!Create(parent, title, size, nullptr, nullptr, KivBackground(KivBackground::kFace))) {
    return false;
  }
  Show(true);
  Resize(size, false);
  if (!Initialize(application_->GetDatabase(), false)) return false;
  PostMessageA(GetHandle(), kShowKeptReports, 0, 0);
  return true;
}

void VekWindowVst::Destroy() {
  // The window goes first, so the sprites are not released under it. With two editors open, the
  // first close takes the count from 2 to 1 and the sprites stay; the second makes it 0 and
  // releases them.
  VekWindow::Destroy();
  if (counted_) {
    counted_ = false;
    if (--g_open_windows == 0) LyrantSprites::ReleaseInstance();
  }
}

bool VekWindowVst::DoCommand(int command_id) {
  if (command_id == ID_HELP_ABOUT) {
    VekAboutDialog(GetHandle(), VekAboutDialog::kCreditVstPlugIn, 1).DoModal();
    return true;
  }
  return VekWindow::DoCommand(command_id);
}

bool VekWindowVst::HandleCustomCommand(KivCustomCommand* command) {
  if (dynamic_cast<VekRefreshHostDisplay*>(command)) {
    effect_->RefreshHostDisplay();
    return true;
  }
  return VekWindow::HandleCustomCommand(command);
}

void VekWindowVst::OnTimer() {
  DrainGuiQueue();
  VekWindow::OnTimer();
}

void VekWindowVst::DrainGuiQueue() {
  SynthDocumentUi* ui = GetCurrentDocumentUi();
  if (VekParameterSetUI* parameter_set_ui = ui ? ui->GetParameterSetUi() : nullptr) {
    parameter_set_ui->DrainQueue();
  }
}

VekParameterSetUI* VekWindowVst::CreateParameterSetUi(SynthDocument* document) {
  auto* parameters = dynamic_cast<VekParameterSetVst*>(document->GetParameterSet());
  return parameters ? new VekParameterSetUIVst(parameters) : nullptr;
}

bool VekWindowVst::PassKeyDown(KivKeyCode key, KivModifiers modifiers) {
  KivCommandHandler* holder = GetFocusHandler();
  // Without a focus holder the window itself takes the key.
  return (holder ? holder : this)->OnKeyDown(key, modifiers);
}

bool VekWindowVst::PassKeyUp(KivKeyCode key, KivModifiers modifiers) {
  KivCommandHandler* holder = GetFocusHandler();
  return (holder ? holder : this)->OnKeyUp(key, modifiers);
}

LRESULT VekWindowVst::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kShowKeptReports) {
    ShowKeptReports();
    return 0;
  }
  return VekWindow::WindowProc(window, message, wparam, lparam);
}

void VekWindowVst::ShowKeptReports() {
  // The message is posted at each successful opening, so an empty list has to end here without
  // raising a box.
  const std::vector<std::string> reports = effect_->TakeReports();
  if (reports.empty()) return;
  std::string text;
  for (const std::string& report : reports) text += report + "\n";
  kiv_warning_text(GetHandle(), kSource, __LINE__, text.c_str());
}
