// The plug-in file's entry points: what a host calls to make an effect ("VSTPluginMain", and
// "main" for older hosts, both exported by the module definition file), and the module entry
// that sets up and tears down the toolkit's process-wide state.

#include "hosts/vst/vst_plugin_main.h"

#include "hosts/vst/lyrant_audio_effect.h"
#include "hosts/vst/prepatched_vst_registry.h"
#include "kiv/services/kiv_clock.h"
#include "kiv/gui/kiv_graphics.h"
#include "kiv/gui/kiv_keys_to_host.h"
#include "kiv/core/kiv_mutex.h"
#include "kiv/platform/kiv_platform.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

bool HostSpeaksVst(audioMasterCallback host) {
  return host && host(nullptr, audioMasterVersion, 0, 0, nullptr, 0) != 0;
}

// Makes the effect; null when the host tells no version or the effect cannot be made.
AudioEffect* createEffectInstance(audioMasterCallback host) {
  if (!HostSpeaksVst(host)) return nullptr;
  try {
    prepatched_vst_registry();
    return new LyrantAudioEffect(host);
  } catch (...) {
    return nullptr;  // nothing may escape into the host
  }
}

}  // namespace

extern "C" AEffect* VSTPluginMain(audioMasterCallback host) {
  if (!HostSpeaksVst(host)) return nullptr;
  AudioEffect* effect = createEffectInstance(host);
  return effect ? effect->getAeffect() : nullptr;
}

#ifdef _WIN32
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    kiv_set_instance(instance);
    // The host keeps its keys: the editor passes on what it does not use.
    kiv_keys_to_host = true;
    kiv_platform_debug_output("\n========================== Attaching DLL\n\n");
    kiv_global_lock_init();
    kiv_graphics_init();
  } else if (reason == DLL_PROCESS_DETACH) {
    kiv_global_lock_term();
    kiv_graphics_term();
    kiv_platform_debug_output("\n========================== DLL Detached\n\n");
  }
  return TRUE;
}
#endif
