/*
 * Wraps a Cairo image surface so that Cairo drawing and direct pixel access can alternate on the
 * same memory. Flush comes before direct access, and the surface is marked dirty before Cairo
 * draws on it or saves it again. Pixels are stored premultiplied, while At and Set deal in
 * straight colours. Finished art goes onto a sheet through PlaceOnSheet, which leaves only opaque
 * pixels, and BlitKeyed later draws from such a sheet.
 */
#include "tools/skin/skin_image.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
// Art covering less than this much of a pixel leaves it transparent on a sheet.
constexpr int kCoverageThreshold = 40;

// Clamping keeps a rounded value, or a mix factor outside 0..1, from wrapping around in the byte.
uint8_t Channel(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }
}  // namespace

Image::Image(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {
  // Cairo reports a failed creation through the surface's status, not by a null pointer.
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot make a picture");
  }
}

Image::~Image() { cairo_surface_destroy(surface_); }

cairo_t* Image::Draw() const {
  // Tells Cairo that pixels may have changed in memory without its knowledge, through Set or Copy.
  cairo_surface_mark_dirty(surface_);
  return cairo_create(surface_);
}

uint32_t* Image::Row(int y) const {
  unsigned char* data = cairo_image_surface_get_data(surface_);
  // The stride counts bytes and may exceed four times the width. Coordinates are not checked here,
  // nor in At and Set.
  return reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) *
                                                cairo_image_surface_get_stride(surface_));
}

Rgb Image::At(int x, int y, uint8_t* alpha) const {
  const uint32_t p = Row(y)[x];
  const uint8_t a = static_cast<uint8_t>(p >> 24);
  if (alpha) *alpha = a;
  if (a == 0) return Rgb{0, 0, 0};
  // Undoes the premultiplication: a stored 64 at alpha 128 is 127.5, rounded to 128. Alpha 0 has
  // returned above, since it cannot be divided by.
  auto straight = [a](uint32_t c) { return Channel((c & 0xFF) * 255.0 / a); };
  return Rgb{straight(p >> 16), straight(p >> 8), straight(p)};
}

void Image::Set(int x, int y, Rgb c, uint8_t a) {
  auto pre = [a](uint8_t v) { return static_cast<uint32_t>(Channel(v * a / 255.0)); };
  Row(y)[x] = (static_cast<uint32_t>(a) << 24) | (pre(c.r) << 16) | (pre(c.g) << 8) | pre(c.b);
}

void Image::Fill(Rgb colour) {
  cairo_t* cr = Draw();
  set_colour(cr, colour);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
}

void Image::Copy(const Image& from, int sx, int sy, int x, int y, int width, int height) {
  from.Flush();
  Flush();
  for (int row = 0; row < height; ++row) {
    // Both blocks must lie wholly inside their pictures; unlike BlitKeyed, this does not clip.
    const uint32_t* source = from.Row(sy + row) + sx;
    std::copy(source, source + width, Row(y + row) + x);
  }
}

void Image::PlaceOnSheet(const Image& art, int x, int y, Rgb backdrop) {
  art.Flush();
  Flush();
  for (int row = 0; row < art.Height(); ++row) {
    for (int column = 0; column < art.Width(); ++column) {
      uint8_t a;
      const Rgb c = art.At(column, row, &a);
      if (a < kCoverageThreshold) {
        Set(x + column, y + row, kKey);
        continue;
      }
      // For example, 206 at alpha 128 over a backdrop of 54 gives 130.
      Rgb shown = mix(backdrop, c, a / 255.0);
      // A drawn pixel must never read as the key colour.
      if (shown == kKey) shown = Rgb{254, 0, 254};
      Set(x + column, y + row, shown);
    }
  }
}

void Image::BlitKeyed(const Image& sheet, int sx, int sy, int x, int y, int width, int height) {
  sheet.Flush();
  Flush();
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const int tx = x + column, ty = y + row;
      if (tx < 0 || ty < 0 || tx >= width_ || ty >= height_) continue;
      // Blocks running off the sheet's right or bottom are cut short, but sx and sy must not be
      // negative.
      if (sx + column >= sheet.Width() || sy + row >= sheet.Height()) continue;
      const Rgb c = sheet.At(sx + column, sy + row);
      if (!(c == kKey)) Set(tx, ty, c);
    }
  }
}

bool Image::SavePng(const std::string& path) const {
  cairo_surface_mark_dirty(surface_);
  return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

void set_colour(cairo_t* cr, Rgb c, double alpha) {
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
}

Rgb mix(Rgb a, Rgb b, double t) {
  return Rgb{Channel(a.r + (b.r - a.r) * t), Channel(a.g + (b.g - a.g) * t),
             Channel(a.b + (b.b - a.b) * t)};
}

Rgb lighter(Rgb c, double amount) { return mix(c, Rgb{255, 255, 255}, amount); }
Rgb darker(Rgb c, double amount) { return mix(c, Rgb{0, 0, 0}, amount); }
