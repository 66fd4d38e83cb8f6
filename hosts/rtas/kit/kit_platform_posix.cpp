/*
 * Finds the plug-in's own folder and loads modules through the POSIX dynamic loader.
 */
#include <dlfcn.h>
#include <pthread.h>

#include "hosts/rtas/kit/kit_module.h"
#include "hosts/rtas/kit/kit_thread.h"

bool kit_plugin_folder(std::filesystem::path* folder) {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&kit_plugin_folder), &info) || !info.dli_fname) {
    return false;
  }
  // The loader may report a relative path, which is resolved against the current directory.
  std::error_code error;
  const std::filesystem::path file = std::filesystem::absolute(info.dli_fname, error);
  if (error) return false;
  *folder = file.parent_path();
  return true;
}

KitModule kit_load_module(const std::filesystem::path& file) {
  // RTLD_NOW makes unresolved functions fail the load here instead of at their first call.
  return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* kit_module_export(KitModule module, const char* name) { return dlsym(module, name); }

void kit_free_module(KitModule module) {
  if (module) dlclose(module);
}

uint64_t kit_current_thread() { return static_cast<uint64_t>(pthread_self()); }
