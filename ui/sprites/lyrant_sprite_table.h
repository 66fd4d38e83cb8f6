#pragma once
// The editor's skin: every bitmap of the panel and the toolbars is a frame cut from one of two
// sheets that ship with the program, "lyrant_controls" (sheet 0) and "lyrant_backgrounds"
// (sheet 1), by the fixed table of 79 sprites below; the bitmap font is a strip of glyphs on
// sheet 0. Magenta is the sheets' transparent key colour.
//
// The panel pages on sheet 1 are 500 rows tall (rows 52-551 and 554-1053): for sprites 2 and 3
// the table keeps their bottom edges (552 and 1054), from which it cuts 739 x 500 frames. The
// panel itself stays 739 x 552: the top strip, then the page from row 50, then two rows of the
// pages' edge colour.

#include <array>
#include <cstdint>

struct LyrantSpriteRecord {
  int32_t sheet;  // 0 lyrant_controls, 1 lyrant_backgrounds
  int32_t x;      // frame 0
  int32_t y;
  int32_t width;  // of one frame
  int32_t height;
  int32_t frame_count;
  int32_t frames_per_row;
  double angle;  // the dead angle of a rotary knob, radians
};

constexpr int kLyrantSpriteCount = 79;
extern const LyrantSpriteRecord kLyrantSpriteTable[kLyrantSpriteCount];
// What draws each sprite; null for the sprites that nothing of the editor draws.
extern const char* const kLyrantSpriteUses[kLyrantSpriteCount];

constexpr int kLyrantSheetCount = 2;
// The names the surface loader is given (it appends ".bmp").
extern const char* const kLyrantSheetNames[kLyrantSheetCount];
constexpr int kLyrantSheetWidths[kLyrantSheetCount] = {761, 739};
constexpr int kLyrantSheetHeights[kLyrantSheetCount] = {600, 1054};
// The transparent key colour of both sheets.
constexpr uint8_t kLyrantKeyRed = 255, kLyrantKeyGreen = 0, kLyrantKeyBlue = 255;

// The panel: the top strip and a page below it. The page's 500 rows end two rows above the
// panel's bottom; the panel paints those two rows in the pages' edge colour.
constexpr int kLyrantPanelWidth = 739;
constexpr int kLyrantPanelHeight = 552;
constexpr int kLyrantPageTop = 50;
constexpr uint8_t kLyrantPageEdgeRed = 26, kLyrantPageEdgeGreen = 29, kLyrantPageEdgeBlue = 33;

// Sprites by what draws them.
namespace lyrant_sprite {
constexpr int kPanelStrip = 1;
constexpr int kPageA = 2;
constexpr int kPageB = 3;
constexpr int kToolbarPreset = 5;  // frame 1: the preset is modified
constexpr int kToolbarPrevious = 6;
constexpr int kToolbarNext = 7;
constexpr int kToolbarProgramList = 8;
constexpr int kToolbarMidiLinks = 9;  // frame 1: the MIDI links are modified
constexpr int kListArrow = 12;
constexpr int kSectionMenu = 13;
constexpr int kLargeKnob = 14;
constexpr int kMediumKnob = 15;
constexpr int kSmallKnob = 16;
constexpr int kOutputMeter = 18;
constexpr int kOutputPeakMeter = 19;
constexpr int kEffectsTopology = 20;
constexpr int kKnobLed = 21;
constexpr int kToggle = 22;
constexpr int kSubPageRadio = 24;
constexpr int kOption = 25;
constexpr int kArpStepOdd = 26;   // the steps of beats 1 and 3
constexpr int kArpStepEven = 27;  // the steps of beats 2 and 4
constexpr int kMonoPolyList = 29;
constexpr int kPriorityList = 30;
constexpr int kUnisonList = 31;
constexpr int kSyncList = 32;
constexpr int kOctaveSelector = 34;
constexpr int kSemitoneSelector = 35;
constexpr int kFilterTypeList = 36;
constexpr int kFilterSlopeList = 37;
constexpr int kLfoWaveList = 41;
constexpr int kPortamentoModeList = 42;
constexpr int kClockSourceList = 43;
constexpr int kArpOctaveSelector = 44;
constexpr int kArpSpanList = 45;
constexpr int kArpOrderList = 46;
constexpr int kArpLength = 47;
constexpr int kRecorderDisplay = 48;
constexpr int kRecorderRecord = 49;
constexpr int kRecorderStop = 50;
constexpr int kClockTap = 51;
constexpr int kChorusTypeList = 55;
constexpr int kDelayTypeList = 56;
constexpr int kReverbTypeList = 57;
constexpr int kExciterTypeList = 59;
constexpr int kBodyList = 62;
constexpr int kSoundboardList = 63;
constexpr int kDistortionTypeList = 65;
constexpr int kSignalLed = 66;
constexpr int kLock = 67;
constexpr int kPanelARadio = 68;
constexpr int kPanelBRadio = 69;
constexpr int kCompare = 70;
constexpr int kExciterIndicator = 71;
constexpr int kPolyphonyList = 73;
constexpr int kMidiChannelList = 74;
constexpr int kPluginMenu = 75;
constexpr int kMidiLed = 78;
}  // namespace lyrant_sprite

// The bitmap font: glyphs 9 pixels high side by side on sheet 0 from (0, 110).
constexpr int kLyrantFontGlyphCount = 81;
constexpr int kLyrantFontX = 0;
constexpr int kLyrantFontY = 110;
constexpr int kLyrantFontGlyphHeight = 9;
constexpr int kLyrantFontStripWidth = 427;
extern const int32_t kLyrantFontGlyphWidths[kLyrantFontGlyphCount];
// The glyph of each character code below 128: blank 0, "0"-"9" 1-10, "a"-"z" 11-36, "A"-"Z"
// 37-62, then + - = _ \ / , . ! @ # $ % ? & * ( ) 63-80; every other code the blank.
constexpr int kLyrantFontMapSize = 128;
extern const std::array<int32_t, kLyrantFontMapSize> kLyrantFontCharacterMap;
// The characters of glyphs 63 to 80, in glyph order.
extern const char* const kLyrantFontSymbols;
// The glyph a character draws; -1 for codes from 128 on, which draw nothing.
int lyrant_font_glyph(int character);
