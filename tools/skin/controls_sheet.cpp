/*
 * Draws every control of the panel, frame by frame, onto one sprite sheet. draw_controls_sheet
 * fills the sheet with the key colour and calls one function per group of controls. Those pass a
 * small drawing callback to DrawFrames, which takes the size, frame count and position from the
 * sprite table. Display texts are fitted to their width first, and those that still do not fit
 * gather in a shared string, which makes the whole drawing fail at the end.
 */
#include "tools/skin/controls_sheet.h"

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/skin/list_texts.h"
#include "tools/skin/pixel_font.h"
#include "tools/skin/skin_draw.h"
#include "tools/skin/skin_palette.h"
#include "tools/skin/skin_text.h"
#include "ui/sprites/lyrant_sprite_table.h"

namespace {

namespace sprite = lyrant_sprite;
constexpr double kPi = 3.14159265358979323846;

using FrameArt = std::function<void(cairo_t* cr, int frame, double width, double height)>;

// Draws every frame of the sprite with the callback and puts it at its place on the sheet,
// blended over the colour the control sits on.
void DrawFrames(Image& sheet, int index, Rgb backdrop, const FrameArt& art) {
  const LyrantSpriteRecord& record = kLyrantSpriteTable[index];
  for (int frame = 0; frame < record.frame_count; ++frame) {
    // Each frame gets a picture of its own size, so strokes that run over the edge are cut off and
    // cannot reach a neighbouring frame.
    Image picture(record.width, record.height);
    cairo_t* cr = picture.Draw();
    art(cr, frame, record.width, record.height);
    // The context is released before the picture is copied, so the drawing is finished by then.
    cairo_destroy(cr);
    int x, y;
    sprite_frame_origin(index, frame, &x, &y);
    sheet.PlaceOnSheet(picture, x, y, backdrop);
  }
}

void FillAll(cairo_t* cr, Rgb colour) {
  set_colour(cr, colour);
  cairo_paint(cr);
}

// Centred on the point in both directions, with `size` as the width and 0.6 of it as the height: a
// size of 5 is 3 high. It uses the colour already set on the context.
void Triangle(cairo_t* cr, double cx, double cy, double size, bool down) {
  const double h = size * 0.6;
  if (down) {
    cairo_move_to(cr, cx - size / 2, cy - h / 2);
    cairo_line_to(cr, cx + size / 2, cy - h / 2);
    cairo_line_to(cr, cx, cy + h / 2);
  } else {
    cairo_move_to(cr, cx - size / 2, cy + h / 2);
    cairo_line_to(cr, cx + size / 2, cy + h / 2);
    cairo_line_to(cr, cx, cy - h / 2);
  }
  cairo_close_path(cr);
  cairo_fill(cr);
}

// --- Knobs, lamps and buttons -------------------------------------------------------------

void Knobs(Image& sheet) {
  const struct {
    int index;
    double radius;
    KnobStyle style;
  } kinds[] = {{sprite::kLargeKnob, 9.0, KnobStyle::large},
               {sprite::kMediumKnob, 7.2, KnobStyle::medium},
               {sprite::kSmallKnob, 5.8, KnobStyle::small}};
  for (const auto& kind : kinds) {
    // Dividing by the last index makes frame 0 exactly 0 and the last frame exactly 1, so the knob
    // reaches both ends of its travel. It takes a sprite of at least two frames.
    const int last = kLyrantSpriteTable[kind.index].frame_count - 1;
    DrawFrames(sheet, kind.index, palette::kPlate, [&](cairo_t* cr, int frame, double w, double h) {
      draw_knob(cr, w / 2, h / 2, kind.radius, static_cast<double>(frame) / last, kind.style);
    });
  }
}

void Lamps(Image& sheet) {
  // Two frames side by side: off, lit.
  DrawFrames(sheet, sprite::kKnobLed, palette::kPlate, [](cairo_t* cr, int frame, double w, double h) {
    draw_lamp(cr, w / 2, h / 2, 2.9, palette::kLedAmber, frame == 1);
  });
  DrawFrames(sheet, sprite::kToggle, palette::kPlate, [](cairo_t* cr, int frame, double w, double h) {
    draw_lamp(cr, w / 2, h / 2, 2.9, palette::kLedGreen, frame == 1);
  });
  DrawFrames(sheet, sprite::kMidiLed, palette::kPlate, [](cairo_t* cr, int frame, double w, double h) {
    draw_lamp(cr, w / 2, h / 2, 5.0, palette::kLedGreen, frame == 1);
  });
  // The signal lamp glows from dark through green and amber to red with the level.
  const int last = kLyrantSpriteTable[sprite::kSignalLed].frame_count - 1;
  DrawFrames(sheet, sprite::kSignalLed, palette::kPlate, [last](cairo_t* cr, int frame, double w,
                                                                double h) {
    // No signal is drawn as an unlit lamp, apart from the steps below, whose weakest already
    // glows.
    if (frame == 0) {
      draw_lamp(cr, w / 2, h / 2, 3.8, palette::kLedGreen, false);
      return;
    }
    // Eleven steps of green, three of amber, two of red, each brighter than the one before.
    Rgb hue = palette::kLedGreen;
    // Frame 1 gives about 0.36 and frame 11 gives 1. The strength starts lower again at each
    // change of colour: amber runs 0.6, 0.8, 1 over frames 12 to 14.
    double strength = 0.3 + 0.7 * frame / 11.0;
    if (frame > 11 && frame <= 14) {
      hue = palette::kLedAmber;
      strength = 0.6 + 0.2 * (frame - 12);
    } else if (frame > 14) {
      hue = palette::kLedRed;
      // Frame 15 starts at 0.8 and the last frame reaches 1. The division needs a last frame above
      // 15.
      strength = 0.8 + 0.2 * (frame - 15) / (last - 15);
    }
    draw_lamp(cr, w / 2, h / 2, 3.8, mix(palette::kLedOff, hue, strength), true);
  });
}

void OptionButtons(Image& sheet) {
  DrawFrames(sheet, sprite::kOption, palette::kPlate, [](cairo_t* cr, int frame, double w, double h) {
    draw_button(cr, 0.5, 0.5, w - 1, h - 1, 2, frame == 1);
    draw_lamp(cr, w / 2, h / 2, 2.3, palette::kLedAmber, frame == 1);
  });
  // Arpeggiator steps: pads in two shades that group the steps by beats.
  const struct {
    int index;
    Rgb pad;
  } steps[] = {{sprite::kArpStepOdd, Rgb{104, 110, 120}}, {sprite::kArpStepEven, Rgb{72, 77, 86}}};
  for (const auto& step : steps) {
    DrawFrames(sheet, step.index, palette::kPlate, [&](cairo_t* cr, int frame, double w, double h) {
      // The darker shape fills the whole frame and the pad above it is half a pixel smaller on
      // each side, which leaves a thin rim.
      rounded_rectangle(cr, 0, 0, w, h, 1);
      set_colour(cr, palette::kPlateShade);
      cairo_fill(cr);
      rounded_rectangle(cr, 0.5, 0.5, w - 1, h - 1, 0.8);
      set_colour(cr, frame == 1 ? palette::kLedAmber : step.pad);
      cairo_fill(cr);
      // A lit step also gets a pale line along its top edge.
      if (frame == 1) {
        cairo_rectangle(cr, 1.5, 1.5, w - 3, 1);
        set_colour(cr, lighter(palette::kLedAmber, 0.6));
        cairo_fill(cr);
      }
    });
  }
  // Sub-page tabs: a slot with a bar that lights when its page shows.
  DrawFrames(sheet, sprite::kSubPageRadio, palette::kPlate, [](cairo_t* cr, int frame, double w,
                                                               double h) {
    rounded_rectangle(cr, 0, 0, w, h, 2);
    set_colour(cr, palette::kPlateShade);
    cairo_fill(cr);
    rounded_rectangle(cr, 0.5, 0.5, w - 1, h - 1, 1.5);
    // Both the slot and the bar change with the frame, so the lit tab has a warmer ground as well
    // as a brighter bar.
    set_colour(cr, frame == 1 ? Rgb{40, 34, 26} : Rgb{40, 43, 48});
    cairo_fill(cr);
    rounded_rectangle(cr, 2, 2, w - 4, h - 4, 1);
    set_colour(cr, frame == 1 ? palette::kLedAmber : Rgb{70, 62, 52});
    cairo_fill(cr);
  });
  // Locks: an open grey padlock, a closed amber one.
  DrawFrames(sheet, sprite::kLock, palette::kPlate, [](cairo_t* cr, int frame, double w, double h) {
    const bool locked = frame == 1;
    const Rgb metal = locked ? palette::kLedAmber : Rgb{150, 154, 160};
    cairo_set_line_width(cr, 1.2);
    set_colour(cr, metal);
    // The open shackle sits 1.5 to the left and its right leg ends above the body, whose top is at
    // 5. The closed one is centred and both legs reach the body.
    const double shift = locked ? 0 : -1.5;
    // With y growing downwards, the angles from pi to two pi trace the upper half of the circle.
    cairo_arc(cr, w / 2 + shift, 4.2, 2.1, kPi, 2 * kPi);
    cairo_line_to(cr, w / 2 + shift + 2.1, locked ? 5 : 3.6);
    cairo_move_to(cr, w / 2 + shift - 2.1, 4.2);
    cairo_line_to(cr, w / 2 + shift - 2.1, 5);
    cairo_stroke(cr);
    rounded_rectangle(cr, 0.5, 5, w - 1, h - 5.5, 1);
    set_colour(cr, metal);
    cairo_fill(cr);
    cairo_rectangle(cr, w / 2 - 0.5, 6.5, 1, 2);
    set_colour(cr, darker(metal, 0.55));
    cairo_fill(cr);
  });
}

// A square push button with a caption; lit buttons show it in amber.
void CaptionButton(cairo_t* cr, double w, double h, const std::string& caption, double size,
                   bool lit) {
  draw_button(cr, 0.5, 0.5, w - 1, h - 1, 3, lit);
  // A single letter takes the title face, and a longer caption such as "CMP" the label face.
  use_font(cr, caption.size() > 1 ? Typeface::label : Typeface::title, size);
  set_colour(cr, lit ? palette::kLedAmber : palette::kLabel);
  // The baseline lies 0.36 of the size below the middle, which roughly centres capitals: about 4
  // pixels for size 11. A lit caption moves down by half a pixel, as if pressed in.
  draw_text(cr, caption, w / 2, h / 2 + size * 0.36 + (lit ? 0.5 : 0), Align::centre);
}

void PanelButtons(Image& sheet) {
  DrawFrames(sheet, sprite::kPanelARadio, palette::kPlate, [](cairo_t* cr, int frame, double w,
                                                              double h) {
    CaptionButton(cr, w, h, "A", 11, frame == 1);
  });
  DrawFrames(sheet, sprite::kPanelBRadio, palette::kPlate, [](cairo_t* cr, int frame, double w,
                                                              double h) {
    CaptionButton(cr, w, h, "B", 11, frame == 1);
  });
  DrawFrames(sheet, sprite::kCompare, palette::kPlate, [](cairo_t* cr, int frame, double w,
                                                          double h) {
    CaptionButton(cr, w, h, "CMP", 8, frame == 1);
  });
  // The recorder's and the clock's buttons: caption and a lamp on a wide button.
  const struct {
    int index;
    const char* caption;
    Rgb lamp;
  } wide[] = {{sprite::kRecorderRecord, "REC", palette::kLedRed},
              {sprite::kRecorderStop, "STOP", palette::kLedAmber},
              {sprite::kClockTap, "TAP", palette::kLedAmber}};
  for (const auto& button : wide) {
    DrawFrames(sheet, button.index, palette::kPlate, [&](cairo_t* cr, int frame, double w,
                                                         double h) {
      const bool pressed = frame == 1;
      draw_button(cr, 0.5, 0.5, w - 1, h - 1, 2, pressed);
      const double lamp = 2.2;
      cairo_arc(cr, 6, h / 2, lamp, 0, 2 * kPi);
      // An unlit lamp keeps a quarter of its colour, so the red of the record button can be told
      // from the amber of the others.
      set_colour(cr, pressed ? button.lamp : mix(palette::kLedOff, button.lamp, 0.25));
      cairo_fill(cr);
      use_font(cr, Typeface::label, 7);
      set_colour(cr, pressed ? lighter(button.lamp, 0.3) : palette::kLabel);
      // Centres the caption between x = 10 and the right edge, clear of the lamp, which ends at
      // 8.2.
      draw_text(cr, button.caption, (w + 10) / 2, h / 2 + 2.6, Align::centre);
    });
  }
  // The recorder's display is a button over the file name: only its edge and a load sign show.
  DrawFrames(sheet, sprite::kRecorderDisplay, palette::kDisplay, [](cairo_t* cr, int, double w,
                                                                    double h) {
    set_colour(cr, palette::kDisplayInkDim);
    // Three single-pixel dots, two apart, end one pixel from the right edge. The callback ignores
    // its frame number, so all frames look alike.
    for (int i = 0; i < 3; ++i) {
      cairo_rectangle(cr, w - 6 + i * 2, h - 3, 1, 1);
    }
    cairo_fill(cr);
  });
}

// --- Displays: lists, selectors and meters --------------------------------------------------

// Display texts too wide for their frames, reported when the sheet is done.
std::string g_misfits;

// The display lettering of a sprite: the largest bold size at which every one of its texts fits
// the width, else the lighter condensed face, the same for all of them so the frames of one
// control match.
struct DisplayFace {
  Typeface face;
  double size;
};

// Tries the faces from the most to the least wanted and keeps the first in which every text fits.
// If none does, the last one stays chosen and the texts that are too wide are noted for the error
// at the end.
DisplayFace ChooseDisplayFace(const std::vector<std::string>& texts, double width) {
  // One pixel is enough, as this image only provides a context to measure text with.
  Image scratch(1, 1);
  cairo_t* cr = scratch.Draw();
  DisplayFace chosen{Typeface::label, 8};
  for (const DisplayFace& face : {DisplayFace{Typeface::label, 8}, DisplayFace{Typeface::label, 7.5},
                                   DisplayFace{Typeface::label, 7}, DisplayFace{Typeface::plain, 7.5},
                                   DisplayFace{Typeface::plain, 7}}) {
    use_font(cr, face.face, face.size);
    chosen = face;
    bool fits = true;
    for (const std::string& text : texts) fits = fits && text_width(cr, text) <= width;
    if (fits) break;
  }
  use_font(cr, chosen.face, chosen.size);
  for (const std::string& text : texts) {
    if (text_width(cr, text) > width) {
      g_misfits += " \"" + text + "\" (" + std::to_string(text_width(cr, text)) + " > " +
                   std::to_string(width) + ")";
    }
  }
  cairo_destroy(cr);
  return chosen;
}

// Texts too long for the smallest bold lettering drop what follows their first " (": the sync
// values keep their note names only in the list's popup.
std::vector<std::string> FitTexts(const std::vector<std::string>& texts, double width) {
  Image scratch(1, 1);
  cairo_t* cr = scratch.Draw();
  use_font(cr, Typeface::label, 7);
  std::vector<std::string> fitted;
  for (const std::string& text : texts) {
    // A text without " (" comes back whole, because substr then takes everything up to the end.
    // With one, "1/4 (quarter)" would become "1/4".
    fitted.push_back(text_width(cr, text) <= width ? text : text.substr(0, text.find(" (")));
  }
  cairo_destroy(cr);
  return fitted;
}

void DisplayText(cairo_t* cr, const DisplayFace& face, const std::string& text, double x,
                 double baseline, double width, Align align) {
  use_font(cr, face.face, face.size);
  set_colour(cr, palette::kDisplayInk);
  // Turns the box into the anchor that the alignment needs: its left edge, its middle or its right
  // edge.
  const double at = align == Align::left ? x : align == Align::centre ? x + width / 2 : x + width;
  draw_text(cr, text, at, baseline, align);
}

void DisplayFrame(cairo_t* cr, double w, double h) {
  // The plate goes underneath first, so it shows at the rounded corners that the display window
  // leaves open.
  FillAll(cr, palette::kPlate);
  draw_display_window(cr, 0.5, 0.5, w - 1, h - 1, 1.5);
}

void Lists(Image& sheet) {
  for (const ListSprite& list : list_sprites()) {
    const int frames = kLyrantSpriteTable[list.sprite].frame_count;
    // The frame number picks the text below. With too few texts that would read past the end, and
    // with too many some items would have no frame.
    if (static_cast<int>(list.texts.size()) != frames) {
      throw std::logic_error("a list's items and its sprite's frames differ");
    }
    const double width = kLyrantSpriteTable[list.sprite].width;
    // Leaves 3 pixels at the sides plus the arrow's width, or 2 more without an arrow: a 60-pixel
    // list without one has 55 for its text.
    const double room =
        width - 3 - (list.has_arrow ? kLyrantSpriteTable[sprite::kListArrow].width : 2);
    // Shortening comes before the choice of face; otherwise one long text would force the whole
    // list into a smaller or lighter lettering.
    const std::vector<std::string> texts = FitTexts(list.texts, room);
    const DisplayFace face = ChooseDisplayFace(texts, room);
    DrawFrames(sheet, list.sprite, palette::kPlate, [&](cairo_t* cr, int frame, double w, double h) {
      DisplayFrame(cr, w, h);
      DisplayText(cr, face, texts[static_cast<size_t>(frame)], 2, h / 2 + 2.8, room,
                  list.has_arrow ? Align::left : Align::centre);
    });
  }
  // The arrow that opens a list, joined to the list's right end.
  DrawFrames(sheet, sprite::kListArrow, palette::kPlate, [](cairo_t* cr, int, double w, double h) {
    rounded_rectangle(cr, 0, 0.5, w - 0.5, h - 1, 1.5);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.34, 0.36, 0.40);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.17, 0.18, 0.20);
    cairo_set_source(cr, p);
    // The context holds its own reference to the pattern, so it can be released before the fill.
    cairo_pattern_destroy(p);
    cairo_fill(cr);
    set_colour(cr, palette::kLabel);
    Triangle(cr, w / 2 - 0.25, h / 2, 4.5, true);
  });
  // The section menu button: a raised button with the same sign.
  DrawFrames(sheet, sprite::kSectionMenu, palette::kPlate, [](cairo_t* cr, int, double w, double h) {
    draw_button(cr, 0.5, 0.5, w - 1, h - 1, 1.5, false);
    set_colour(cr, palette::kTitle);
    Triangle(cr, w / 2, h / 2 + 0.5, 4.5, true);
  });
}

// Selectors show their value with a small up-and-down sign at the right.
void Selectors(Image& sheet) {
  const struct {
    // `first` is the value that frame 0 shows; the others count up from it.
    int index;
    int first;
    bool signed_values;
  } selectors[] = {{sprite::kOctaveSelector, -3, true},
                   {sprite::kSemitoneSelector, -12, true},
                   {sprite::kArpOctaveSelector, 0, false}};
  for (const auto& selector : selectors) {
    const LyrantSpriteRecord& record = kLyrantSpriteTable[selector.index];
    std::vector<std::string> texts;
    for (int frame = 0; frame < record.frame_count; ++frame) {
      const int value = selector.first + frame;
      // With a first value of -3, frame 3 shows "0" and frame 4 "+1". Negative numbers bring their
      // own sign, and zero has none.
      texts.push_back((selector.signed_values && value > 0 ? "+" : "") + std::to_string(value));
    }
    // Takes 2 pixels at the left, where the text box starts, and 6 at the right for the pair of
    // triangles.
    const double room = record.width - 8;
    const DisplayFace face = ChooseDisplayFace(texts, room);
    DrawFrames(sheet, selector.index, palette::kPlate, [&](cairo_t* cr, int frame, double w,
                                                          double h) {
      DisplayFrame(cr, w, h);
      DisplayText(cr, face, texts[static_cast<size_t>(frame)], 2, h / 2 + 2.8, room,
                  Align::centre);
      set_colour(cr, palette::kDisplayInkDim);
      Triangle(cr, w - 4.5, 3.2, 3.5, false);
      Triangle(cr, w - 4.5, h - 3.2, 3.5, true);
    });
  }
  // The effects' order: which effect comes first into the reverb.
  DrawFrames(sheet, sprite::kEffectsTopology, palette::kPlate, [](cairo_t* cr, int frame, double w,
                                                                  double h) {
    DisplayFrame(cr, w, h);
    // Indexed by the frame number, so there is one row for each of two frames.
    const char* order[2][3] = {{"CHO", "DLY", "REV"}, {"DLY", "CHO", "REV"}};
    for (int i = 0; i < 3; ++i) {
      // The baselines come to 10.5, 23 and 35.5, each arrow sitting 3.6 below the text it leads
      // away from.
      const double baseline = 10.5 + i * 12.5;
      use_font(cr, Typeface::label, 8);
      set_colour(cr, palette::kDisplayInk);
      draw_text(cr, order[frame][i], w / 2, baseline, Align::centre);
      if (i < 2) {
        set_colour(cr, palette::kDisplayInkDim);
        Triangle(cr, w / 2, baseline + 3.6, 4, true);
      }
    }
  });
  // The arpeggiator's pattern length: a slot over the steps, lit over each step that plays.
  DrawFrames(sheet, sprite::kArpLength, palette::kPlate, [](cairo_t* cr, int frame, double w, double h) {
    rounded_rectangle(cr, 0, 1, w, h - 2, 2);
    set_colour(cr, palette::kDisplay);
    cairo_fill(cr);
    // Frame n stands for n + 1 steps, 7 pixels apart. The last bar is 4 wide and not 6: frame 2
    // draws bars of 6, 6 and 4 at x = 1, 8 and 15.
    for (int step = 0; step <= frame; ++step) {
      cairo_rectangle(cr, step * 7 + 1, 2, step < frame ? 6 : 4, h - 4);
      set_colour(cr, palette::kLedAmber);
      cairo_fill(cr);
    }
  });
}

// The output meter: sixteen segments, green, then amber and red at the top; the peak meter
// drawn over it lights only the segment of the peak.
void Meters(Image& sheet) {
  auto segment_colour = [](int segment) {
    // Counted from 0, segments 0 to 10 are green, 11 to 13 amber, and 14 and 15 red.
    return segment < 11 ? palette::kLedGreen : segment < 14 ? palette::kLedAmber : palette::kLedRed;
  };
  DrawFrames(sheet, sprite::kOutputMeter, palette::kPlate, [&](cairo_t* cr, int frame, double,
                                                               double h) {
    for (int segment = 0; segment < 16; ++segment) {
      cairo_rectangle(cr, segment * 4, 0, 3, h);
      const Rgb lit = segment_colour(segment);
      // Frame n lights the first n segments, so frame 0 is all dark and frame 16 is full. Unlit
      // segments keep a trace of their colour.
      set_colour(cr, segment < frame ? lit : mix(palette::kDisplay, lit, 0.16));
      cairo_fill(cr);
    }
  });
  DrawFrames(sheet, sprite::kOutputPeakMeter, palette::kPlate, [&](cairo_t* cr, int frame, double,
                                                                   double h) {
    // Without a peak the first segment shows unlit, as the level meter below draws it.
    const int segment = frame == 0 ? 0 : frame - 1;
    // Frame n marks segment n - 1, which is the topmost lit segment of the level meter's frame n.
    // The rest of the picture is left undrawn.
    cairo_rectangle(cr, segment * 4, 0, 3, h);
    const Rgb lit = lighter(segment_colour(segment), 0.35);
    set_colour(cr, frame == 0 ? mix(palette::kDisplay, segment_colour(0), 0.16) : lit);
    cairo_fill(cr);
  });
}

// The labels of the three exciter knobs for the chosen exciter, with its sign at the right.
void ExciterIndicator(Image& sheet) {
  // One row per frame, in the same order as the signs drawn further down; adding an exciter takes
  // both a row here and a case there.
  const char* labels[4][3] = {{"FORCE", "WIDTH", "SPEED"},
                              {"MASS", "STIFF", "SPEED"},
                              {"MASS", "STIFF", "SPEED"},
                              {"REACH", "STIFF", "SPEED"}};
  DrawFrames(sheet, sprite::kExciterIndicator, palette::kPlate, [&](cairo_t* cr, int frame,
                                                                    double w, double h) {
    FillAll(cr, palette::kPlate);
    use_font(cr, Typeface::label, 7);
    set_colour(cr, palette::kLabel);
    // Fixed centres, not derived from the width, so a wider sprite would not spread the labels.
    const double centres[3] = {14, 50, 84};
    for (int i = 0; i < 3; ++i) draw_text(cr, labels[frame][i], centres[i], h - 2, Align::centre);
    // The exciter's sign at the right end: a bow, a hammer, a hammer bouncing, a pick.
    set_colour(cr, palette::kTitle, 0.85);
    cairo_set_line_width(cr, 1);
    // The signs are 4 pixels wide, so they end at the right edge.
    const double x = w - 4;
    switch (frame) {
      case 0:
        cairo_move_to(cr, x, 2.5);
        cairo_line_to(cr, x + 4, 2.5);
        cairo_move_to(cr, x, 6.5);
        cairo_line_to(cr, x + 4, 6.5);
        cairo_stroke(cr);
        break;
      case 1:
      case 2:
        // Both hammers end at y = 9. In frame 2 the head sits 2 lower on a shorter handle, which
        // makes room for the two dots above it that suggest the bounce.
        cairo_rectangle(cr, x, frame == 1 ? 3 : 5, 4, 2);
        cairo_rectangle(cr, x + 1.5, frame == 1 ? 5 : 7, 1, frame == 1 ? 4 : 2);
        cairo_fill(cr);
        if (frame == 2) {
          cairo_rectangle(cr, x, 1, 1, 1);
          cairo_rectangle(cr, x + 3, 1, 1, 1);
          cairo_fill(cr);
        }
        break;
      // The remaining frame, 3, draws the pick as a triangle pointing down.
      default:
        cairo_move_to(cr, x, 3);
        cairo_line_to(cr, x + 4, 3);
        cairo_line_to(cr, x + 2, 8);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
  });
}

// --- The toolbar's buttons --------------------------------------------------------------------

void ToolbarButton(cairo_t* cr, double w, double h, bool pressed) {
  // With the half-pixel inset, the one-pixel outline covers whole pixels and stays sharp.
  rounded_rectangle(cr, 0.5, 0.5, w - 1, h - 1, 2.5);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
  // Raised, the button runs from light at the top to darker at the bottom; pressed, the order is
  // reversed, so it looks sunk in. The slightly higher blue at the bottom cools the grey.
  const double top = pressed ? 0.78 : 0.98, bottom = pressed ? 0.86 : 0.84;
  cairo_pattern_add_color_stop_rgb(p, 0, top, top, top);
  cairo_pattern_add_color_stop_rgb(p, 1, bottom, bottom, bottom * 1.02);
  cairo_set_source(cr, p);
  cairo_pattern_destroy(p);
  cairo_fill_preserve(cr);
  set_colour(cr, Rgb{150, 154, 160});
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// Drawn after the symbol by its callers, so the red dot lies on top of it.
void ModifiedMark(cairo_t* cr, double cx, double cy) {
  cairo_arc(cr, cx, cy, 2.4, 0, 2 * kPi);
  set_colour(cr, Rgb{220, 60, 40});
  cairo_fill(cr);
}

void Toolbar(Image& sheet) {
  const Rgb ink = palette::kToolbarInk;
  // The preset: a sheet of paper with a folded corner; frame 1 marks it modified.
  DrawFrames(sheet, sprite::kToolbarPreset, palette::kToolbar, [&](cairo_t* cr, int frame, double w,
                                                                   double h) {
    // Stays raised in both frames, because the frame number tells whether the preset is modified
    // and not whether the button is down.
    ToolbarButton(cr, w, h, false);
    cairo_move_to(cr, 5.5, 4.5);
    cairo_line_to(cr, 11.5, 4.5);
    cairo_line_to(cr, 14.5, 7.5);
    cairo_line_to(cr, 14.5, 15.5);
    cairo_line_to(cr, 5.5, 15.5);
    cairo_close_path(cr);
    set_colour(cr, Rgb{252, 252, 248});
    cairo_fill_preserve(cr);
    set_colour(cr, ink);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    for (int line = 0; line < 3; ++line) {
      cairo_move_to(cr, 7, 9.5 + line * 2);
      cairo_line_to(cr, 13, 9.5 + line * 2);
    }
    cairo_stroke(cr);
    if (frame == 1) ModifiedMark(cr, 14.5, 15);
  });
  const struct {
    int index;
    int direction;  // -1 left, 1 right, 0 down
  } arrows[] = {{sprite::kToolbarPrevious, -1}, {sprite::kToolbarNext, 1},
                {sprite::kToolbarProgramList, 0}};
  for (const auto& arrow : arrows) {
    DrawFrames(sheet, arrow.index, palette::kToolbar, [&](cairo_t* cr, int, double w, double h) {
      ToolbarButton(cr, w, h, false);
      set_colour(cr, ink);
      const double cx = w / 2, cy = h / 2;
      if (arrow.direction == 0) {
        for (int line = 0; line < 3; ++line) cairo_rectangle(cr, 4, 5 + line * 2.5, w - 8, 1.2);
        cairo_fill(cr);
        Triangle(cr, cx, 15, 6, true);
        // The list sign is complete here; the code below draws only the left and right arrows.
        return;
      }
      // Multiplying by the direction mirrors the arrow about the centre: for 1 the tip lies at cx
      // + 2.5 and the base at cx - 2, and for -1 the other way round.
      cairo_move_to(cr, cx + 2.5 * arrow.direction, cy);
      cairo_line_to(cr, cx - 2 * arrow.direction, cy - 4);
      cairo_line_to(cr, cx - 2 * arrow.direction, cy + 4);
      cairo_close_path(cr);
      cairo_fill(cr);
    });
  }
  // The MIDI links: a five-pin socket; frame 1 marks them modified.
  DrawFrames(sheet, sprite::kToolbarMidiLinks, palette::kToolbar, [&](cairo_t* cr, int frame,
                                                                      double w, double h) {
    // There is no button underneath this one. A dark disc with a smaller light one on top forms
    // the socket, leaving a rim of 1.4 pixels.
    cairo_arc(cr, w / 2, h / 2, 6.2, 0, 2 * kPi);
    set_colour(cr, ink);
    cairo_fill(cr);
    cairo_arc(cr, w / 2, h / 2, 4.8, 0, 2 * kPi);
    set_colour(cr, Rgb{220, 222, 226});
    cairo_fill(cr);
    set_colour(cr, ink);
    // Five pins on the upper half circle, the key notch at the bottom.
    for (int pin = 0; pin < 5; ++pin) {
      // Steps of 45 degrees from 0 to 180. The sine is subtracted below because y grows downwards,
      // which puts the pins on the upper half.
      const double angle = pin * kPi / 4;
      cairo_arc(cr, w / 2 + 3 * std::cos(angle), h / 2 + 0.5 - 3 * std::sin(angle), 0.8, 0,
                2 * kPi);
      cairo_fill(cr);
    }
    cairo_rectangle(cr, w / 2 - 1, h / 2 + 3, 2, 2);
    cairo_fill(cr);
    if (frame == 1) ModifiedMark(cr, w - 2.6, h - 2.6);
  });
  // The plug-in's menu button; frame 1 while its menu is open.
  DrawFrames(sheet, sprite::kPluginMenu, palette::kToolbar, [&](cairo_t* cr, int frame, double w,
                                                                double h) {
    // Unlike the preset button, this one does use its second frame for the pressed look.
    ToolbarButton(cr, w, h, frame == 1);
    use_font(cr, Typeface::label, 9);
    set_colour(cr, ink);
    draw_text(cr, "MENU", w / 2 - 4, h / 2 + 3.3, Align::centre);
    Triangle(cr, w - 10, h / 2 + 0.5, 5, true);
  });
}

}  // namespace

void sprite_frame_origin(int index, int frame, int* x, int* y) {
  // Frames fill a row from left to right before the next row starts: with 8 in a row, frame 10
  // lies in column 2 of row 1. Nothing is checked here, so the index and the frame must exist in
  // the table.
  const LyrantSpriteRecord& record = kLyrantSpriteTable[index];
  *x = record.x + (frame % record.frames_per_row) * record.width;
  *y = record.y + (frame / record.frames_per_row) * record.height;
}

std::unique_ptr<Image> draw_controls_sheet() {
  auto sheet = std::make_unique<Image>(kLyrantSheetWidths[0], kLyrantSheetHeights[0]);
  // Comes before the sprites, so whatever they do not cover keeps the key colour.
  sheet->Fill(kKey);
  Knobs(*sheet);
  Lamps(*sheet);
  OptionButtons(*sheet);
  PanelButtons(*sheet);
  Lists(*sheet);
  Selectors(*sheet);
  Meters(*sheet);
  ExciterIndicator(*sheet);
  Toolbar(*sheet);
  draw_pixel_font(*sheet, palette::kDisplayInk);
  // Checked after all groups are drawn, so a single error names every text that is too wide, with
  // its width and the room it had.
  if (!g_misfits.empty()) throw std::runtime_error("display texts that do not fit:" + g_misfits);
  return sheet;
}
