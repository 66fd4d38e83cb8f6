// The probe as a plug-in file, exported as a real plug-in is: VSTPluginMain, and on Windows
// "main" as well through the module definition file.

#include <new>

#include "tests/tools/vst_host/probe_effect.h"

#if defined(_WIN32)
#define PROBE_EXPORT
#else
#define PROBE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" PROBE_EXPORT AEffect* VSTPluginMain(audioMasterCallback host) {
  if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0) == 0) return nullptr;
  ProbeEffect* effect = new (std::nothrow) ProbeEffect(host);
  return effect ? effect->getAeffect() : nullptr;
}
