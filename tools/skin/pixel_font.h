#pragma once
// The bitmap font of the panel's displays: 81 glyphs nine pixels high, drawn pixel by pixel (no
// smoothing, so no edge ever mixes with the key colour), at the widths the sprite table gives.

#include <string>

#include "tools/skin/skin_image.h"

// Draws the glyph strip at its place on the controls sheet, lit pixels in the ink colour.
void draw_pixel_font(Image& sheet, Rgb ink);
// The same glyphs as the panel draws them: text at (x, y), top-left.
int pixel_text_width(const std::string& text);
void draw_pixel_text(Image& image, const std::string& text, int x, int y, Rgb ink);
