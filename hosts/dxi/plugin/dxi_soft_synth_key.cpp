/*
 * Writes and removes the registry entry that makes a soft synth visible to DXi hosts. Both
 * directions build the key path from the class id through one helper, so they address the same
 * key. The recursive delete works in plain Win32 codes, which the two functions above it turn into
 * HRESULTs.
 */
#include "hosts/dxi/plugin/dxi_soft_synth_key.h"

#include <objbase.h>

#include <cstring>
#include <cwchar>

namespace {

constexpr wchar_t kSoftSynthsKey[] = L"MfxSoftSynths\\";

// "MfxSoftSynths\{...}"; false when the class id does not convert.
bool SoftSynthKeyName(REFCLSID clsid, wchar_t* key, size_t capacity) {
  wchar_t text[64];
  if (StringFromGUID2(clsid, text, 64) == 0) return false;
  return std::swprintf(key, capacity, L"%ls%ls", kSoftSynthsKey, text) > 0;
}

LONG SetString(HKEY key, const char* name, const char* value) {
  // The data holds the text and its terminating zero.
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                        static_cast<DWORD>(std::strlen(value) + 1));
}

}  // namespace

HRESULT dxi_write_soft_synth_key(REFCLSID clsid, const wchar_t* name) {
  wchar_t key_name[128];
  if (!SoftSynthKeyName(clsid, key_name, 128)) return E_FAIL;
  char description[260];
  if (WideCharToMultiByte(CP_ACP, 0, name, -1, description, sizeof description, nullptr,
                          nullptr) == 0) {
    return HRESULT_FROM_WIN32(GetLastError());
  }
  HKEY key = nullptr;
  LONG result = RegCreateKeyExW(HKEY_CLASSES_ROOT, key_name, 0, nullptr, 0, KEY_SET_VALUE,
                                nullptr, &key, nullptr);
  if (result != ERROR_SUCCESS) return HRESULT_FROM_WIN32(result);
  result = SetString(key, "Description", description);
  if (result == ERROR_SUCCESS) result = SetString(key, "HelpFilePath", "");
  if (result == ERROR_SUCCESS) result = SetString(key, "HelpFileTopic", "");
  RegCloseKey(key);
  return HRESULT_FROM_WIN32(result);
}

HRESULT dxi_delete_soft_synth_key(REFCLSID clsid) {
  wchar_t key_name[128];
  if (!SoftSynthKeyName(clsid, key_name, 128)) return E_FAIL;
  const LONG result = dxi_delete_key_tree(HKEY_CLASSES_ROOT, key_name);
  // A key already gone counts as success, so unregistering twice does not fail.
  return result == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(result);
}

LONG dxi_delete_key_tree(HKEY parent, const wchar_t* name) {
  HKEY key = nullptr;
  LONG result = RegOpenKeyExW(parent, name, 0, KEY_ALL_ACCESS, &key);
  if (result != ERROR_SUCCESS) return result;
  wchar_t child[256];
  for (;;) {
    // Reset on each pass, because RegEnumKeyExW overwrites it with the length of the name found.
    DWORD length = 256;
    // The index stays 0 because each pass deletes the child it found and the next moves up; with
    // children A and B, counting up would skip B.
    result = RegEnumKeyExW(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result == ERROR_SUCCESS) result = dxi_delete_key_tree(key, child);
    if (result != ERROR_SUCCESS) {
      RegCloseKey(key);
      return result;
    }
  }
  RegCloseKey(key);
  // Comes last, since RegDeleteKeyW refuses a key that still has subkeys.
  return RegDeleteKeyW(parent, name);
}
