#include "kiv/gui/kiv_application.h"

#include <atomic>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/core/kiv_interaction.h"
#include "kiv/platform/kiv_platform.h"

namespace {

std::atomic<KivApplication*> g_application{nullptr};

// The calling thread's scheduling level.
void SetCurrentThreadLevel(KivThreadLevel level) {
  KivThreadHandle* self = kiv_thread_duplicate_current(nullptr);
  kiv_thread_set_level(self, level);
  kiv_thread_close(self);
}

}  // namespace

KivApplication::KivApplication() : tracker_(this) {
  KivApplication* none = nullptr;
  g_application.compare_exchange_strong(none, this);
}

KivApplication::~KivApplication() {
  tooltip_.Destroy();
  KivApplication* self = this;
  g_application.compare_exchange_strong(self, nullptr);
}

KivApplication* KivApplication::Instance() { return g_application.load(); }

bool KivApplication::Run(const char* command_line) {
  command_line_ = command_line ? command_line : "";
  tooltip_.Create();
  PrepareGraphics();
  if (!Start()) return false;
  // From here on the audio threads always win over the user interface.
  kiv_set_normal_priority_class();
  SetCurrentThreadLevel(KivThreadLevel::kLowest);
  if (!GetMainWindow()) {
    kiv_interaction().ShowMessageBox(nullptr, kiv_text::kMissingObject, "Error",
                                     KivBoxIcon::Error, KivBoxButtons::Ok);
    return false;
  }
  RunMessageLoop();
  Shutdown();
  return true;
}

void KivApplication::Cleanup() {
  tooltip_.Destroy();
  command_line_.clear();
}

void KivApplication::OnIdle() { tracker_.OnIdle(); }

void KivApplication::SetTooltipTiming(int show_delay, int display_time) {
  tracker_.SetTiming(show_delay, display_time);
}

void KivApplication::EnableTooltips(bool enable) { tracker_.Enable(enable); }

KivActiveRect* KivApplication::ControlAtPoint(const KivPoint& screen_point) {
  KivPoint local;
  return FindControl(screen_point, &local);
}

KivActiveRect* KivApplication::ControlAtPointer() { return ControlAtPoint(pointer_); }

void KivApplication::ShowTooltipPopup(const std::string& text) { tooltip_.Show(pointer_, text); }

void KivApplication::HideTooltipPopup() { tooltip_.Hide(); }
