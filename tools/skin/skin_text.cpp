/*
 * Loads three font files through FreeType, hands them to Cairo, and measures and draws text with
 * them. The faces live in globals, so skin_fonts_open must run before use_font, and use_font
 * before any measuring or drawing on a context. Drawing relies on the same width functions that
 * callers can use for layout.
 */
#include "tools/skin/skin_text.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdexcept>

namespace {

FT_Library g_library = nullptr;
// Indexed by the value of Typeface, so the order of the Open calls must match that enum.
FT_Face g_faces[3] = {};
cairo_font_face_t* g_cairo_faces[3] = {};

void Open(int index, const std::string& file) {
  if (FT_New_Face(g_library, file.c_str(), 0, &g_faces[index]) != 0) {
    throw std::runtime_error("cannot open the font " + file);
  }
  g_cairo_faces[index] = cairo_ft_font_face_create_for_ft_face(g_faces[index], 0);
  if (cairo_font_face_status(g_cairo_faces[index]) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot use the font " + file);
  }
}

}  // namespace

void skin_fonts_open(const std::string& label_file, const std::string& plain_file,
                     const std::string& title_file) {
  if (FT_Init_FreeType(&g_library) != 0) throw std::runtime_error("cannot start FreeType");
  Open(0, label_file);
  Open(1, plain_file);
  Open(2, title_file);
}

void skin_fonts_close() {
  for (int i = 0; i < 3; ++i) {
    // The Cairo face refers to the FreeType face, and that to the library, so they go in this
    // order. The null checks and resets allow closing twice or after an opening that failed
    // halfway.
    if (g_cairo_faces[i]) cairo_font_face_destroy(g_cairo_faces[i]);
    if (g_faces[i]) FT_Done_Face(g_faces[i]);
    g_cairo_faces[i] = nullptr;
    g_faces[i] = nullptr;
  }
  if (g_library) FT_Done_FreeType(g_library);
  g_library = nullptr;
}

void use_font(cairo_t* cr, Typeface face, double size) {
  cairo_set_font_face(cr, g_cairo_faces[static_cast<int>(face)]);
  cairo_set_font_size(cr, size);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
  // Rounds letter advances to whole pixels, which affects measured widths as well as drawing.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

double text_width(cairo_t* cr, const std::string& text) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  // The advance, unlike the inked width, counts spaces at the ends.
  return extents.x_advance;
}

double spaced_width(cairo_t* cr, const std::string& text, double letter_spacing) {
  // Four letters have three gaps. For an empty text, size() - 1 would wrap to a huge number.
  if (text.empty()) return 0;
  return text_width(cr, text) + letter_spacing * static_cast<double>(text.size() - 1);
}

void draw_text(cairo_t* cr, const std::string& text, double x, double y, Align align,
               double letter_spacing) {
  const double width = spaced_width(cr, text, letter_spacing);
  double pen = align == Align::left ? x : align == Align::centre ? x - width / 2 : x - width;
  // Whole pixels keep small letters crisp.
  pen = static_cast<double>(static_cast<long>(pen + 0.5));
  if (letter_spacing == 0) {
    cairo_move_to(cr, pen, y);
    cairo_show_text(cr, text.c_str());
    return;
  }
  // Goes byte by byte, so spaced text must consist of single-byte characters; unspaced text is
  // passed to Cairo whole.
  for (char c : text) {
    const std::string one(1, c);
    cairo_move_to(cr, pen, y);
    cairo_show_text(cr, one.c_str());
    pen += text_width(cr, one) + letter_spacing;
  }
}
