/*
 * Reads the installed ASIO drivers from the registry and creates them through COM. GetNames lists
 * the subkeys of the drivers' key, and Create looks up the class id under such a name and makes
 * the object.
 */
#include <windows.h>
#include <objbase.h>

#include "hosts/standalone/ports/asio/asio_driver_list.h"

namespace {

constexpr char kDriversKey[] = "SOFTWARE\\ASIO";

class RegistryDrivers : public AsioDriverList {
 public:
  std::vector<std::string> GetNames(int max_count) override {
    std::vector<std::string> names;
    HKEY drivers = nullptr;
    // A missing key is the normal case on a machine without ASIO drivers and gives an empty list.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDriversKey, 0, KEY_READ, &drivers) != ERROR_SUCCESS) {
      return names;
    }
    char name[MAX_PATH];
    for (DWORD index = 0; static_cast<int>(names.size()) < max_count; ++index) {
      // Reset on each pass, since the call replaces the buffer size with the length of the name.
      DWORD length = sizeof(name);
      const LONG result =
          RegEnumKeyExA(drivers, index, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (result == ERROR_NO_MORE_ITEMS) break;
      if (result != ERROR_SUCCESS) continue;
      names.push_back(std::string(name, length).substr(0, kNameLength - 1));
    }
    RegCloseKey(drivers);
    return names;
  }

  IAsioDriver* Create(const std::string& name) override {
    CLSID id;
    if (!ReadClassId(name, id)) return nullptr;
    // The GUI thread has COM already (the toolkit's OLE); a thread that has not gets it here
    // for as long as it lives.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    void* driver = nullptr;
    if (FAILED(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, id, &driver))) return nullptr;
    return static_cast<IAsioDriver*>(driver);
  }

 private:
  static bool ReadClassId(const std::string& name, CLSID& id) {
    const std::string key = std::string(kDriversKey) + "\\" + name;
    char text[64] = {};
    // One byte is held back so that the zeroed text stays terminated. A class id in braces has 38
    // characters; a value too long for the buffer makes the read fail.
    DWORD size = sizeof(text) - 1;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), "CLSID", RRF_RT_REG_SZ, nullptr, text,
                     &size) != ERROR_SUCCESS) {
      return false;
    }
    wchar_t wide[64] = {};
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 63);
    return SUCCEEDED(CLSIDFromString(wide, &id));
  }
};

}  // namespace

AsioDriverList& asio_system_driver_list() {
  static RegistryDrivers list;
  return list;
}
