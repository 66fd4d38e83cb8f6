#pragma once
// A process registry of a product of its own whose registered installation folder (in the
// temporary folder) has the "Bitmap" folder that the surface loader searches. The registry key,
// the folder and every file put there are removed again with the object. Windows build.

#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "kiv/services/kiv_names.h"
#include "kiv/services/kiv_registry.h"
#include "kiv/platform/kiv_platform_services.h"

class InstalledBitmaps {
 public:
  // Registers the product, named from the prefix and a unique part, and makes the folders.
  bool Install(const std::string& product_prefix) {
    product_ = product_prefix + kiv_make_uuid_prefix().substr(1, 8);
    if (!registry_.Init("Lyrant", product_, "1.0", "", "", ".lxf", "x")) return false;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    folder_ = std::string(temp) + product_;
    CreateDirectoryA(folder_.c_str(), nullptr);
    CreateDirectoryA((folder_ + "\\Bitmap").c_str(), nullptr);
    KivRegistryKey* key = kiv_platform_registry_open(
        kKivHiveLocalMachine, registry_.ProductKeyPath(), KivRegistryAccess::CreateAll);
    if (!key) return false;
    const bool written = kiv_platform_registry_write_text(key, "InstallationPath", folder_);
    kiv_platform_registry_close(key);
    return written;
  }

  // The path of a file in the Bitmap folder.
  std::string BitmapPath(const std::string& file) const { return folder_ + "\\Bitmap\\" + file; }

  ~InstalledBitmaps() {
    HKEY parent;
    if (!product_.empty() &&
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\Orvanel", 0,
                      KEY_ALL_ACCESS | KEY_WOW64_32KEY, &parent) == ERROR_SUCCESS) {
      RegDeleteTreeA(parent, product_.c_str());
      RegCloseKey(parent);
    }
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

 private:
  KivRegistry registry_;
  std::string product_;
  std::string folder_;
};
