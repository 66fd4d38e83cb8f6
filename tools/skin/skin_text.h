#pragma once
// Lettering of the skin: the typefaces come from font files named by the build (never chosen by
// the system's font configuration), and Cairo draws them with fixed options, so every run gives
// the same pixels.

#include <cairo.h>

#include <string>

#include "tools/skin/skin_image.h"

enum class Typeface {
  label,    // condensed bold: panel labels, list entries
  plain,    // condensed: small secondary texts
  title,    // bold: section titles and the product name
};

enum class Align { left, centre, right };

// Opens the three font files; throws when one cannot be used.
void skin_fonts_open(const std::string& label_file, const std::string& plain_file,
                     const std::string& title_file);
void skin_fonts_close();

// Selects the typeface at the pixel size on the context.
void use_font(cairo_t* cr, Typeface face, double size);
double text_width(cairo_t* cr, const std::string& text);
// Draws the text with its baseline at y, aligned on x; letter spacing adds that many pixels
// between letters.
void draw_text(cairo_t* cr, const std::string& text, double x, double y, Align align,
               double letter_spacing = 0.0);
// The width of the text as draw_text lays it out.
double spaced_width(cairo_t* cr, const std::string& text, double letter_spacing);
