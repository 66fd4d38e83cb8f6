#include "hosts/standalone/vek_window_standalone.h"

#include <sstream>

#include "hosts/standalone/standalone_window_place.h"
#include "hosts/standalone/vek_standalone.h"
#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_registry.h"
#include "ui/commands/vek_command_id.h"
#include "vek/audio_port_manager/audio_port.h"
#include "vek/synth_document.h"
#include "vek/vek_processing_guard.h"
#include "vek/vek_registry.h"

namespace {

constexpr char kSource[] = "vek_window_standalone";
constexpr int kMargin = 16;

}  // namespace

VekWindowStandalone::VekWindowStandalone(VekStandalone* application)
    : KivWindow(application), standalone_(application) {}

VekWindowStandalone::~VekWindowStandalone() { Destroy(); }

KivPoint VekWindowStandalone::SavedPosition() {
  int x = 0;
  int y = 0;
  KivRegistry* registry = kiv_registry();
  const bool has_x = registry && registry->GetInt(kKivHiveCurrentUser, "WindowX", x);
  const bool has_y = registry && registry->GetInt(kKivHiveCurrentUser, "WindowY", y);
  RECT work = {};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return standalone_window_position(has_x, x, has_y, y,
                                    KivSize(work.right - work.left, work.bottom - work.top));
}

bool VekWindowStandalone::Create(bool show, const KivPoint& position, const KivSize& size,
                                 const char* title, const char* icon_name, int flags) {
  VekProcessingGuard guard(standalone_, false);
  menu_bar_ = std::make_unique<KivMenuBar>();
  if (!menu_bar_->Load("IDR_MENU", "IDR_ACCELERATOR")) {
    menu_bar_.reset();
    kiv_error(nullptr, kSource, __LINE__, "%s", kiv_text::kObjectInit);
    return false;
  }
  if (!CreateTopLevel(nullptr, title, position, size, flags, menu_bar_.get(), icon_name)) {
    return false;
  }
  if (!CreateContent()) return false;
  SetPeriod(VekRegistry::GetRefreshPeriod());
  KivActiveRect::StartTimer();
  Show(true);
  if (show) ShowWindow(GetHandle(), SW_SHOW);
  return true;
}

bool VekWindowStandalone::CreateContent() {
  const KivSize& size = GetSize();
  shown_ = DescribeState();
  if (!status_.Create(this, KivPoint(kMargin, kMargin),
                      KivSize(size.width - 2 * kMargin, size.height - 2 * kMargin), -1,
                      shown_.c_str())) {
    return false;
  }
  status_.Show(true);
  return true;
}

std::string VekWindowStandalone::DescribeState() const {
  std::ostringstream text;
  SynthDocument* document = standalone_ ? standalone_->GetCurrentDocument() : nullptr;
  text << "Instrument: " << (document ? document->GetInstrumentName() : "none") << "\r\n";
  text << "Preset: " << (document ? document->GetPresetName() : "none") << "\r\n";
  if (standalone_) {
    AudioPortManager& audio = standalone_->GetAudioPortManager();
    char port[256] = {};
    if (audio.GetOutputPort()) audio.GetOutputPortName(audio.GetOutputPortIndex(), port, sizeof port);
    text << "Audio output: " << (port[0] ? port : "none") << "\r\n";
    text << "MIDI inputs open: " << standalone_->GetMidiInputPortManager().GetOpenPortCount()
         << ", channel " << standalone_->GetMidiChannel()
         << (standalone_->GetOmni() ? " (omni)" : "") << "\r\n";
  }
  return text.str();
}

void VekWindowStandalone::OnTimer() {
  const std::string state = DescribeState();
  if (state == shown_) return;
  shown_ = state;
  status_.SetName(shown_.c_str());
}

LRESULT VekWindowStandalone::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND && LOWORD(wparam) == ID_FILE_EXIT) {
    Close();
    return 0;
  }
  return KivWindow::WindowProc(window, message, wparam, lparam);
}

void VekWindowStandalone::Destroy() {
  if (HWND handle = GetHandle()) {
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    // Where the window stands when not minimised.
    if (GetWindowPlacement(handle, &placement)) {
      VekRegistry::SetWindowPosition(placement.rcNormalPosition.left,
                                     placement.rcNormalPosition.top);
    }
  }
  KivActiveRect::StopTimer();
  status_.Destroy();
  KivWindow::Destroy();
  menu_bar_.reset();
}

bool PrepatchedWindowStandalone::Open(bool show) {
  return Create(show, SavedPosition(), KivSize(kDefaultWidth, kDefaultHeight), kTitle, kIconName,
                kWindowFlags);
}
