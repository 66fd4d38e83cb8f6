#pragma once
// The generator's pictures: Cairo image surfaces with the few operations the skin needs on top
// of Cairo's own drawing, and the conversion of drawn (anti-aliased, transparent) art into the
// opaque-or-magenta pixels of a sprite sheet.

#include <cairo.h>

#include <cstdint>
#include <string>

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

constexpr Rgb kKey{255, 0, 255};

// An ARGB picture, transparent when made.
class Image {
 public:
  Image(int width, int height);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  cairo_surface_t* Surface() const { return surface_; }
  // A new drawing context on the picture (release with cairo_destroy); pixels set directly
  // before it are kept.
  cairo_t* Draw() const;
  // Completes Cairo's drawing so that At reads it.
  void Flush() const { cairo_surface_flush(surface_); }

  // The straight (not premultiplied) colour and the alpha of a pixel, as of the last Flush.
  Rgb At(int x, int y, uint8_t* alpha = nullptr) const;
  void Set(int x, int y, Rgb colour, uint8_t alpha = 255);
  void Fill(Rgb colour);

  // Copies the other picture's block at (sx, sy) to (x, y), pixels as they are.
  void Copy(const Image& from, int sx, int sy, int x, int y, int width, int height);
  // Puts drawn art on a sprite sheet: pixels of little coverage become the key colour, the others
  // are blended over the backdrop (the colour the control will sit on) and made opaque.
  void PlaceOnSheet(const Image& art, int x, int y, Rgb backdrop);
  // Draws the sheet's block at (sx, sy) over this picture at (x, y) as the toolkit's transparent
  // blit does: key-coloured pixels are left out.
  void BlitKeyed(const Image& sheet, int sx, int sy, int x, int y, int width, int height);

  bool SavePng(const std::string& path) const;

 private:
  uint32_t* Row(int y) const;

  int width_;
  int height_;
  cairo_surface_t* surface_;
};

// Cairo colour helpers.
void set_colour(cairo_t* cr, Rgb colour, double alpha = 1.0);
Rgb mix(Rgb a, Rgb b, double t);  // a at 0, b at 1
Rgb lighter(Rgb c, double amount);
Rgb darker(Rgb c, double amount);
