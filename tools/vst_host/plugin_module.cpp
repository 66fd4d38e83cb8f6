/*
 * Puts one interface over two system loaders, LoadLibraryW and dlopen, with a single handle that
 * is null while no file is open. Open sets the handle, FindExport looks names up through it, and
 * Close gives the reference back and nulls it, so a second Close does nothing. IsLoaded works on
 * the path alone and leaves the reference counts as they were.
 */
#include "tools/vst_host/plugin_module.h"

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#ifdef _WIN32
bool PluginModule::Open(const std::string& path, std::string* error) {
  if (module_) {
    *error = "a plug-in file is loaded already";
    return false;
  }
  module_ = LoadLibraryW(std::filesystem::u8path(path).c_str());
  if (!module_) *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
  return module_ != nullptr;
}

void* PluginModule::FindExport(const char* name) const {
  return module_ ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module_), name))
                 : nullptr;
}

void PluginModule::Close() {
  if (module_) FreeLibrary(static_cast<HMODULE>(module_));
  module_ = nullptr;
}

bool PluginModule::IsLoaded(const std::string& path) {
  // GetModuleHandleW takes no reference, so nothing has to be given back here.
  return GetModuleHandleW(std::filesystem::u8path(path).c_str()) != nullptr;
}
#else
bool PluginModule::Open(const std::string& path, std::string* error) {
  if (module_) {
    *error = "a plug-in file is loaded already";
    return false;
  }
  module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module_) {
    // dlerror forgets its text once read, so it is called once and the answer kept.
    const char* why = dlerror();
    *error = "cannot load " + path + (why ? std::string(": ") + why : std::string());
  }
  return module_ != nullptr;
}

void* PluginModule::FindExport(const char* name) const {
  return module_ ? dlsym(module_, name) : nullptr;
}

void PluginModule::Close() {
  if (module_) dlclose(module_);
  module_ = nullptr;
}

bool PluginModule::IsLoaded(const std::string& path) {
  // Asking without loading takes a reference when the file is loaded: give it back.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (module) dlclose(module);
  return module != nullptr;
}
#endif
