#include "hosts/standalone/standalone_main.h"

#ifdef _WIN32
#include <windows.h>
#include <ole2.h>
#endif

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/gui/kiv_application.h"
#include "kiv/platform/kiv_platform.h"

namespace {

constexpr int kFailed = 1;

// OLE for the drag and drop and the clipboard of the whole run.
class OleScope {
 public:
#ifdef _WIN32
  OleScope() : initialized_(SUCCEEDED(OleInitialize(nullptr))) {}
  ~OleScope() {
    if (initialized_) OleUninitialize();
  }

 private:
  bool initialized_;
#endif
};

}  // namespace

int run_standalone_application(KivApplication* application, const char* command_line) {
  [[maybe_unused]] OleScope ole;
  if (!application) {
    kiv_error(nullptr, "main_win", __LINE__, "%s", kiv_text::kInvalidPointer);
    return kFailed;
  }
  // The audio threads start with the application: nothing may hold them up until it has.
  kiv_set_high_priority_class();
  const bool ran = application->Run(command_line);
  if (!ran) application->Shutdown();
  application->Cleanup();
  kiv_set_normal_priority_class();
  return ran ? application->GetExitCode() : kFailed;
}
