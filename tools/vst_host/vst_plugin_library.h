#pragma once
// A VST 2 plug-in file loaded into the process, with its entry point that makes effects. The file
// stays loaded while the object lives; close every effect it made first.

#include <string>

#include "hosts/vst/layer/vst_abi.h"
#include "tools/vst_host/plugin_module.h"

class VstPluginLibrary {
 public:
  // Loads the file (a UTF-8 path) and finds "VSTPluginMain", else "main". False with one line in
  // error when the file does not load or exports neither.
  bool Load(const std::string& path, std::string* error);
  // The entry point of the loaded file; null before a successful Load.
  VstPluginEntryProc GetEntry() const { return entry_; }
  // Any other export of the loaded file (null when it has none).
  void* FindExport(const char* name) const { return module_.FindExport(name); }

 private:
  PluginModule module_;
  VstPluginEntryProc entry_ = nullptr;
};
