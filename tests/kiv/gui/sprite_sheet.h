#pragma once
// The sprite sheet the toolkit's tests generate: four 16 x 16 frames, two to a row, each a
// coloured 8 x 8 square on the magenta key colour.

#include <windows.h>

#include <string>
#include <vector>

#include "kiv/services/kiv_names.h"
#include "kiv/services/kiv_registry.h"
#include "kiv/platform/kiv_platform_services.h"
#include "tests/support/bmp_file.h"

constexpr int kFrameSize = 16;
constexpr int kFrameCount = 4;
constexpr int kFramesPerRow = 2;
constexpr int kSheetWidth = kFrameSize * kFramesPerRow;
constexpr int kSheetHeight = kFrameSize * 2;
constexpr COLORREF kSheetKey = RGB(255, 0, 255);
constexpr COLORREF kSheetColours[kFrameCount] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255),
                                                 RGB(255, 255, 0)};

inline uint32_t ToBmpPixel(COLORREF c) {
  return (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

inline bool WriteSpriteSheet(const std::string& path) {
  std::vector<uint32_t> pixels(kSheetWidth * kSheetHeight, ToBmpPixel(kSheetKey));
  for (int frame = 0; frame < kFrameCount; ++frame) {
    const int left = (frame % kFramesPerRow) * kFrameSize;
    const int top = (frame / kFramesPerRow) * kFrameSize;
    for (int y = 4; y < 12; ++y) {
      for (int x = 4; x < 12; ++x) {
        pixels[(top + y) * kSheetWidth + left + x] = ToBmpPixel(kSheetColours[frame]);
      }
    }
  }
  return WriteBmpFile(path, kSheetWidth, kSheetHeight, pixels);
}

// A process registry of a product of its own whose installation folder (in the temporary folder)
// holds the generated sheet as "Bitmap\\sheet.bmp", so that KivSurface::Load("sheet") finds it;
// everything is removed again with the object.
class InstalledSpriteSheet {
 public:
  bool Install() {
    product_ = "LyrantSheet" + kiv_make_uuid_prefix().substr(1, 8);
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
    return written && WriteSpriteSheet(folder_ + "\\Bitmap\\sheet.bmp");
  }

  ~InstalledSpriteSheet() {
    HKEY parent;
    if (!product_.empty() &&
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\Orvanel", 0,
                      KEY_ALL_ACCESS | KEY_WOW64_32KEY, &parent) == ERROR_SUCCESS) {
      RegDeleteTreeA(parent, product_.c_str());
      RegCloseKey(parent);
    }
    DeleteFileA((folder_ + "\\Bitmap\\sheet.bmp").c_str());
    RemoveDirectoryA((folder_ + "\\Bitmap").c_str());
    RemoveDirectoryA(folder_.c_str());
  }

 private:
  KivRegistry registry_;
  std::string product_;
  std::string folder_;
};
