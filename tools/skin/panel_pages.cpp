/*
 * Paints the fixed artwork of the panel: the top strip and the two pages. draw_backgrounds_sheet
 * paints each in an image of its own, in coordinates local to that image, and copies it to the
 * place its sprite record gives. A page is built from back to front, from the face and the plates
 * to the scales, labels and pictures. Plates and labels come from tables placed by hand, while the
 * knob scales follow the control layout. A last pass over the sheet removes the key colour, so
 * anything added must be drawn before it.
 */
#include "tools/skin/panel_pages.h"

#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "tools/skin/panel_geometry.h"
#include "tools/skin/pixel_font.h"
#include "tools/skin/skin_draw.h"
#include "tools/skin/skin_palette.h"
#include "tools/skin/skin_text.h"
#include "ui/sprites/lyrant_sprite_table.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTitleSize = 8;
// Pages are painted and copied at this height; only their width comes from the sprite record.
constexpr int kPageHeight = 500;

// A fixed sequence of numbers for the surfaces' grain: the same every run.
class Grain {
 public:
  explicit Grain(uint32_t seed) : state_(seed) {}
  double Next() {
    // Unsigned arithmetic wraps at 32 bits, which is the generator's modulus. The low bits of such
    // a sequence repeat quickly, so the top 24 are kept and divided by 2^24, giving a value from 0
    // up to but not including 1. From a state of 0 the first result is 3960563 / 16777216, about
    // 0.236.
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) / 16777216.0;
  }

 private:
  uint32_t state_;
};

// A section of a page: its plate, and its title (amber, from title_x at the baseline title_y)
// over an engraved rule.
struct Section {
  // Null leaves a bare plate with neither title nor rule.
  const char* title;
  int x, y, width, height;
  int title_x, title_y;
  int letter_spacing = 1;  // 0 where the title row is short
};

struct Label {
  const char* text;
  double x, y;  // baseline (the left end of a vertical label's baseline)
  Align align;
  double size = 7;
  bool vertical = false;  // read from the bottom up
};

// The face between the plates: dark graphite with a faint grain.
void DrawFace(cairo_t* cr, int width, int height, uint32_t seed) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, height);
  const Rgb top = lighter(palette::kFace, 0.05), bottom = darker(palette::kFace, 0.12);
  cairo_pattern_add_color_stop_rgb(p, 0, top.r / 255.0, top.g / 255.0, top.b / 255.0);
  cairo_pattern_add_color_stop_rgb(p, 1, bottom.r / 255.0, bottom.g / 255.0, bottom.b / 255.0);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  // Setting the source took a reference of its own, so ours can be dropped here.
  cairo_pattern_destroy(p);
  Grain grain(seed);
  cairo_set_line_width(cr, 1);
  // Only every second row gets a line. The half-pixel offset centres a one-pixel line on its row;
  // on a whole coordinate it would smear over two rows.
  for (int y = 0; y < height; y += 2) {
    const double shade = grain.Next();
    cairo_move_to(cr, 0, y + 0.5);
    cairo_line_to(cr, width, y + 0.5);
    set_colour(cr, shade < 0.5 ? Rgb{0, 0, 0} : Rgb{255, 255, 255}, 0.018);
    cairo_stroke(cr);
  }
}

void DrawSection(cairo_t* cr, const Section& s) {
  draw_plate(cr, s.x, s.y, s.width, s.height, 4, palette::kPlate);
  if (!s.title) return;
  use_font(cr, Typeface::title, kTitleSize);
  set_colour(cr, palette::kTitle);
  draw_text(cr, s.title, s.title_x, s.title_y, Align::left, s.letter_spacing);
  // An engraved rule below the title row.
  const double rule = s.title_y + 4.5;
  // With title_y 61 the rule is at 65.5 and fills pixel row 65, and the light line fills row 66. A
  // dark row with a lit one under it reads as a groove.
  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, s.x + 5, rule);
  cairo_line_to(cr, s.x + s.width - 5, rule);
  set_colour(cr, palette::kPlateShade, 0.8);
  cairo_stroke(cr);
  cairo_move_to(cr, s.x + 5, rule + 1);
  cairo_line_to(cr, s.x + s.width - 5, rule + 1);
  set_colour(cr, palette::kPlateLight, 0.35);
  cairo_stroke(cr);
}

void DrawLabels(cairo_t* cr, const std::vector<Label>& labels, Rgb colour) {
  set_colour(cr, colour);
  for (const Label& label : labels) {
    use_font(cr, Typeface::label, label.size);
    if (!label.vertical) {
      draw_text(cr, label.text, label.x, label.y, label.align);
      continue;
    }
    // The label's anchor becomes the origin and a quarter turn makes the text run upward, so the
    // alignment now works along the height of the page. Restoring undoes the turn before the next
    // label.
    cairo_save(cr);
    cairo_translate(cr, label.x, label.y);
    cairo_rotate(cr, -kPi / 2);
    draw_text(cr, label.text, 0, 0, label.align);
    cairo_restore(cr);
  }
}

// A thin line joining controls that belong together (a knob and its modulation).
void DrawLink(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  set_colour(cr, palette::kGroove);
  cairo_stroke(cr);
}

// The scales around the page's knobs.
void DrawControlSurroundings(cairo_t* cr, LyrantPane page, int top) {
  std::set<std::pair<int, int>> drawn;  // knobs of sub-pages share their places
  for (const LyrantControlPlacement& control : kLyrantControls) {
    if (lyrant_page_of(control.pane) != page) continue;
    const Box box = control_box(control);
    // A place is known by the top left corner of its box. Drawing the same scale twice would
    // thicken its soft edges.
    if (!drawn.insert({box.x, box.y}).second) continue;
    // The box is in panel coordinates but the page is painted from its own row 0, so the page's
    // top is taken off: a centre at 165 with a top of 50 lands at 115. The x needs no such shift.
    const double cx = box.CentreX(), cy = box.CentreY() - top;
    if (control.kind == LyrantControlKind::knob) {
      // The marks stand just clear of the sprite: a knob 28 wide has a radius of 14 and marks from
      // 15.5 to 17.
      const double radius = box.width / 2.0;
      draw_knob_scale(cr, cx, cy, radius + 1.5, radius + 3, palette::kScale);
    }
  }
}

// A display window around a font-drawn value, with the text of its unit.
void DrawValueWindow(cairo_t* cr, Image& page, int x, int y, int width, const char* separator,
                     int separator_x, const char* unit, int unit_x) {
  // The window is four pixels taller than the glyphs, which leaves two above and two below the
  // text drawn at y + 2.
  draw_display_window(cr, x, y, width, kLyrantFontGlyphHeight + 4, 1.5);
  // The pixel text goes into the image without passing through cairo, so pending cairo drawing has
  // to reach the pixels first.
  page.Flush();
  if (separator) draw_pixel_text(page, separator, separator_x, y + 2, palette::kDisplayInk);
  if (unit) draw_pixel_text(page, unit, unit_x, y + 2, palette::kDisplayInkDim);
  // Tells cairo that the pixels changed outside its own calls, so that later drawing does not work
  // from a stale copy.
  cairo_surface_mark_dirty(page.Surface());
}

// --- The top strip ---------------------------------------------------------------------------

void DrawStrip(Image& strip) {
  cairo_t* cr = strip.Draw();
  const int width = strip.Width(), height = strip.Height();
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, height);
  const Rgb top = palette::kStripLight, bottom = palette::kStripDark;
  cairo_pattern_add_color_stop_rgb(p, 0, top.r / 255.0, top.g / 255.0, top.b / 255.0);
  cairo_pattern_add_color_stop_rgb(p, 1, bottom.r / 255.0, bottom.g / 255.0, bottom.b / 255.0);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
  // Brushed metal: fine horizontal streaks.
  Grain grain(7);
  cairo_set_line_width(cr, 1);
  // The first and last rows are left to the highlight and the dark edge painted below.
  for (int y = 1; y < height - 1; ++y) {
    double x = 0;
    while (x < width) {
      // Streaks are 20 to 140 pixels long and each begins where the last ended, so a row has no
      // gaps. The final one may run past the right edge, where the image cuts it off.
      const double length = 20 + grain.Next() * 120;
      cairo_move_to(cr, x, y + 0.5);
      cairo_line_to(cr, x + length, y + 0.5);
      set_colour(cr, grain.Next() < 0.5 ? Rgb{0, 0, 0} : Rgb{255, 255, 255},
                 0.02 + grain.Next() * 0.03);
      cairo_stroke(cr);
      x += length;
    }
  }
  cairo_rectangle(cr, 0, 0, width, 1);
  set_colour(cr, lighter(palette::kStripLight, 0.25));
  cairo_fill(cr);
  cairo_rectangle(cr, 0, height - 1, width, 1);
  set_colour(cr, Rgb{12, 13, 15});
  cairo_fill(cr);

  // The name plate.
  use_font(cr, Typeface::title, 19);
  // The shadow goes first, one pixel right and down, so that the bright letters cover most of it.
  set_colour(cr, Rgb{0, 0, 0}, 0.5);
  draw_text(cr, "LYRANT", 17, 31, Align::left, 3);
  set_colour(cr, Rgb{226, 228, 232});
  draw_text(cr, "LYRANT", 16, 30, Align::left, 3);
  cairo_t* measure = strip.Draw();
  use_font(measure, Typeface::title, 19);
  // The measurement repeats the size, the spacing and the start at 16 used to draw the name, so
  // these must change together. A measured width of 110 would end the name at 126 and start the
  // next text at 134.
  const double name_end = 16 + spaced_width(measure, "LYRANT", 3);
  cairo_destroy(measure);
  use_font(cr, Typeface::title, 12);
  set_colour(cr, palette::kTitle);
  draw_text(cr, "ZR-3", name_end + 8, 30, Align::left, 1);
  use_font(cr, Typeface::label, 6.5);
  set_colour(cr, palette::kLabelDim);
  draw_text(cr, "PHYSICAL MODELLING STRING INSTRUMENT", 17, 41, Align::left, 0.8);

  // The plates of the strip's controls.
  draw_plate(cr, 240, 5, 134, 39, 4, palette::kPlate);
  draw_plate(cr, 393, 3, 118, 43, 4, palette::kPlate);
  draw_plate(cr, 570, 3, 160, 43, 4, palette::kPlate);
  DrawLabels(cr,
             {{"MIDI", 258, 17, Align::centre},
              {"CHANNEL", 296.5, 18, Align::centre},
              {"VOICES", 343.5, 18, Align::centre},
              {"PANEL", 432, 40, Align::centre},
              {"COMPARE", 489.5, 40, Align::centre},
              {"VOLUME", 594, 40, Align::centre},
              {"L", 620, 16.5, Align::right},
              {"R", 620, 36.5, Align::right}},
             palette::kLabel);
  // The volume knob's scale and the meters' windows and dB marks.
  draw_knob_scale(cr, 594, 20, 11.5, 13, palette::kScale);
  // Each window holds 16 segments four pixels apart plus one pixel at the left, 65 in all. The
  // windows cover rows 9 to 16 and 29 to 36, which leaves the rows between them for the ticks.
  for (int row : {10, 30}) {
    cairo_rectangle(cr, 624, row - 1, 65, 8);
    set_colour(cr, palette::kDisplay);
    cairo_fill(cr);
  }
  // A tick between the meters under every fourth segment, longer where amber and red begin.
  cairo_set_line_width(cr, 1);
  for (int segment = 0; segment < 16; ++segment) {
    const bool long_tick = segment == 11 || segment == 14;
    // Segments 0, 4, 8 and 12 get short ticks, 11 and 14 long ones.
    if (segment % 4 != 0 && !long_tick) continue;
    // The half pixel keeps the tick on a single column: segment 11 gives 670.5, the middle of
    // pixel column 670.
    const double x = 625 + segment * 4 + 1.5;
    cairo_move_to(cr, x, 19);
    cairo_line_to(cr, x, long_tick ? 26 : 23);
    set_colour(cr, long_tick ? palette::kTitle : palette::kLabelDim);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
}

// --- Page A: performance and effects -----------------------------------------------------------

const std::vector<Section> kPageASections = {
    {"CLOCK", 66, 44, 82, 104, 88, 61},
    {"EFFECTS", 150, 44, 398, 104, 158, 61},
    {"RECORDER", 562, 44, 136, 104, 570, 61},
    {"VIBRATO", 78, 208, 124, 112, 116, 227},
    {"KEYBOARD", 234, 202, 138, 118, 276, 218},
    {"ARPEGGIATOR", 404, 202, 132, 124, 433, 218, 0},
    {"PORTAMENTO", 562, 230, 126, 68, 588, 246},
};

// These positions are written by hand and not derived from kLyrantControls. A control moved in the
// layout leaves its label, plate and window behind, while its knob scale follows.
const std::vector<Label> kPageALabels = {
    // Clock.
    {"TEMPO", 107, 80, Align::centre},
    {"SOURCE", 104.5, 123, Align::centre},
    // Effects.
    {"ORDER", 175, 80, Align::centre},
    {"CHORUS", 242.5, 80, Align::centre},
    {"SYNC", 295.5, 80, Align::centre},
    {"DELAY", 357, 80, Align::centre},
    {"SYNC", 409.5, 80, Align::centre},
    {"REVERB", 491, 80, Align::centre},
    {"LOCK", 324, 62, Align::left},
    {"ON", 383, 62, Align::left},
    {"MIX", 229, 139, Align::centre},
    {"DEPTH", 264, 139, Align::centre},
    {"SPEED", 299, 139, Align::centre},
    {"MIX", 343, 139, Align::centre},
    {"FEEDBK", 378, 139, Align::centre},
    {"TIME", 413, 139, Align::centre},
    {"MIX", 456, 139, Align::centre},
    {"DECAY", 491, 139, Align::centre},
    {"COLOR", 526, 139, Align::centre},
    // Recorder.
    {"FILE", 576, 80, Align::left},
    {"RECORD", 611, 114, Align::left},
    {"STOP", 611, 126, Align::left},
    // Vibrato.
    {"SPEED", 97, 270, Align::centre},
    {"FADE IN", 139, 270, Align::centre},
    {"AMOUNT", 181, 270, Align::centre},
    {"ERROR", 97, 308, Align::centre},
    {"DELAY", 139, 308, Align::centre},
    {"WHEEL", 181, 308, Align::centre},
    // Keyboard.
    {"TUNING", 266, 236, Align::centre},
    {"OCTAVE", 309, 236, Align::centre},
    {"SEMI", 351, 236, Align::centre},
    {"UNISON", 254, 264, Align::centre},
    {"MODE", 299.5, 264, Align::centre},
    {"PRIORITY", 348.5, 264, Align::centre},
    {"DETUNE", 251, 313, Align::centre},
    {"U.DELAY", 286, 313, Align::centre},
    {"STRETCH", 321, 313, Align::centre},
    {"ERROR", 356, 313, Align::centre},
    // Arpeggiator.
    {"LENGTH", 412, 234, Align::left},
    {"SYNC", 430.5, 264, Align::centre},
    {"OCT", 468, 264, Align::centre},
    {"SPAN", 507.5, 264, Align::centre},
    {"RATE", 427, 320, Align::centre},
    {"ORDER", 469, 292, Align::centre},
    {"LATCH", 511, 292, Align::centre},
    // Portamento.
    {"TIME", 581, 291, Align::centre},
    {"MODE", 622, 264, Align::centre},
    {"LEGATO", 665, 264, Align::centre},
};

// The lower half of page A: the instrument's strings over a spruce soundboard, under a name
// plate.
void DrawSoundboard(cairo_t* cr, double x, double y, double width, double height) {
  // Shadow, then the wood.
  rounded_rectangle(cr, x + 1.5, y + 2, width, height, 6);
  set_colour(cr, Rgb{0, 0, 0}, 0.6);
  cairo_fill(cr);
  rounded_rectangle(cr, x, y, width, height, 6);
  cairo_pattern_t* wood = cairo_pattern_create_linear(x, y, x, y + height);
  cairo_pattern_add_color_stop_rgb(wood, 0, 0.62, 0.45, 0.27);
  cairo_pattern_add_color_stop_rgb(wood, 1, 0.43, 0.29, 0.16);
  cairo_set_source(cr, wood);
  // Filling with preserve keeps the outline as the current path, which the clip below then uses.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(wood);
  // The state is saved before clipping so that the matching restore can lift the clip. Until then
  // nothing drawn can spill over the board's rounded corners.
  cairo_save(cr);
  cairo_clip(cr);
  // The grain: long, slightly wavy lines along the board.
  Grain grain(11);
  // The step is 1.3 to 3.5 pixels, so a board 146 high gets between 42 and 112 lines. Every line
  // takes its numbers from the one sequence, so adding or removing a draw changes all the grain
  // after it.
  for (double line = y + 1; line < y + height; line += 1.3 + grain.Next() * 2.2) {
    const double alpha = 0.05 + grain.Next() * 0.12;
    const double wave = grain.Next() * 2;
    cairo_move_to(cr, x, line);
    for (double t = x; t <= x + width; t += 40) {
      // The sine has a period of about 565 pixels and moves the line by less than two. Adding the
      // line's own position to the angle gives neighbours different phases, so they do not run
      // parallel.
      cairo_line_to(cr, t, line + wave * std::sin((t - x) / 90 + line));
    }
    set_colour(cr, grain.Next() < 0.7 ? Rgb{70, 40, 18} : Rgb{230, 190, 130}, alpha);
    cairo_set_line_width(cr, 0.6 + grain.Next() * 0.8);
    cairo_stroke(cr);
  }
  // Varnish: a soft light from the upper left.
  cairo_pattern_t* sheen = cairo_pattern_create_radial(x + width * 0.25, y, 10, x + width * 0.25,
                                                       y, width * 0.7);
  // Both stops have the same colour and only the opacity falls, to nothing at the outer radius.
  // Beyond it the last stop goes on, so the light has no visible edge.
  cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 0.95, 0.85, 0.22);
  cairo_pattern_add_color_stop_rgba(sheen, 1, 1, 0.95, 0.85, 0);
  cairo_set_source(cr, sheen);
  // Paint covers the whole clip; without the clip it would also tint the page around the board.
  cairo_paint(cr);
  cairo_pattern_destroy(sheen);
  // The sound hole with its rosette.
  const double hole_x = x + width * 0.62, hole_y = y + height / 2, hole_r = height * 0.26;
  for (int ring = 0; ring < 3; ++ring) {
    // For a board 146 high the hole's radius is 37.96 and the rings lie at about 42, 44.5 and 47,
    // the middle one pale and heavier.
    cairo_arc(cr, hole_x, hole_y, hole_r + 4 + ring * 2.5, 0, 2 * kPi);
    set_colour(cr, ring == 1 ? Rgb{236, 214, 170} : Rgb{60, 34, 16}, 0.8);
    cairo_set_line_width(cr, ring == 1 ? 1.6 : 1);
    cairo_stroke(cr);
  }
  cairo_arc(cr, hole_x, hole_y, hole_r, 0, 2 * kPi);
  // The inner circle sits up and to the left of the centre. It stays within the outer circle, so
  // the gradient covers the whole hole.
  cairo_pattern_t* hole = cairo_pattern_create_radial(hole_x - hole_r * 0.3, hole_y - hole_r * 0.3,
                                                      2, hole_x, hole_y, hole_r);
  cairo_pattern_add_color_stop_rgb(hole, 0, 0.10, 0.07, 0.05);
  cairo_pattern_add_color_stop_rgb(hole, 1, 0.02, 0.01, 0.01);
  cairo_set_source(cr, hole);
  cairo_fill(cr);
  cairo_pattern_destroy(hole);
  // The bridge near the right end, the nut at the left.
  const double bridge_x = x + width - 60;
  // This first shape is the bridge's shadow, 1.5 right of the bridge and 2 below it, the same
  // offset as the board's own shadow.
  rounded_rectangle(cr, bridge_x, y + 12, 9, height - 24, 2);
  set_colour(cr, Rgb{0, 0, 0}, 0.45);
  cairo_fill(cr);
  rounded_rectangle(cr, bridge_x - 1.5, y + 10, 9, height - 24, 2);
  // Only x varies, so the colour runs across the bridge, and the two ends match its edges, 9
  // apart.
  cairo_pattern_t* ebony = cairo_pattern_create_linear(bridge_x - 1.5, 0, bridge_x + 7.5, 0);
  cairo_pattern_add_color_stop_rgb(ebony, 0, 0.30, 0.24, 0.20);
  cairo_pattern_add_color_stop_rgb(ebony, 1, 0.08, 0.06, 0.05);
  cairo_set_source(cr, ebony);
  cairo_fill(cr);
  cairo_pattern_destroy(ebony);
  const double nut_x = x + 26;
  rounded_rectangle(cr, nut_x, y + 10, 6, height - 20, 1.5);
  set_colour(cr, Rgb{232, 226, 208});
  cairo_fill(cr);
  // Six strings, thicker toward the bottom, each with its shadow.
  for (int string = 0; string < 6; ++string) {
    // Six strings have five gaps: with y at 338 and a height of 146 they lie 21.2 apart, from 358
    // to 464.
    const double sy = y + 20 + string * (height - 40) / 5.0;
    const double thickness = 0.9 + string * 0.28;
    cairo_set_line_width(cr, thickness);
    // Strings run from the middle of the nut to about the middle of the bridge and are drawn after
    // both, so they lie on top.
    cairo_move_to(cr, nut_x + 3, sy + 2.2);
    cairo_line_to(cr, bridge_x + 4, sy + 2.2);
    set_colour(cr, Rgb{0, 0, 0}, 0.35);
    cairo_stroke(cr);
    // The gradient spans exactly one string's thickness at that string's height, so each string
    // needs a pattern of its own.
    cairo_pattern_t* metal = cairo_pattern_create_linear(0, sy - thickness / 2, 0,
                                                         sy + thickness / 2);
    // Strings 3 to 5 shade to a bronze tone, the thinner three to grey.
    const bool wound = string >= 3;
    cairo_pattern_add_color_stop_rgb(metal, 0, 0.96, 0.95, 0.92);
    cairo_pattern_add_color_stop_rgb(metal, 1, wound ? 0.55 : 0.62, wound ? 0.46 : 0.62,
                                     wound ? 0.34 : 0.64);
    cairo_set_source(cr, metal);
    cairo_move_to(cr, nut_x + 3, sy);
    cairo_line_to(cr, bridge_x + 4, sy);
    cairo_stroke(cr);
    cairo_pattern_destroy(metal);
    // The pins behind the bridge.
    cairo_arc(cr, bridge_x + 20, sy, 2.6, 0, 2 * kPi);
    set_colour(cr, Rgb{30, 22, 16});
    cairo_fill(cr);
    // A smaller pale dot, half a pixel up and left, gives the dark pin a highlight.
    cairo_arc(cr, bridge_x + 19.5, sy - 0.5, 1.2, 0, 2 * kPi);
    set_colour(cr, Rgb{226, 216, 190});
    cairo_fill(cr);
  }
  cairo_restore(cr);
  // The frame around the board.
  rounded_rectangle(cr, x + 0.5, y + 0.5, width - 1, height - 1, 6);
  set_colour(cr, Rgb{40, 24, 12});
  // The restore brought back the line width from before the save along with the clip, so it is set
  // again. The outline is inset by half a pixel, which keeps the whole stroke on the board.
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// The page's letter on an amber badge and what the page holds, engraved in its top left corner.
void DrawHeading(cairo_t* cr, double x, double baseline, const char* letter, const char* text) {
  // The badge is 13 square and reaches from 10 above the baseline to 3 below it. The letter is
  // centred at 6.5, half its width, and the text starts 6 pixels after its right edge.
  rounded_rectangle(cr, x, baseline - 10, 13, 13, 2.5);
  set_colour(cr, palette::kTitle);
  cairo_fill(cr);
  use_font(cr, Typeface::title, 10);
  set_colour(cr, palette::kFace);
  draw_text(cr, letter, x + 6.5, baseline, Align::centre);
  use_font(cr, Typeface::title, 9);
  set_colour(cr, Rgb{0, 0, 0}, 0.6);
  draw_text(cr, text, x + 19, baseline + 1, Align::left, 1);
  set_colour(cr, palette::kLabelDim);
  draw_text(cr, text, x + 19, baseline, Align::left, 1);
}

// Later calls paint over earlier ones, so the plates must come before the scales, labels and
// windows that lie on them.
void DrawPageA(Image& page) {
  cairo_t* cr = page.Draw();
  DrawFace(cr, page.Width(), page.Height(), 3);
  DrawHeading(cr, 66, 28, "A", "PLAYING & EFFECTS");
  for (const Section& section : kPageASections) DrawSection(cr, section);
  DrawControlSurroundings(cr, LyrantPane::page_a, kLyrantPageTop);
  // Sub-sections of the effects: one engraved divider between each.
  for (double x : {212.5, 326.5, 439.5}) DrawLink(cr, x, 72, x, 142);
  DrawLabels(cr, kPageALabels, palette::kLabel);
  // Windows behind the tempo, the tuning and the recorder's file name.
  DrawValueWindow(cr, page, 86, 84, 56, ".", 108, "BPM", 121);
  DrawValueWindow(cr, page, 239, 238, 55, ".", 262, "Hz", 280);
  // With a null separator and a null unit only the empty window is painted.
  DrawValueWindow(cr, page, 572, 84, 120, nullptr, 0, nullptr, 0);
  // The arpeggiator's beats: a mark under the first step of each.
  for (int beat = 0; beat < 4; ++beat) {
    // Marks are 28 apart and 27 wide, which leaves a one-pixel gap between beats: 414 to 440, then
    // 442 to 468, and so on to 524. Light and dark ones alternate.
    cairo_rectangle(cr, 414 + beat * 28, 251, 27, 1);
    set_colour(cr, beat % 2 == 0 ? palette::kLabelDim : palette::kGroove);
    cairo_fill(cr);
  }
  // The board ends at row 484 and its shadow at 486, within the page's 500 rows, and the lowest
  // plate above it ends at 326.
  DrawSoundboard(cr, 40, 338, 659, 146);
  cairo_destroy(cr);
}

// --- Page B: the string, the filter and the body -----------------------------------------------

const std::vector<Section> kPageBSections = {
    {"POSITIONS", 46, 42, 134, 124, 89, 64},
    {"EXCITER", 44, 190, 140, 138, 86, 208},
    {"PICKUP", 86, 374, 72, 60, 92, 390},
    {"DAMPER", 232, 36, 116, 126, 269, 52, 0},
    {"STRING", 232, 216, 116, 100, 271, 233},
    {"FINGERING", 232, 374, 116, 104, 258, 390},
    {"ENVELOPE", 388, 74, 138, 98, 430, 89},
    {"FILTER", 404, 200, 122, 124, 438, 216},
    {"LFO", 404, 360, 100, 94, 444, 376},
    {"EQ", 578, 26, 118, 158, 626, 41},
    {"BODY", 574, 200, 124, 126, 626, 216},
    {"DISTORTION", 584, 360, 114, 94, 608, 377},
};

// Values fill a Label in order, so a row that sets the upright flag has to spell out its size too,
// as the KBD label of the damper does.
const std::vector<Label> kPageBLabels = {
    // Positions.
    {"EXCITER", 75, 120, Align::centre},
    {"DAMPER", 142, 120, Align::centre},
    {"ABS", 96, 94, Align::left},
    {"ABS", 163, 94, Align::left},
    {"KBD", 109.5, 136, Align::centre, 6.5},
    {"VEL", 109.5, 159, Align::centre, 6.5},
    // Exciter.
    {"TYPE", 78, 233, Align::right},
    {"KBD", 163.5, 282, Align::centre, 6.5},
    {"VEL", 163.5, 306, Align::centre, 6.5},
    {"DAMPING", 102, 315, Align::right},
    // Pickup.
    {"POSITION", 112, 430, Align::centre},
    // Damper.
    {"MASS", 252, 89, Align::centre},
    {"STIFF", 287, 89, Align::centre},
    {"SPEED", 322, 89, Align::centre},
    {"KBD", 239, 106.5, Align::centre, 6.5, true},
    {"DAMPING", 286, 152, Align::centre},
    {"GATE", 321, 152, Align::centre},
    // String.
    {"DAMPING", 254, 269, Align::centre},
    {"DECAY", 288, 269, Align::centre},
    {"INHARM", 320, 269, Align::centre},
    {"KBD", 319.5, 278, Align::centre, 6.5},
    {"RATIO", 319.5, 302, Align::centre, 6.5},
    // Finger and fret.
    {"STIFF", 251, 436, Align::centre},
    {"FORCE", 281, 436, Align::centre},
    {"FRET", 319, 436, Align::centre},
    {"KBD", 326, 450, Align::left, 6.5},
    {"VEL", 326, 458, Align::left, 6.5},
    // Envelope.
    {"A", 407, 134, Align::centre, 8},
    {"D", 439, 134, Align::centre, 8},
    {"S", 472, 134, Align::centre, 8},
    {"R", 504, 134, Align::centre, 8},
    {"ATK MOD", 418, 154, Align::left},
    {"AMP MOD", 482, 154, Align::left},
    // Filter.
    {"CUTOFF", 423, 281, Align::centre},
    {"RES", 458, 281, Align::centre},
    {"KBD", 502, 297, Align::left, 6.5},
    {"LFO", 502, 305, Align::left, 6.5},
    {"ENV", 502, 313, Align::left, 6.5},
    // LFO.
    {"WAVE", 432, 394, Align::centre},
    {"SYNC", 477.5, 394, Align::centre},
    {"FADE", 418, 448, Align::centre},
    {"RATE", 453, 448, Align::centre},
    {"DELAY", 488, 448, Align::centre},
    // Equalizer.
    {"LOW", 601, 55, Align::centre},
    {"MID", 636, 55, Align::centre},
    {"HIGH", 671, 55, Align::centre},
    {"GAIN", 601, 92, Align::centre, 6.5},
    {"GAIN", 636, 92, Align::centre, 6.5},
    {"GAIN", 671, 92, Align::centre, 6.5},
    {"FREQ", 601, 132, Align::centre, 6.5},
    {"FREQ", 636, 132, Align::centre, 6.5},
    {"FREQ", 671, 132, Align::centre, 6.5},
    {"Q", 637, 164, Align::centre},
    {"LEVEL", 671, 176, Align::centre},
    // Soundboard and body.
    {"TYPE", 621.5, 230, Align::centre},
    {"SIZE", 673.5, 230, Align::centre},
    {"DECAY", 593, 280, Align::centre, 6.5},
    {"LO CUT", 624, 280, Align::centre, 6.5},
    {"DAMP", 655, 280, Align::centre, 6.5},
    {"LEVEL", 685, 280, Align::centre, 6.5},
    {"MIX", 624, 308, Align::right},
    {"SIGNAL", 681, 309, Align::left},
    // Distortion.
    {"TYPE", 603, 405, Align::right},
    {"DRIVE", 602, 449, Align::centre},
    {"TONE", 637, 449, Align::centre},
    {"LEVEL", 672, 449, Align::centre},
};

// Text cut into the face: dark letters, lit along their lower edge.
void DrawEngraved(cairo_t* cr, const char* text, double x, double baseline, Align align,
                  Typeface face, double size, int letter_spacing) {
  use_font(cr, face, size);
  // The light copy is drawn first and one pixel lower, so the dark letters leave only its lower
  // edge in view.
  set_colour(cr, lighter(palette::kFace, 0.14));
  draw_text(cr, text, x, baseline + 1, align, letter_spacing);
  set_colour(cr, darker(palette::kFace, 0.5));
  draw_text(cr, text, x, baseline, align, letter_spacing);
}

// The string as the model sees it, drawn below the pickup: the nut, the finger on its fret, the
// damper, the exciter and the pickup along it, and the bridge.
void DrawStringDiagram(cairo_t* cr, double left, double right, double y) {
  use_font(cr, Typeface::label, 7);
  set_colour(cr, palette::kLabelDim);
  draw_text(cr, "THE STRING", left, y - 23, Align::left, 1);
  cairo_set_line_width(cr, 1);
  set_colour(cr, palette::kScale);
  cairo_move_to(cr, left, y + 0.5);
  cairo_line_to(cr, right, y + 0.5);
  cairo_stroke(cr);
  // The nut and the bridge.
  cairo_rectangle(cr, left - 2, y - 4, 2, 9);
  // The nut's rectangle is still in the path, so the one fill below paints it together with the
  // bridge's triangle.
  cairo_move_to(cr, right, y - 4);
  cairo_line_to(cr, right + 5, y + 5);
  cairo_line_to(cr, right - 5, y + 5);
  cairo_close_path(cr);
  cairo_fill(cr);
  const double span = right - left;
  // Each mark's place is a fraction of the string from the nut. These are fixed illustrations and
  // do not follow any control. Neighbours alternate above and below the string, because the last
  // two are only some 33 pixels apart on a span of 186 and their names would run together.
  const struct {
    const char* text;
    double at;
    bool above;
  } marks[] = {{"FINGER", 0.16, true},
               {"DAMPER", 0.5, false},
               {"EXCITER", 0.7, true},
               {"PICKUP", 0.88, false}};
  use_font(cr, Typeface::label, 6.5);
  for (const auto& mark : marks) {
    // Rounding down and adding a half puts the pointer's tip in the middle of a pixel column: with
    // left 30 and span 186, the finger's 59.76 becomes 59.5.
    const double x = std::floor(left + span * mark.at) + 0.5;
    set_colour(cr, palette::kTitle);
    // The string fills the row from y to y + 1, so tips at y - 5 and y + 6 both stand 5 pixels
    // away from it.
    cairo_move_to(cr, x, mark.above ? y - 5 : y + 6);
    cairo_line_to(cr, x - 2.5, mark.above ? y - 9 : y + 10);
    cairo_line_to(cr, x + 2.5, mark.above ? y - 9 : y + 10);
    cairo_close_path(cr);
    cairo_fill(cr);
    set_colour(cr, palette::kLabelDim);
    // Text rises from its baseline, so a name below the string needs 7 pixels under its pointer,
    // where one above needs only 2.
    draw_text(cr, mark.text, x, mark.above ? y - 11 : y + 17, Align::centre);
  }
}

void DrawPageB(Image& page) {
  cairo_t* cr = page.Draw();
  // A seed other than page A's gives this face a different grain.
  DrawFace(cr, page.Width(), page.Height(), 5);
  DrawHeading(cr, 46, 24, "B", "STRING & TONE");
  for (const Section& section : kPageBSections) DrawSection(cr, section);
  DrawControlSurroundings(cr, LyrantPane::page_b, kLyrantPageTop);
  DrawLabels(cr, kPageBLabels, palette::kLabel);
  // The diagram uses the free space under the pickup's plate, which ends at row 434, and its
  // bridge reaches x 221, short of the fingering plate at 232.
  DrawStringDiagram(cr, 30, 216, 470);
  DrawEngraved(cr, "LYRANT ZR-3", 696, 488, Align::right, Typeface::title, 12, 3);
  cairo_destroy(cr);
}

}  // namespace

// The caller owns the returned sheet. Its size and the places of its parts come from the sprite
// tables, so the artwork and the code that cuts sprites from the sheet must use the same tables.
std::unique_ptr<Image> draw_backgrounds_sheet() {
  auto sheet = std::make_unique<Image>(kLyrantSheetWidths[1], kLyrantSheetHeights[1]);
  // The rows between the strip and the pages belong to no sprite; they match the pages' edge.
  sheet->Fill(palette::kPageEdge);
  const LyrantSpriteRecord& strip_record = kLyrantSpriteTable[lyrant_sprite::kPanelStrip];
  // A separate image lets the strip be drawn from row 0 and cuts off anything that runs past its
  // edges, such as the streaks, before it can reach neighbouring sprites.
  Image strip(strip_record.width, strip_record.height);
  DrawStrip(strip);
  sheet->Copy(strip, 0, 0, strip_record.x, strip_record.y, strip.Width(), strip.Height());
  // Each page's sprite is paired with the function that paints it, so both go through the same
  // steps below.
  const struct {
    int sprite;
    void (*draw)(Image&);
  } pages[] = {{lyrant_sprite::kPageA, DrawPageA}, {lyrant_sprite::kPageB, DrawPageB}};
  for (const auto& entry : pages) {
    const LyrantSpriteRecord& record = kLyrantSpriteTable[entry.sprite];
    Image page(record.width, kPageHeight);
    entry.draw(page);
    sheet->Copy(page, 0, 0, record.x, record.y, page.Width(), page.Height());
  }
  // No pixel of a background may read as the key colour.
  for (int y = 0; y < sheet->Height(); ++y) {
    for (int x = 0; x < sheet->Width(); ++x) {
      // The test is for exact equality and covers the whole sheet, the filled rows included. The
      // replacement must itself differ from kKey, or the pass would change nothing.
      if (sheet->At(x, y) == kKey) sheet->Set(x, y, Rgb{254, 0, 254});
    }
  }
  return sheet;
}
