/*
 * Opens a plug-in module and takes its entry point from the VSTPluginMain export, else from main,
 * closing the module when it has neither.
 */
#include "tools/vst_host/vst_plugin_library.h"

bool VstPluginLibrary::Load(const std::string& path, std::string* error) {
  if (!module_.Open(path, error)) return false;
  void* entry = module_.FindExport("VSTPluginMain");
  if (!entry) entry = module_.FindExport("main");
  if (!entry) {
    *error = path + " exports neither VSTPluginMain nor main: not a VST 2 plug-in";
    module_.Close();
    return false;
  }
  entry_ = reinterpret_cast<VstPluginEntryProc>(entry);
  return true;
}
