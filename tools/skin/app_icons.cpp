/*
 * Draws the application icon at three sizes and the jack plug cursor with cairo, each into an
 * Image handed to the caller. The icon is laid out on a 48-unit grid and scaled, with a few
 * details changed at 16 pixels. The cursor is drawn along a straight axis that is first turned
 * onto the diagonal.
 */
#include "tools/skin/app_icons.h"

#include <cmath>

#include "tools/skin/skin_draw.h"
#include "tools/skin/skin_palette.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

// A graphite tile with an amber rosette crossed by four strings; small sizes keep fewer details.
void DrawIcon(cairo_t* cr, double size) {
  // All positions below are in 48ths of the tile, so at 16 pixels one unit is a third of a pixel.
  const double s = size / 48.0;
  rounded_rectangle(cr, 1 * s, 1 * s, 46 * s, 46 * s, 9 * s);
  cairo_pattern_t* tile = cairo_pattern_create_linear(0, 0, size, size);
  cairo_pattern_add_color_stop_rgb(tile, 0, 0.33, 0.36, 0.41);
  cairo_pattern_add_color_stop_rgb(tile, 1, 0.11, 0.12, 0.14);
  cairo_set_source(cr, tile);
  cairo_fill(cr);
  cairo_pattern_destroy(tile);
  // The rosette.
  const double cx = 24 * s, cy = 25 * s;
  cairo_arc(cr, cx, cy, 13 * s, 0, 2 * kPi);
  set_colour(cr, palette::kTitle);
  // The ring comes out 3.4 pixels wide at 48 but 1.4 at 16, where the plain scale would leave 1.
  cairo_set_line_width(cr, (size <= 16 ? 3.0 : 3.4) * s * (size <= 16 ? 1.4 : 1));
  cairo_stroke(cr);
  cairo_arc(cr, cx, cy, 9 * s, 0, 2 * kPi);
  set_colour(cr, Rgb{12, 12, 14});
  cairo_fill(cr);
  // The strings, lit from the left.
  const int strings = size <= 16 ? 3 : 4;
  for (int i = 0; i < strings; ++i) {
    // Three strings stand at 17, 24 and 31, with the middle one on the rosette's centre; four run
    // from 15.5 to 32.6.
    const double x = strings == 3 ? (17 + i * 7) * s : (15.5 + i * 5.7) * s;
    cairo_move_to(cr, x, 5 * s);
    cairo_line_to(cr, x, 43 * s);
    // At 16 pixels the scaled width would be about half a pixel and the string would fade, hence
    // the floor of one.
    cairo_set_line_width(cr, std::fmax(1.0, 1.6 * s));
    set_colour(cr, Rgb{238, 236, 228});
    cairo_stroke(cr);
  }
  // The bridge across the strings.
  rounded_rectangle(cr, 12 * s, 35 * s, 24 * s, 4 * s, 1 * s);
  set_colour(cr, Rgb{30, 22, 16});
  cairo_fill(cr);
}
}  // namespace

std::vector<std::unique_ptr<Image>> draw_application_icons() {
  std::vector<std::unique_ptr<Image>> icons;
  for (int size : {16, 32, 48}) {
    auto icon = std::make_unique<Image>(size, size);
    cairo_t* cr = icon->Draw();
    DrawIcon(cr, size);
    cairo_destroy(cr);
    icons.push_back(std::move(icon));
  }
  return icons;
}

std::unique_ptr<Image> draw_jack_cursor(int* hot_x, int* hot_y) {
  auto cursor = std::make_unique<Image>(32, 32);
  cairo_t* cr = cursor->Draw();
  // Drawn along the diagonal from the tip at the upper left.
  cairo_translate(cr, 1, 1);
  // From here x runs down the diagonal and y across it, so each part is given by its distances
  // from the tip. The far end at 40 lands near pixel 29, inside the 32.
  cairo_rotate(cr, kPi / 4);
  auto part = [cr](double from, double to, double half_width, Rgb light, Rgb dark) {
    cairo_rectangle(cr, from, -half_width, to - from, 2 * half_width);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, -half_width, 0, half_width);
    cairo_pattern_add_color_stop_rgb(p, 0, light.r / 255.0, light.g / 255.0, light.b / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, dark.r / 255.0, dark.g / 255.0, dark.b / 255.0);
    cairo_set_source(cr, p);
    // Keeps the path, so the outline below follows the same rectangle.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_set_source_rgb(cr, 0.05, 0.05, 0.06);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
  };
  const Rgb metal_light{236, 238, 242}, metal_dark{120, 124, 132};
  // Tip, ring and sleeve, then the body and the cable.
  cairo_arc(cr, 2.2, 0, 1.9, 0, 2 * kPi);
  cairo_set_source_rgb(cr, 0.9, 0.9, 0.92);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.05, 0.05, 0.06);
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);
  part(3.5, 9, 1.6, metal_light, metal_dark);
  part(9, 10.5, 1.6, Rgb{30, 30, 34}, Rgb{10, 10, 12});
  part(10.5, 17, 1.9, metal_light, metal_dark);
  part(17, 30, 3.4, Rgb{90, 96, 106}, Rgb{24, 26, 30});
  part(30, 40, 1.8, palette::kTitle, darker(palette::kTitle, 0.5));
  cairo_destroy(cr);
  *hot_x = 1;
  *hot_y = 1;
  return cursor;
}
