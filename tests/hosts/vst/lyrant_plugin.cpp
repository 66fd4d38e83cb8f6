#include "tests/hosts/vst/lyrant_plugin.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "tools/vst_host/vst_plugin_library.h"
#else
#include "hosts/vst/vst_plugin_main.h"
#endif

#ifdef _WIN32
VstPluginEntryProc lyrant_plugin_entry(std::string* error) {
  static VstPluginLibrary* library = [] {
    VstPluginLibrary* loaded = new VstPluginLibrary();
    std::string why;
    if (!loaded->Load(LYRANT_VST_PLUGIN, &why)) ADD_FAILURE() << why;
    return loaded;
  }();
  if (!library->GetEntry()) *error = "LyrantVst.dll did not load";
  return library->GetEntry();
}
#else
VstPluginEntryProc lyrant_plugin_entry(std::string* error) { return VSTPluginMain; }
#endif

std::unique_ptr<VstHostedEffect> lyrant_plugin_create() {
  std::string error;
  VstPluginEntryProc entry = lyrant_plugin_entry(&error);
  if (!entry) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  std::unique_ptr<VstHostedEffect> effect = VstHostedEffect::Create(entry, &error);
  if (!effect) ADD_FAILURE() << error;
  return effect;
}
