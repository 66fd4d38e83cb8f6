// The program's process-wide objects, built on first request (Windows build).

#include "hosts/standalone/lyrant_window_standalone.h"
#include "hosts/standalone/prepatched_standalone.h"
#include "hosts/standalone/prepatched_standalone_registry.h"
#include "hosts/standalone/standalone_main.h"
#include "vek/lyrant_document.h"

using LyrantStandalone =
    PrepatchedStandalone<LyrantDocument, LyrantWindowStandalone, LyrantSprites>;

bool create_standalone_singletons() {
  // Destroyed at exit in reverse order: the application before the settings it uses.
  static PrepatchedStandaloneRegistry registry;
  static LyrantStandalone application;
  return true;
}
