#pragma once
// The file formats the skin ships in: 24-bit BMP sheets, and icons and cursors of 32-bit images
// with their transparency masks.

#include <string>
#include <vector>

#include "tools/skin/skin_image.h"

// The picture's colours (alpha ignored) as a bottom-up 24-bit BMP file.
bool write_bmp(const std::string& path, const Image& image);

// An icon file with one image per picture (each at most 256 x 256).
bool write_ico(const std::string& path, const std::vector<const Image*>& images);
// A cursor file of one picture whose hot spot is (hot_x, hot_y).
bool write_cur(const std::string& path, const Image& image, int hot_x, int hot_y);
