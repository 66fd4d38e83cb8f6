#include "tools/vst_host/vst_plugin_library.h"

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

#ifdef _WIN32
void* OpenModule(const std::string& path, std::string* error) {
  HMODULE module = LoadLibraryW(std::filesystem::u8path(path).c_str());
  if (!module) *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
  return module;
}
void* ModuleExport(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
void CloseModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }
#else
void* OpenModule(const std::string& path, std::string* error) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = dlerror();
    *error = "cannot load " + path + (why ? std::string(": ") + why : std::string());
  }
  return module;
}
void* ModuleExport(void* module, const char* name) { return dlsym(module, name); }
void CloseModule(void* module) { dlclose(module); }
#endif

}  // namespace

VstPluginLibrary::~VstPluginLibrary() {
  if (module_) CloseModule(module_);
}

bool VstPluginLibrary::Load(const std::string& path, std::string* error) {
  if (module_) {
    *error = "a plug-in file is loaded already";
    return false;
  }
  module_ = OpenModule(path, error);
  if (!module_) return false;
  void* entry = ModuleExport(module_, "VSTPluginMain");
  if (!entry) entry = ModuleExport(module_, "main");
  if (!entry) {
    *error = path + " exports neither VSTPluginMain nor main: not a VST 2 plug-in";
    CloseModule(module_);
    module_ = nullptr;
    return false;
  }
  entry_ = reinterpret_cast<VstPluginEntryProc>(entry);
  return true;
}

void* VstPluginLibrary::FindExport(const char* name) const {
  return module_ ? ModuleExport(module_, name) : nullptr;
}
