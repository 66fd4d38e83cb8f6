// The DLL's entry points: the class table COM serves (the filter and its property page), the
// registration with DirectShow and with DXi hosts ("MfxSoftSynths"), and the module entry.

#include <cstdio>
#include <cstring>

#include <windows.h>
#include <objbase.h>

#include "hosts/dxi/base/class_factory.h"
#include "hosts/dxi/filter/dxi_class_ids.h"
#include "hosts/dxi/filter/dxi_filter_setup.h"
#include "hosts/dxi/plugin/dxi_module.h"
#include "hosts/dxi/plugin/dxi_soft_synth_key.h"
#include "hosts/dxi/plugin/prepatched_filter_dxi.h"
#include "kiv/core/kiv_mutex.h"
#include "kiv/gui/kiv_graphics.h"
#include "kiv/services/kiv_clock.h"
#include "kiv/services/kiv_registry.h"
#include "ui/sprites/lyrant_sprites.h"

namespace {

HMODULE g_module = nullptr;

const CFactoryTemplate kTemplates[] = {
    {L"KIV Lyrant ZR-3", &CLSID_LyrantDxiFilter, dxi_create_filter_instance, dxi_filter_setup()},
    {L"KIV Lyrant ZR-3 Properties", &CLSID_LyrantDxiPropertyPage, dxi_create_property_page,
     nullptr},
};
constexpr int kTemplateCount = sizeof kTemplates / sizeof kTemplates[0];

// COM for the calling thread while the DLL registers (regsvr32 does not initialise it).
class ComScope {
 public:
  ComScope() : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComScope() {
    if (initialized_) CoUninitialize();
  }

 private:
  bool initialized_;
};

}  // namespace

HMODULE dxi_module() { return g_module; }

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return dxi_get_class_object(kTemplates, kTemplateCount, clsid, iid, object);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return dxi_can_unload_now(); }

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  ComScope com;
  // The classes as servers of this DLL, and the filter with the filter mapper.
  HRESULT result = dxi_register_templates(g_module, kTemplates, kTemplateCount, true);
  if (FAILED(result)) return result;
  for (const CFactoryTemplate& entry : kTemplates) {
    if (!entry.setup) continue;
    // Without the key hosts do not list the instrument: that is a failed registration.
    const HRESULT key = dxi_write_soft_synth_key(*entry.clsid, entry.name);
    if (FAILED(key)) return key;
  }
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  ComScope com;
  // Every class's soft-synth key (the page has none: nothing happens), then the filter mapper's
  // entry and the class keys.
  for (const CFactoryTemplate& entry : kTemplates) dxi_delete_soft_synth_key(*entry.clsid);
  return dxi_register_templates(g_module, kTemplates, kTemplateCount, false);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    kiv_set_instance(instance);
    kiv_global_lock_init();
    kiv_graphics_init();
  } else if (reason == DLL_PROCESS_DETACH) {
    // At process exit (reserved set) the process takes everything with it; only an unload
    // gives back what the DLL holds.
    if (!reserved) {
      LyrantSprites::ReleaseInstance();
      kiv_global_lock_term();
      kiv_graphics_term();
    }
  }
  return TRUE;
}
