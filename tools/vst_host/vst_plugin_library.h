#pragma once
// A plug-in file loaded into the process: a Windows DLL (or, in the native build, a shared
// object) whose entry point makes effects. The file stays loaded while the object lives; close
// every effect it made first.

#include <string>

#include "hosts/vst/layer/vst_abi.h"

class VstPluginLibrary {
 public:
  VstPluginLibrary() = default;
  ~VstPluginLibrary();
  VstPluginLibrary(const VstPluginLibrary&) = delete;
  VstPluginLibrary& operator=(const VstPluginLibrary&) = delete;

  // Loads the file (a UTF-8 path) and finds "VSTPluginMain", else "main". False with one line in
  // error when the file does not load or exports neither.
  bool Load(const std::string& path, std::string* error);
  // The entry point of the loaded file; null before a successful Load.
  VstPluginEntryProc GetEntry() const { return entry_; }
  // Any other export of the loaded file (null when it has none).
  void* FindExport(const char* name) const;

 private:
  void* module_ = nullptr;
  VstPluginEntryProc entry_ = nullptr;
};
