/*
 * Draws the skin's plates, display windows, knobs, scales, lamps and buttons onto a Cairo context
 * that the caller owns. Each piece is built from back to front, so shadows and bezels come first
 * and later fills cover their middles. Rounded shapes share one path builder, linear shading goes
 * through one gradient helper, and a knob's pointer and its scale take their angles from the same
 * function, which keeps them in step. Nothing is saved or restored, so the context's source and
 * line width are left as the last piece set them.
 */
#include "tools/skin/skin_draw.h"

#include <cmath>

#include "tools/skin/skin_palette.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
// One seventh of a turn is left out at the bottom of a knob's travel.
constexpr double kDeadAngle = 2 * kPi / 7;

// Leaves the gradient as the context's source, so it has to come before the fill or stroke that
// uses it. The context takes its own reference to the pattern, which is why ours can be dropped at
// once. Beyond the two end points the end colours simply continue.
void LinearGradient(cairo_t* cr, double x0, double y0, double x1, double y1, Rgb from, Rgb to) {
  cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
  cairo_pattern_add_color_stop_rgb(p, 0, from.r / 255.0, from.g / 255.0, from.b / 255.0);
  cairo_pattern_add_color_stop_rgb(p, 1, to.r / 255.0, to.g / 255.0, to.b / 255.0);
  cairo_set_source(cr, p);
  cairo_pattern_destroy(p);
}
}  // namespace

void rounded_rectangle(cairo_t* cr, double x, double y, double width, double height,
                       double radius) {
  // Half the shorter side is the largest radius at which opposite corners do not overlap: 20 by 6
  // with radius 5 gives 3.
  const double r = std::fmin(radius, std::fmin(width, height) / 2);
  // Without a new sub-path Cairo would draw a line from any current point to the first arc. It
  // also adds the straight sides between the arcs by itself.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + width - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + width - r, y + height - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + height - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

void draw_plate(cairo_t* cr, double x, double y, double width, double height, double radius,
                Rgb face) {
  // Shadow to the lower right.
  rounded_rectangle(cr, x + 1, y + 1.5, width, height, radius);
  set_colour(cr, palette::kPlateShade, 0.9);
  cairo_fill(cr);
  rounded_rectangle(cr, x, y, width, height, radius);
  set_colour(cr, face);
  cairo_fill(cr);
  // Lit edges: a light line along the top and left, a dark one along the bottom and right.
  cairo_set_line_width(cr, 1);
  // The half-pixel inset lays the one-wide line exactly over the outermost pixels when the plate
  // sits on whole coordinates, instead of smearing it across two.
  rounded_rectangle(cr, x + 0.5, y + 0.5, width - 1, height - 1, radius);
  LinearGradient(cr, x, y, x + width * 0.35, y + height, palette::kPlateLight,
                 darker(face, 0.35));
  cairo_stroke(cr);
}

void draw_display_window(cairo_t* cr, double x, double y, double width, double height,
                         double radius) {
  // The rim catches light below and right of the opening.
  rounded_rectangle(cr, x - 0.5, y - 0.5, width + 1, height + 1, radius + 0.5);
  // The rim's path runs half a pixel outside the opening, so the glass filled next does not cover
  // it.
  LinearGradient(cr, x, y, x, y + height, palette::kPlateShade, lighter(palette::kPlate, 0.18));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  rounded_rectangle(cr, x, y, width, height, radius);
  set_colour(cr, palette::kDisplay);
  cairo_fill(cr);
  // Glass shadow along the top edge.
  cairo_rectangle(cr, x + 1, y, width - 2, 1);
  set_colour(cr, palette::kDisplayEdge);
  cairo_fill(cr);
}

void knob_direction(double position, double* dx, double* dy) {
  // The angle starts at straight down and grows clockwise. Position 0 gives 2 pi / 7, about 51
  // degrees, and so (-0.78, 0.62); 0.5 gives half a turn, (0, -1), straight up; 1 gives (0.78,
  // 0.62). The vector has length one, so callers scale it by a radius.
  const double angle = kDeadAngle + position * (2 * kPi - 2 * kDeadAngle);
  *dx = -std::sin(angle);
  *dy = std::cos(angle);
}

void draw_knob(cairo_t* cr, double cx, double cy, double radius, double position,
               KnobStyle style) {
  const bool with_skirt = style != KnobStyle::small;
  // What the cap leaves of a skirted knob's radius is skirt: radius 10 gives a cap of 6.6, against
  // 8.6 on a small knob.
  const double cap = with_skirt ? radius * 0.66 : radius * 0.86;
  // Shadow.
  cairo_arc(cr, cx + 0.6, cy + 0.9, radius, 0, 2 * kPi);
  set_colour(cr, Rgb{0, 0, 0}, 0.55);
  cairo_fill(cr);
  if (with_skirt) {
    // The black skirt, lit on its upper left.
    cairo_arc(cr, cx, cy, radius, 0, 2 * kPi);
    LinearGradient(cr, cx - radius, cy - radius, cx + radius, cy + radius, palette::kKnobRim,
                   palette::kKnobBody);
    cairo_fill(cr);
    // Covers all but the outer 0.9 of the gradient disc, which stays visible as the lit rim.
    cairo_arc(cr, cx, cy, radius - 0.9, 0, 2 * kPi);
    set_colour(cr, palette::kKnobBody);
    cairo_fill(cr);
  }
  // The metal cap: a brushed top lit from the upper left, its edge darker.
  const Rgb light = style == KnobStyle::small ? palette::kModCapLight : palette::kCapLight;
  const Rgb dark = style == KnobStyle::small ? palette::kModCapDark : palette::kCapDark;
  cairo_arc(cr, cx, cy, cap, 0, 2 * kPi);
  LinearGradient(cr, cx - cap, cy - cap, cx + cap * 0.8, cy + cap, light, dark);
  cairo_fill(cr);
  cairo_arc(cr, cx, cy, cap - 0.5, 0, 2 * kPi);
  set_colour(cr, darker(dark, 0.3), 0.8);
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);
  // The pointer: a bright line from near the centre over the edge of the cap.
  double dx, dy;
  knob_direction(position, &dx, &dy);
  const double from = with_skirt ? cap * 0.15 : cap * 0.25;
  // A skirted knob's pointer crosses the skirt as far as the rim, from about 1 to 9.1 at radius
  // 10; a small knob's ends inside the cap, from 2.15 to 8.
  const double to = with_skirt ? radius - 0.9 : cap - 0.6;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, style == KnobStyle::large ? 1.7 : 1.5);
  cairo_move_to(cr, cx + dx * from, cy + dy * from);
  cairo_line_to(cr, cx + dx * to, cy + dy * to);
  set_colour(cr, with_skirt ? palette::kPointer : Rgb{24, 26, 30});
  cairo_stroke(cr);
  // Back to Cairo's default: later strokes on the same context, such as the scale ticks, do not
  // set the line cap and would get rounded ends.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

void draw_knob_scale(cairo_t* cr, double cx, double cy, double inner, double outer, Rgb colour) {
  cairo_set_line_width(cr, 1);
  set_colour(cr, colour);
  for (int i = 0; i <= 10; ++i) {
    double dx, dy;
    knob_direction(i / 10.0, &dx, &dy);
    const double end = i == 0 || i == 5 || i == 10 ? outer + 0.8 : outer;
    cairo_move_to(cr, cx + dx * inner, cy + dy * inner);
    cairo_line_to(cr, cx + dx * end, cy + dy * end);
    cairo_stroke(cr);
  }
}

void draw_lamp(cairo_t* cr, double cx, double cy, double radius, Rgb colour, bool lit) {
  // Bezel.
  cairo_arc(cr, cx, cy, radius, 0, 2 * kPi);
  // Dark to light, the reverse of a plate's edges, so the bezel looks sunken.
  LinearGradient(cr, cx - radius, cy - radius, cx + radius, cy + radius, palette::kPlateShade,
                 palette::kPlateLight);
  cairo_fill(cr);
  const double lens = radius - 0.8;
  cairo_arc(cr, cx, cy, lens, 0, 2 * kPi);
  // Both branches only choose the source; the lens path stays current until the single fill at the
  // end.
  if (lit) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - lens * 0.3, cy - lens * 0.3, 0, cx, cy,
                                                     lens);
    const Rgb hot = lighter(colour, 0.65);
    cairo_pattern_add_color_stop_rgb(p, 0, hot.r / 255.0, hot.g / 255.0, hot.b / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, colour.r / 255.0, colour.g / 255.0,
                                     colour.b / 255.0);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
  } else {
    const Rgb off = mix(palette::kLedOff, colour, 0.18);
    LinearGradient(cr, cx - lens, cy - lens, cx + lens, cy + lens, lighter(off, 0.15),
                   darker(off, 0.3));
  }
  cairo_fill(cr);
}

void draw_button(cairo_t* cr, double x, double y, double width, double height, double radius,
                 bool pressed) {
  rounded_rectangle(cr, x, y, width, height, radius);
  set_colour(cr, palette::kPlateShade);
  cairo_fill(cr);
  rounded_rectangle(cr, x + 0.5, y + 0.5, width - 1, height - 1, radius);
  // A pressed face begins at the tone a raised one ends in and darkens by a fifth: (48, 52, 58)
  // down to (38, 42, 46).
  const Rgb top = pressed ? palette::kButtonDark : palette::kButtonLight;
  const Rgb bottom = pressed ? darker(palette::kButtonDark, 0.2) : palette::kButtonDark;
  LinearGradient(cr, x, y, x, y + height, top, bottom);
  cairo_fill(cr);
  // A highlight along the top edge of a raised button.
  if (!pressed) {
    cairo_move_to(cr, x + radius, y + 1.5);
    cairo_line_to(cr, x + width - radius, y + 1.5);
    set_colour(cr, lighter(palette::kButtonLight, 0.3), 0.7);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
}
