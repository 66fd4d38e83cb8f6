/*
 * Finds the plug-in's own folder and loads modules through the Windows loader.
 */
#include "hosts/rtas/kit/kit_module.h"
#include "hosts/rtas/kit/kit_thread.h"

#include <windows.h>

#include <vector>

bool kit_plugin_folder(std::filesystem::path* folder) {
  HMODULE self = nullptr;
  // The address of a function in this module identifies it, whatever the file is called. The
  // reference count is left alone, so there is nothing to release afterwards.
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&kit_plugin_folder), &self)) {
    return false;
  }
  // Long paths: grow the buffer until the name fits (the system truncates silently).
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(self, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return false;
    // A length equal to the buffer size means the name was cut off. The buffer then doubles from
    // 260 to 520 and so on, and the search gives up once 33280 characters were not enough.
    if (length < name.size()) {
      *folder = std::filesystem::path(std::wstring(name.data(), length)).parent_path();
      return true;
    }
    if (name.size() >= 32768) return false;
    name.resize(name.size() * 2);
  }
}

KitModule kit_load_module(const std::filesystem::path& file) {
  DWORD previous_mode = 0;
  const bool quiet = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX,
                                        &previous_mode);
  // Whatever the support file needs itself is looked for in its own folder first.
  HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  // The error mode belongs to the host's thread, so it is put back, but only if it was really
  // changed.
  if (quiet) SetThreadErrorMode(previous_mode, nullptr);
  return module;
}

void* kit_module_export(KitModule module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void kit_free_module(KitModule module) {
  if (module) FreeLibrary(static_cast<HMODULE>(module));
}

uint64_t kit_current_thread() { return GetCurrentThreadId(); }
