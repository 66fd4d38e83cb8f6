#pragma once
// The sprite sheet the toolkit's tests generate: four 16 x 16 frames, two to a row, each a
// coloured 8 x 8 square on the magenta key colour.

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/bmp_file.h"
#include "tests/support/installed_bitmaps.h"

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

// A registered installation whose Bitmap folder holds the generated sheet as "sheet.bmp", so
// that KivSurface::Load("sheet") finds it; everything is removed again with the object.
class InstalledSpriteSheet {
 public:
  bool Install() {
    return bitmaps_.Install("LyrantSheet") && WriteSpriteSheet(bitmaps_.BitmapPath("sheet.bmp"));
  }

 private:
  InstalledBitmaps bitmaps_;
};
