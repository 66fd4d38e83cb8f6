// The standalone program's entry point.

#include <windows.h>

#include "hosts/standalone/standalone_main.h"
#include "hosts/standalone/vek_standalone.h"
#include "kiv/core/kiv_diagnostics.h"
#include "kiv/core/kiv_mutex.h"
#include "kiv/gui/kiv_graphics.h"
#include "kiv/services/kiv_clock.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int) {
  kiv_set_instance(instance);
  // An error box of the program ends it (with exit code 1).
  kiv_set_error_ends_message_loop(true);
  kiv_global_lock_init();
  create_standalone_singletons();
  const int exit_code = run_standalone_application(VekStandalone::Instance(), command_line);
  kiv_graphics_term();
  kiv_global_lock_term();
  return exit_code;
}
