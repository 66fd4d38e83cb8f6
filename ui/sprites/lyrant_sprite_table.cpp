/*
 * Holds the editor's skin as constant data: where the frames of each sprite lie on the two sheets,
 * what draws it, and how the bitmap font is measured and addressed. The sprite table and the table
 * of uses run in parallel, indexed by the numbers in lyrant_sprite, so inserting or removing a row
 * in one shifts the later entries against the other and against those constants. The font has a
 * list of glyph widths and a map from character code to glyph. LyrantSprites passes the records,
 * widths and map on when it cuts the loaded sheets.
 */
#include "ui/sprites/lyrant_sprite_table.h"

#include <array>
#include <cstddef>

namespace {
// 2 x pi / 7: rotary knobs leave one seventh of a turn at the bottom unused.
constexpr double kKnobDeadAngle = 0.8975979008571;
}  // namespace

// A record's sheet field indexes this array, so the order matters: 0 must stay the controls and 1
// the backgrounds. The const tables here have external linkage only because the included header
// declares them extern.
const char* const kLyrantSheetNames[kLyrantSheetCount] = {"lyrant_controls",
                                                          "lyrant_backgrounds"};

// The large knob, record 14, has 55 frames of 20 x 20 with 28 to a row: the first row is 560
// pixels wide, the second holds the other 27 frames, and together they take up rows 0 to 39 of
// sheet 0. A record must stay inside its sheet; page B just fits, as 554 + 500 = 1054 is the
// height of sheet 1. The array size is fixed, so a forgotten row still compiles and leaves a
// zeroed record at the end.
const LyrantSpriteRecord kLyrantSpriteTable[kLyrantSpriteCount] = {
    {0, 545, 25, 10, 10, 2, 2, 0},
    {1, 0, 0, 739, 50, 1, 1, 0},
    {1, 0, 52, 739, 500, 1, 1, 0},   // rows 52 to 551
    {1, 0, 554, 739, 500, 1, 1, 0},  // rows 554 to 1053
    {0, 729, 231, 32, 32, 1, 1, 0},
    {0, 505, 73, 19, 20, 2, 1, 0},
    {0, 433, 93, 14, 20, 1, 1, 0},
    {0, 448, 93, 14, 20, 1, 1, 0},
    {0, 463, 93, 16, 20, 1, 1, 0},
    {0, 529, 58, 14, 14, 2, 2, 0},
    {0, 633, 339, 42, 16, 1, 1, 0},  // 10
    {0, 676, 339, 37, 16, 1, 1, 0},
    {0, 565, 12, 7, 10, 1, 1, 0},
    {0, 572, 12, 7, 10, 1, 1, 0},
    {0, 0, 0, 20, 20, 55, 28, kKnobDeadAngle},
    {0, 0, 42, 16, 16, 55, 28, kKnobDeadAngle},
    {0, 0, 76, 16, 16, 55, 28, kKnobDeadAngle},
    {0, 390, 191, 6, 15, 17, 17, 0},
    {0, 534, 191, 63, 6, 17, 1, 0},
    {0, 469, 191, 63, 6, 17, 1, 0},
    {0, 559, 38, 38, 38, 2, 1, 0},  // 20
    {0, 587, 11, 6, 6, 2, 2, 0},
    {0, 587, 18, 6, 6, 2, 2, 0},
    {0, 546, 36, 6, 6, 2, 2, 0},
    {0, 490, 44, 23, 6, 2, 1, 0},
    {0, 579, 25, 10, 10, 2, 2, 0},
    {0, 566, 23, 6, 6, 2, 2, 0},
    {0, 566, 29, 6, 6, 2, 2, 0},
    {0, 0, 126, 31, 10, 4, 1, 0},
    {0, 0, 176, 31, 10, 2, 1, 0},
    {0, 0, 206, 31, 10, 3, 1, 0},  // 30
    {0, 35, 206, 24, 10, 3, 1, 0},
    {0, 0, 246, 31, 10, 25, 1, 0},
    {0, 92, 276, 31, 10, 2, 1, 0},
    {0, 32, 126, 24, 10, 7, 1, 0},
    {0, 62, 126, 24, 10, 25, 1, 0},
    {0, 188, 285, 45, 10, 5, 1, 0},
    {0, 163, 186, 24, 10, 2, 1, 0},
    {0, 124, 126, 38, 10, 7, 1, 0},
    {0, 163, 126, 24, 10, 2, 1, 0},
    {0, 92, 226, 31, 10, 4, 1, 0},  // 40
    {0, 124, 206, 38, 10, 5, 1, 0},
    {0, 124, 266, 38, 10, 2, 1, 0},
    {0, 92, 276, 31, 10, 2, 1, 0},
    {0, 32, 246, 24, 10, 5, 1, 0},
    {0, 92, 186, 31, 10, 3, 1, 0},
    {0, 124, 296, 38, 10, 5, 1, 0},
    {0, 485, 320, 111, 6, 16, 1, 0},
    {0, 481, 417, 115, 10, 1, 1, 0},
    {0, 527, 149, 33, 10, 2, 1, 0},
    {0, 527, 128, 33, 10, 2, 1, 0},  // 50
    {0, 527, 170, 33, 10, 2, 1, 0},
    {0, 566, 1, 11, 9, 2, 2, 0},
    {0, 588, 1, 11, 2, 3, 1, 0},
    {0, 188, 126, 11, 28, 20, 20, 0},
    {0, 188, 155, 52, 10, 12, 1, 0},
    {0, 241, 155, 52, 10, 9, 1, 0},
    {0, 294, 155, 94, 10, 10, 1, 0},
    {0, 103, 406, 59, 10, 2, 1, 0},
    {0, 103, 436, 59, 10, 4, 1, 0},
    {0, 103, 476, 59, 10, 3, 1, 0},  // 60
    {0, 103, 516, 59, 10, 3, 1, 0},
    {0, 163, 516, 59, 10, 5, 1, 0},
    {0, 163, 216, 24, 10, 5, 1, 0},
    {0, 163, 466, 59, 10, 2, 1, 0},
    {0, 163, 406, 59, 10, 6, 1, 0},
    {0, 461, 298, 8, 8, 17, 17, 0},
    {0, 514, 54, 7, 10, 2, 2, 0},
    {0, 480, 143, 23, 23, 2, 2, 0},
    {0, 480, 167, 23, 23, 2, 2, 0},
    {0, 480, 119, 23, 23, 2, 2, 0},  // 70
    {0, 493, 429, 103, 10, 4, 1, 0},
    {0, 387, 297, 19, 20, 1, 1, 0},
    {0, 321, 342, 31, 10, 9, 1, 0},
    {0, 289, 342, 31, 10, 17, 1, 0},
    {0, 289, 297, 52, 20, 2, 1, 0},
    {0, 540, 580, 20, 20, 3, 3, 0},
    {0, 540, 563, 16, 16, 2, 2, 0},
    {0, 489, 57, 12, 12, 2, 2, 0},
};

// The null entries hold their places so that the later texts keep the index of their record.
// Records 33 and 43 cut the same frames, but only 43 has a use listed.
const char* const kLyrantSpriteUses[kLyrantSpriteCount] = {
    nullptr,
    "panel top strip",
    "panel A page",
    "panel B page",
    nullptr,
    "toolbar preset button",
    "toolbar previous preset",
    "toolbar next preset",
    "toolbar program list",
    "toolbar MIDI-link button",
    nullptr,  // 10
    nullptr,
    "drop-down arrow, section menu button",
    "section menu button",
    "large knob",
    "medium knob",
    "small knob",
    nullptr,
    "output meter",
    "output peak meter",
    "effects topology selector",  // 20
    "knob centre LED",
    "on/off and option buttons",
    nullptr,
    "sub-page radio buttons",
    "option buttons",
    "arpeggiator steps of beats 1 and 3",
    "arpeggiator steps of beats 2 and 4",
    nullptr,
    "mono/poly list",
    "note priority list",  // 30
    "unison list",
    "sync value lists",
    nullptr,
    "octave selector",
    "semitone selector",
    "filter type list",
    "filter slope list",
    nullptr,
    nullptr,
    nullptr,  // 40
    "LFO wave list",
    "portamento mode list",
    "clock source list",
    "arpeggiator octave range selector",
    "arpeggiator span list",
    "arpeggiator order list",
    "arpeggiator length selector",
    "recorder display button",
    "recorder record button",
    "recorder stop button",  // 50
    "clock tap button",
    nullptr,
    nullptr,
    nullptr,
    "chorus type list",
    "delay type list",
    "reverb type list",
    nullptr,
    "exciter type list",
    nullptr,  // 60
    nullptr,
    "body list",
    "soundboard list",
    nullptr,
    "distortion type list",
    "signal LED meter",
    "lock buttons",
    "panel A radio button",
    "panel B radio button",
    "compare button",  // 70
    "exciter indicator",
    nullptr,
    "polyphony list",
    "MIDI channel list",
    "plug-in menu button",
    nullptr,
    nullptr,
    "MIDI LED",
};

// Widths are in glyph order, not character order: entry 0 is the blank, entry 2 is "1" with 3
// pixels, entry 19 is "i" with 2. They add up to 426 pixels, within the 427 of the strip.
const int32_t kLyrantFontGlyphWidths[kLyrantFontGlyphCount] = {
    4, 6, 3, 6, 6, 6, 6, 6, 5, 6, 6, 5, 5, 5, 5, 5, 4, 5, 5, 2, 3, 5, 2, 8, 5, 5, 5,
    5, 4, 5, 4, 5, 5, 8, 5, 5, 6, 6, 6, 5, 6, 6, 6, 6, 6, 2, 5, 6, 5, 8, 6, 6, 6, 6,
    6, 6, 6, 6, 6, 8, 6, 6, 6, 6, 3, 6, 6, 4, 4, 3, 3, 2, 6, 6, 6, 8, 5, 7, 6, 3, 3,
};

namespace {
// The order is that of the glyphs on the sheet, since a symbol's place in this string gives its
// glyph number.
constexpr char kSymbols[] = "+-=_\\/,.!@#$%?&*()";
// Each block starts where the one before ends: 1 + 10 digits = 11, 11 + 26 letters = 37, 37 + 26 =
// 63, and 63 + 18 symbols = 81, the glyph count. A glyph added in one block moves the starts after
// it.
constexpr int kFirstDigitGlyph = 1;
constexpr int kFirstSmallGlyph = 11;
constexpr int kFirstCapitalGlyph = 37;
constexpr int kFirstSymbolGlyph = 63;

// Starts from an all-zero map, so a code that no loop below touches, such as the space or ":",
// draws the blank glyph 0. Then it writes the digits, both alphabets and the symbols over it.
constexpr std::array<int32_t, kLyrantFontMapSize> MakeCharacterMap() {
  std::array<int32_t, kLyrantFontMapSize> map{};
  for (int i = 0; i < 10; ++i) map['0' + i] = kFirstDigitGlyph + i;
  // Relies on the letters having consecutive codes, as in ASCII: "c" gets 11 + 2 = 13 and "C" gets
  // 37 + 2 = 39.
  for (int i = 0; i < 26; ++i) {
    map['a' + i] = kFirstSmallGlyph + i;
    map['A' + i] = kFirstCapitalGlyph + i;
  }
  // Stops at the string's terminating zero; "/" is at index 5 and so gets glyph 68.
  for (int i = 0; kSymbols[i]; ++i) {
    map[static_cast<unsigned char>(kSymbols[i])] = kFirstSymbolGlyph + i;
  }
  return map;
}
}  // namespace

const char* const kLyrantFontSymbols = kSymbols;
// The function is constexpr, so the map is filled in before any dynamic initialiser runs.
const std::array<int32_t, kLyrantFontMapSize> kLyrantFontCharacterMap = MakeCharacterMap();

// Negative codes give -1 too, which covers a char above 127 passed on where char is signed. A
// result of 0 differs from that: the code is in range but has only the blank glyph.
int lyrant_font_glyph(int character) {
  if (character < 0 || character >= kLyrantFontMapSize) return -1;
  return kLyrantFontCharacterMap[static_cast<std::size_t>(character)];
}
