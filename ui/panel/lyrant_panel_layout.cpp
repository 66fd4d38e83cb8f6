/*
 * Describes the panel as constant tables of controls, sub-page switchers and section menus, and
 * answers a few questions about their rows. Small builders fill a row for each kind of control
 * from one base row, so a table line states only what is particular to it. Rows on panel, page_a
 * and page_b carry full panel coordinates, while rows on the s panes count from their own corner,
 * which lyrant_pane_origin finds in the switcher table. The item arrays end in nullptr, which
 * lyrant_item_count needs to stop.
 */
#include "ui/panel/lyrant_panel_layout.h"

#include "modular/modular.h"
#include "ui/sprites/lyrant_sprite_table.h"

namespace lyrant_panel {
// Item 0 reads 2; from item 1 on the text is four times the index, so item 3 reads 12 and item 8
// reads 32.
const char* const kPolyphonyItems[] = {"2", "4", "8", "12", "16", "20", "24", "28", "32", nullptr};
// Omni takes item 0, so a channel's index equals its number: item 16 reads 16, which makes 17
// items.
const char* const kMidiChannelItems[] = {"Omni", "1",  "2",  "3",  "4",  "5",  "6",
                                         "7",    "8",  "9",  "10", "11", "12", "13",
                                         "14",   "15", "16", nullptr};
// Off, then eight note lengths from long to short, each dotted, plain and triplet, which makes 25
// items. The figure counts quarter notes: 4 is a whole note, 4d lasts 6 quarters and 4t two thirds
// of 4. The plain entry of length g, counted from 0, is item 3g + 2, so the quarter note, length
// 4, is item 14. Chorus, delay, arpeggiator and filter LFO share this array, so an edit reaches
// four lists.
const char* const kSyncItems[] = {"Off",
                                  "16d",
                                  "16",
                                  "16t",
                                  "8d",
                                  "8",
                                  "8t",
                                  "4d (Dotted Whole Note)",
                                  "4 (Whole Note)",
                                  "4t (Whole Note Triplet)",
                                  "2d (Dotted Half Note)",
                                  "2 (Half Note)",
                                  "2t (Half Note Triplet)",
                                  "1d (Dotted Quarter Note)",
                                  "1 (Quarter Note)",
                                  "1t (Quarter Note Triplet)",
                                  "1/2d (Dotted Eighth Note)",
                                  "1/2 (Eighth Note)",
                                  "1/2t (Eighth Note Triplet)",
                                  "1/4d (Dotted Sixteenth Note)",
                                  "1/4 (Sixteenth Note)",
                                  "1/4t (Sixteenth Note Triplet)",
                                  "1/8d",
                                  "1/8",
                                  "1/8t",
                                  nullptr};
}  // namespace lyrant_panel

namespace {

using M = LyrantModule;
using P = LyrantPane;
using K = LyrantControlKind;
namespace sprite = lyrant_sprite;
using lyrant_panel::kSyncItems;

// Effects, vibrato, filter, filter LFO, filter envelope, equalizer and distortion are switched
// through this one number; the arpeggiator has its own switch, 136 in the keyboard module, and
// portamento uses 1.
constexpr int kOnOff = LyrantSynth::kOnOffParameter;

const char* const kClockSources[] = {"Internal Clock", "External Clock", nullptr};
// Bypass is item 0 in all three effect type lists. They are parameters 3, 4 and 5 of the effects
// module, not of the chorus, delay and reverb modules whose knobs stand below them.
const char* const kChorusTypes[] = {"Bypass",     "Chorus I",          "Chorus I (Stereo)",
                                    "Chorus II",  "Chorus II (Stereo)", "Chorus III",
                                    "Chorus III (stereo)", "Flanger I", "Flanger I (Stereo)",
                                    "Flanger II", "Flanger II (Stereo)", "Vibrato",
                                    nullptr};
const char* const kDelayTypes[] = {"Bypass",       "Digital",     "Ping Pong I",
                                   "Ping Pong I (HiCut)", "Ping Pong II", "Ping Pong II (HiCut)",
                                   "Slap Back",    "Studio",      "Tape",
                                   nullptr};
// The variants differ from room to room, so they have no fixed offset: Club has one at item 2,
// Hall has two at 5 and 6, and Large Hall has just the Echo at 8.
const char* const kReverbTypes[] = {"Bypass",     "Club",         "Club (Bright)",
                                    "Drum Studio", "Hall",        "Hall (Bright)",
                                    "Hall (Echo)", "Large Hall",  "Large Hall (Echo)",
                                    "Small Room", nullptr};
const char* const kUnisonModes[] = {"Off", "2", "4", nullptr};
const char* const kMonoPoly[] = {"Mono", "Poly", nullptr};
const char* const kNotePriorities[] = {"High note priority", "Low note priority",
                                       "Last note priority", nullptr};
const char* const kArpeggiatorSpans[] = {"Low", "High", "Wide", nullptr};
const char* const kArpeggiatorOrders[] = {"Forward", "Backward", "Rock'N'Roll Exclusive",
                                          "Rock'N'Roll Inclusive", "Chord", nullptr};
const char* const kPortamentoModes[] = {"Proportional", "Constant", nullptr};
const char* const kLfoShapes[] = {"Sine", "Triangle", "Rectangle", "Random 1", "Random 2",
                                  nullptr};
// kExciterMenu lists its default settings in this same order, so an index names the same exciter
// in both: Hammer 2 is at 2 here and there.
const char* const kExciterTypes[] = {"Bow", "Hammer 1", "Hammer 2 (Bouncing)", "Plectrum",
                                     nullptr};
const char* const kFilterTypes[] = {"Lowpass", "Bandpass", "Notch", "Highpass", "Formant",
                                    nullptr};
const char* const kFilterSlopes[] = {"2", "4", nullptr};
const char* const kBodies[] = {"Off", "Piano", "Guitar", "Violin", "Generic", nullptr};
const char* const kBodySizes[] = {"Tiny", "Small", "Medium", "Large", "Huge", nullptr};
const char* const kDistortionTypes[] = {"Mellow", "Bright", "Vintage", "Crunch",
                                        "Lead",   "Metal",  nullptr};

// Builds the row the other builders start from, with the optional parts off: no items, not
// vertical, an empty number range, and zero gap, extra and maximum. Being constexpr, the builders
// let rows be worked out at compile time.
constexpr LyrantControlPlacement Base(M module, int parameter, P pane, K kind, int x, int y,
                                      int sprite) {
  // These values match the members by position, so adding or moving a member of
  // LyrantControlPlacement means changing this line too. The builders set their own members by
  // name and are not affected.
  return LyrantControlPlacement{module, parameter, pane,    kind,    x, y, sprite, 0, false,
                                false,  0,         0,    nullptr, {0, 0, 0, ' '}};
}

// A row that gives only module, parameter, pane and position gets the large knob. Just two rows
// set halve, parameters 8 and 7 of the filter envelope, and they must spell out the 0 gap to reach
// it.
constexpr LyrantControlPlacement Knob(M module, int parameter, P pane, int x, int y,
                                      int sprite = sprite::kLargeKnob, int led_gap = 0,
                                      bool halve = false) {
  LyrantControlPlacement c = Base(module, parameter, pane, K::knob, x, y, sprite);
  c.led_gap = led_gap;
  c.halve = halve;
  return c;
}

// Works as Knob does, but sprite and gap have no defaults, so each row must state both. The
// effects knobs use a gap of 4, the others 3.
constexpr LyrantControlPlacement LedKnob(M module, int parameter, P pane, int x, int y,
                                         int sprite, int led_gap) {
  return Knob(module, parameter, pane, x, y, sprite, led_gap);
}

// Places a number chooser, which has a range in place of an array and no sprite, hence the -1.
// items stays null, so the count comes from numbers: {377, 128, 3, ' '} gives 128 choices.
constexpr LyrantControlPlacement Numbers(M module, int parameter, P pane, int x, int y,
                                         LyrantNumberItems numbers) {
  LyrantControlPlacement c = Base(module, parameter, pane, K::text_selector, x, y, -1);
  c.numbers = numbers;
  return c;
}

// A selector carries neither items nor a number range, so lyrant_item_count gives 0 for it. The
// four vertical rows pass an extra of 1; the horizontal one, the arpeggiator length, passes 0.
constexpr LyrantControlPlacement Selector(M module, int parameter, P pane, int x, int y,
                                          int sprite, bool vertical, int extra) {
  LyrantControlPlacement c = Base(module, parameter, pane, K::selector, x, y, sprite);
  c.vertical = vertical;
  c.extra = extra;
  return c;
}

constexpr LyrantControlPlacement Toggle(M module, int parameter, P pane, int x, int y,
                                        int sprite = sprite::kToggle) {
  return Base(module, parameter, pane, K::toggle, x, y, sprite);
}

constexpr LyrantControlPlacement Momentary(M module, int parameter, P pane, int x, int y,
                                           int sprite) {
  return Base(module, parameter, pane, K::momentary, x, y, sprite);
}

// The one text row, the recorder's file name at (575, 86), shares its position with the button row
// after it, so the two must be moved together.
constexpr LyrantControlPlacement Text(M module, int parameter, P pane, int x, int y) {
  return Base(module, parameter, pane, K::text, x, y, -1);
}

// maximum is 127 for the output and signal levels and 3 for the exciter indicator. Each output
// side has two meters at one position, parameter 20 and the peak meter's 22, so the pair must be
// moved together.
constexpr LyrantControlPlacement Meter(M module, int parameter, P pane, int x, int y, int sprite,
                                       int maximum) {
  LyrantControlPlacement c = Base(module, parameter, pane, K::meter, x, y, sprite);
  c.maximum = maximum;
  return c;
}

// Only the pointer is stored, so items must be an array that lives as long as the table. It must
// also end in nullptr, or lyrant_item_count would read past its end.
constexpr LyrantControlPlacement List(M module, int parameter, P pane, int x, int y, int sprite,
                                      const char* const* items) {
  LyrantControlPlacement c = Base(module, parameter, pane, K::list, x, y, sprite);
  c.items = items;
  return c;
}

constexpr int kMedium = sprite::kMediumKnob;
constexpr int kSmall = sprite::kSmallKnob;
// The arpeggiator's step sprites change every four steps, not at each step: parameters 120 to 123
// use kOdd, 124 to 127 kEven, then the same again. Step n, counted from 0, is parameter 120 + n at
// x = 414 + 7n, so the last, n = 15, is parameter 135 at 519.
constexpr int kOdd = sprite::kArpStepOdd;
constexpr int kEven = sprite::kArpStepEven;

}  // namespace

// In creation order: the lists take their item numbers in this order.
const LyrantControlPlacement kLyrantControls[kLyrantControlCount] = {
    // The clock: tempo, tap and source.
    Numbers(M::clock, 2, P::page_a, 90, 86, {1, 999, 3, ' '}),
    Numbers(M::clock, 3, P::page_a, 112, 86, {0, 10, 1, ' '}),
    Momentary(M::clock, 7, P::page_a, 88, 97, sprite::kClockTap),
    List(M::clock, 4, P::page_a, 89, 127, sprite::kClockSourceList, kClockSources),
    // The top strip: volume and the output meters.
    Knob(M::volume, 1, P::panel, 584, 10),
    Meter(M::left_level, 20, P::panel, 625, 10, sprite::kOutputMeter, 127),
    Meter(M::right_level, 20, P::panel, 625, 30, sprite::kOutputMeter, 127),
    Meter(M::left_level, 22, P::panel, 625, 10, sprite::kOutputPeakMeter, 127),
    Meter(M::right_level, 22, P::panel, 625, 30, sprite::kOutputPeakMeter, 127),
    // The effects.
    Toggle(M::effects, kOnOff, P::page_a, 374, 56),
    Selector(M::effects, 2, P::page_a, 156, 85, sprite::kEffectsTopology, true, 1),
    List(M::effects, 3, P::page_a, 217, 85, sprite::kChorusTypeList, kChorusTypes),
    List(M::effects, 4, P::page_a, 331, 85, sprite::kDelayTypeList, kDelayTypes),
    List(M::effects, 5, P::page_a, 444, 85, sprite::kReverbTypeList, kReverbTypes),
    List(M::chorus, 4, P::page_a, 280, 85, sprite::kSyncList, kSyncItems),
    LedKnob(M::chorus, 17, P::page_a, 219, 100, sprite::kLargeKnob, 4),
    Knob(M::chorus, 20, P::page_a, 254, 108),
    Knob(M::chorus, 10, P::page_a, 289, 108),
    List(M::delay, 1, P::page_a, 394, 85, sprite::kSyncList, kSyncItems),
    LedKnob(M::delay, 7, P::page_a, 333, 100, sprite::kLargeKnob, 4),
    Knob(M::delay, 6, P::page_a, 368, 108),
    Knob(M::delay, 5, P::page_a, 403, 108),
    LedKnob(M::reverb, 6, P::page_a, 446, 100, sprite::kLargeKnob, 4),
    Knob(M::reverb, 2, P::page_a, 481, 108),
    Knob(M::reverb, 4, P::page_a, 516, 108),
    // The recorder: file name, its chooser, record and stop.
    Text(M::recorder, 10, P::page_a, 575, 86),
    Momentary(M::recorder, 11, P::page_a, 575, 86, sprite::kRecorderDisplay),
    Toggle(M::recorder, 1, P::page_a, 572, 106, sprite::kRecorderRecord),
    Momentary(M::recorder, 2, P::page_a, 572, 118, sprite::kRecorderStop),
    // The keyboard: tuning, transposition, voices and their spread.
    Numbers(M::keyboard, 10, P::page_a, 243, 240, {377, 128, 3, ' '}),
    Numbers(M::keyboard, 11, P::page_a, 265, 240, {0, 100, 2, '0'}),
    Selector(M::keyboard, 12, P::page_a, 297, 239, sprite::kOctaveSelector, true, 1),
    Selector(M::keyboard, 13, P::page_a, 339, 239, sprite::kSemitoneSelector, true, 1),
    List(M::keyboard, 7, P::page_a, 242, 267, sprite::kUnisonList, kUnisonModes),
    List(M::keyboard, 5, P::page_a, 284, 267, sprite::kMonoPolyList, kMonoPoly),
    List(M::keyboard, 6, P::page_a, 333, 267, sprite::kPriorityList, kNotePriorities),
    Knob(M::keyboard, 8, P::page_a, 243, 287, kMedium),
    Knob(M::keyboard, 9, P::page_a, 278, 287, kMedium),
    LedKnob(M::keyboard, 2, P::page_a, 313, 280, kMedium, 3),
    Knob(M::keyboard, 3, P::page_a, 348, 287, kMedium),
    // The arpeggiator (parameters of the keyboard).
    Toggle(M::keyboard, 136, P::page_a, 509, 213),
    Selector(M::keyboard, 137, P::page_a, 414, 236, sprite::kArpLength, false, 0),
    Toggle(M::keyboard, 120, P::page_a, 414, 243, kOdd),
    Toggle(M::keyboard, 121, P::page_a, 421, 243, kOdd),
    Toggle(M::keyboard, 122, P::page_a, 428, 243, kOdd),
    Toggle(M::keyboard, 123, P::page_a, 435, 243, kOdd),
    Toggle(M::keyboard, 124, P::page_a, 442, 243, kEven),
    Toggle(M::keyboard, 125, P::page_a, 449, 243, kEven),
    Toggle(M::keyboard, 126, P::page_a, 456, 243, kEven),
    Toggle(M::keyboard, 127, P::page_a, 463, 243, kEven),
    Toggle(M::keyboard, 128, P::page_a, 470, 243, kOdd),
    Toggle(M::keyboard, 129, P::page_a, 477, 243, kOdd),
    Toggle(M::keyboard, 130, P::page_a, 484, 243, kOdd),
    Toggle(M::keyboard, 131, P::page_a, 491, 243, kOdd),
    Toggle(M::keyboard, 132, P::page_a, 498, 243, kEven),
    Toggle(M::keyboard, 133, P::page_a, 505, 243, kEven),
    Toggle(M::keyboard, 134, P::page_a, 512, 243, kEven),
    Toggle(M::keyboard, 135, P::page_a, 519, 243, kEven),
    List(M::keyboard, 141, P::page_a, 415, 267, sprite::kSyncList, kSyncItems),
    Selector(M::keyboard, 138, P::page_a, 456, 267, sprite::kArpOctaveSelector, true, 1),
    List(M::keyboard, 139, P::page_a, 492, 267, sprite::kArpSpanList, kArpeggiatorSpans),
    Knob(M::keyboard, 142, P::page_a, 417, 290),
    List(M::keyboard, 140, P::page_a, 450, 295, sprite::kArpOrderList, kArpeggiatorOrders),
    Toggle(M::keyboard, 143, P::page_a, 506, 295, sprite::kOption),
    // Vibrato.
    Toggle(M::vibrato, kOnOff, P::page_a, 167, 222),
    Knob(M::vibrato, 5, P::page_a, 87, 240),
    Knob(M::vibrato, 4, P::page_a, 131, 243, kMedium),
    Knob(M::vibrato, 7, P::page_a, 171, 240),
    Knob(M::vibrato, 2, P::page_a, 89, 282, kMedium),
    Knob(M::vibrato, 3, P::page_a, 131, 282, kMedium),
    Knob(M::vibrato, 6, P::page_a, 173, 282, kSmall),
    // Portamento.
    Toggle(M::portamento, 1, P::page_a, 661, 241),
    Knob(M::portamento, 2, P::page_a, 571, 262),
    List(M::portamento, 3, P::page_a, 603, 267, sprite::kPortamentoModeList, kPortamentoModes),
    Toggle(M::portamento, 4, P::page_a, 660, 267, sprite::kOption),
    // The filter's LFO.
    Toggle(M::filter_lfo, kOnOff, P::page_b, 470, 371),
    List(M::filter_lfo, 5, P::page_b, 462, 397, sprite::kSyncList, kSyncItems),
    List(M::filter_lfo, 6, P::page_b, 413, 397, sprite::kLfoWaveList, kLfoShapes),
    Knob(M::filter_lfo, 11, P::page_b, 443, 420),
    Knob(M::filter_lfo, 14, P::page_b, 480, 423, kMedium),
    Knob(M::filter_lfo, 15, P::page_b, 410, 423, kMedium),
    // The string.
    Knob(M::string, 5, P::page_b, 244, 241),
    Knob(M::string, 1, P::page_b, 278, 241),
    Knob(M::string, 8, P::page_b, 310, 241),
    Knob(M::string, 6, P::s1_1, 1, 7, kSmall),
    Toggle(M::string, 7, P::s1_1, 17, 1),
    Knob(M::string, 3, P::s1_1, 35, 7, kSmall),
    Toggle(M::string, 4, P::s1_1, 51, 1),
    Knob(M::string, 2, P::s1_2, 35, 7, kSmall),
    // The exciter.
    Toggle(M::string, 11, P::page_b, 141, 202),
    List(M::string, 10, P::page_b, 83, 225, sprite::kExciterTypeList, kExciterTypes),
    Knob(M::string, 13, P::page_b, 53, 244),
    Knob(M::string, 14, P::page_b, 89, 244),
    Knob(M::string, 15, P::page_b, 123, 244),
    Knob(M::string, 20, P::page_b, 107, 304, kMedium),
    Knob(M::string, 128, P::s2_1, 1, 7, kSmall),
    Toggle(M::string, 129, P::s2_1, 17, 2),
    Knob(M::string, 132, P::s2_1, 37, 7, kSmall),
    Toggle(M::string, 133, P::s2_1, 52, 2),
    Knob(M::string, 136, P::s2_1, 71, 7, kSmall),
    Toggle(M::string, 137, P::s2_1, 87, 2),
    Knob(M::string, 130, P::s2_2, 1, 7, kSmall),
    Toggle(M::string, 131, P::s2_2, 17, 2),
    Knob(M::string, 134, P::s2_2, 37, 7, kSmall),
    Toggle(M::string, 135, P::s2_2, 52, 2),
    Knob(M::string, 138, P::s2_2, 71, 7, kSmall),
    Toggle(M::string, 139, P::s2_2, 87, 2),
    Meter(M::string, 1024, P::page_b, 49, 266, sprite::kExciterIndicator, 3),
    // The damper.
    Toggle(M::string, 44, P::page_b, 311, 46),
    Knob(M::string, 30, P::page_b, 242, 61),
    Knob(M::string, 33, P::page_b, 277, 61),
    Knob(M::string, 36, P::page_b, 312, 61),
    Knob(M::string, 31, P::page_b, 242, 99, kSmall),
    Toggle(M::string, 32, P::page_b, 258, 93),
    Knob(M::string, 34, P::page_b, 279, 99, kSmall),
    Toggle(M::string, 35, P::page_b, 295, 93),
    Knob(M::string, 37, P::page_b, 314, 99, kSmall),
    Toggle(M::string, 38, P::page_b, 329, 93),
    Knob(M::string, 39, P::page_b, 276, 124),
    Toggle(M::string, 45, P::page_b, 316, 134, sprite::kOption),
    // The termination: finger and fret.
    Toggle(M::string, 63, P::page_b, 322, 384),
    Knob(M::string, 69, P::page_b, 241, 407),
    Knob(M::string, 64, P::page_b, 271, 407),
    Knob(M::string, 80, P::page_b, 309, 407),
    Knob(M::string, 65, P::s3_1, 1, 6, kSmall),
    Toggle(M::string, 66, P::s3_1, 17, 1),
    Knob(M::string, 67, P::s3_2, 1, 6, kSmall),
    Toggle(M::string, 68, P::s3_2, 17, 1),
    // The geometry: where the exciter and the damper touch the string.
    Knob(M::string, 90, P::page_b, 65, 90),
    Toggle(M::string, 91, P::page_b, 86, 88),
    Knob(M::string, 92, P::s4_1, 1, 7, kSmall),
    Toggle(M::string, 93, P::s4_1, 17, 1),
    Knob(M::string, 94, P::s4_2, 1, 7, kSmall),
    Toggle(M::string, 95, P::s4_2, 17, 1),
    Knob(M::string, 100, P::page_b, 132, 90),
    Toggle(M::string, 101, P::page_b, 153, 88),
    Knob(M::string, 102, P::s4_1, 68, 7, kSmall),
    Toggle(M::string, 103, P::s4_1, 84, 1),
    Knob(M::string, 104, P::s4_2, 68, 7, kSmall),
    Toggle(M::string, 105, P::s4_2, 84, 1),
    // The filter.
    Toggle(M::filter, kOnOff, P::page_b, 476, 210),
    List(M::filter, 16, P::page_b, 418, 233, sprite::kFilterTypeList, kFilterTypes),
    List(M::filter, 17, P::page_b, 474, 233, sprite::kFilterSlopeList, kFilterSlopes),
    Knob(M::filter, 2, P::page_b, 413, 253),
    Knob(M::filter, 3, P::page_b, 448, 253),
    LedKnob(M::filter, 4, P::s5_1, 1, 7, kSmall, 3),
    Toggle(M::filter, 5, P::s5_1, 17, 8),
    LedKnob(M::filter, 10, P::s5_1, 36, 7, kSmall, 3),
    Toggle(M::filter, 11, P::s5_1, 52, 8),
    LedKnob(M::filter, 6, P::s5_2, 1, 7, kSmall, 3),
    Toggle(M::filter, 7, P::s5_2, 17, 8),
    LedKnob(M::filter, 12, P::s5_2, 36, 7, kSmall, 3),
    Toggle(M::filter, 13, P::s5_2, 52, 8),
    LedKnob(M::filter, 8, P::s5_3, 1, 7, kSmall, 3),
    Toggle(M::filter, 9, P::s5_3, 17, 8),
    LedKnob(M::filter, 14, P::s5_3, 36, 7, kSmall, 3),
    Toggle(M::filter, 15, P::s5_3, 52, 8),
    // The filter's envelope.
    Toggle(M::filter_env, kOnOff, P::page_b, 489, 84),
    Knob(M::filter_env, 1, P::page_b, 397, 104),
    Knob(M::filter_env, 2, P::page_b, 429, 104),
    Knob(M::filter_env, 3, P::page_b, 462, 104),
    Knob(M::filter_env, 4, P::page_b, 494, 104),
    Knob(M::filter_env, 8, P::page_b, 399, 143, kSmall, 0, true),
    Knob(M::filter_env, 7, P::page_b, 463, 143, kSmall, 0, true),
    // Body and soundboard.
    List(M::body, 1, P::page_b, 592, 233, sprite::kBodyList, kBodies),
    List(M::soundboard, 1, P::page_b, 662, 233, sprite::kSoundboardList, kBodySizes),
    Knob(M::soundboard, 2, P::page_b, 583, 252),
    Knob(M::soundboard, 4, P::page_b, 645, 252),
    Knob(M::soundboard, 3, P::page_b, 614, 252),
    Knob(M::body, 2, P::page_b, 675, 252),
    LedKnob(M::soundboard, 6, P::page_b, 629, 286, sprite::kLargeKnob, 3),
    Meter(M::signal_led, 20, P::page_b, 669, 303, sprite::kSignalLed, 127),
    // The equalizer.
    Toggle(M::eq, kOnOff, P::page_b, 649, 36),
    LedKnob(M::eq, 3, P::page_b, 591, 57, sprite::kLargeKnob, 3),
    LedKnob(M::eq, 5, P::page_b, 626, 57, sprite::kLargeKnob, 3),
    LedKnob(M::eq, 8, P::page_b, 661, 57, sprite::kLargeKnob, 3),
    Knob(M::eq, 2, P::page_b, 591, 103),
    Knob(M::eq, 4, P::page_b, 626, 103),
    Knob(M::eq, 7, P::page_b, 661, 103),
    Knob(M::eq, 6, P::page_b, 629, 140, kMedium),
    Knob(M::eq, 9, P::page_b, 661, 147),
    // Distortion.
    Toggle(M::distortion, kOnOff, P::page_b, 675, 372),
    List(M::distortion, 4, P::page_b, 607, 397, sprite::kDistortionTypeList, kDistortionTypes),
    Knob(M::distortion, 1, P::page_b, 592, 421),
    Knob(M::distortion, 2, P::page_b, 627, 421),
    Knob(M::distortion, 3, P::page_b, 662, 421),
    // The pickup.
    Knob(M::string, 106, P::page_b, 102, 400),
    Toggle(M::string, 107, P::page_b, 134, 383),
};

// Counts the choices a control offers, from its number range or by walking its array up to the
// nullptr, which is not counted: kUnisonModes gives 3. Controls without either, such as knobs and
// toggles, give 0.
int lyrant_item_count(const LyrantControlPlacement& control) {
  // This must come before the array walk: a number chooser has null items and would otherwise be
  // counted as 0.
  if (control.kind == LyrantControlKind::text_selector) return control.numbers.count;
  int count = 0;
  if (control.items) {
    while (control.items[count]) ++count;
  }
  return count;
}

// Finds out whether the module knows the control's parameter by reading it and looking only at the
// status: 0 means present, anything else absent. The value read is dropped.
bool lyrant_control_has_parameter(const LyrantControlPlacement& control, t_module* module) {
  // Tested before the kinds, so without a module even a meter or a button is reported as absent.
  if (!module) return false;
  switch (control.kind) {
    // These kinds count as present without a read, so a wrong parameter number in a meter, text or
    // momentary row is not noticed here. The exciter indicator's 1024 is one number that is never
    // asked for.
    case LyrantControlKind::meter:
    case LyrantControlKind::text:
    case LyrantControlKind::momentary:
      return true;
    default:
      break;
  }
  // Zeroed so that message_free_text sees defined contents even if get_parameter fails without
  // writing anything.
  t_message message{};
  const bool has = module->slots.get_parameter(module, control.parameter, &message) == 0;
  // The read may have left text in the message, so it is released after success and failure alike;
  // returning straight from the read would skip this.
  message_free_text(&message);
  return has;
}

// Each row names only its first pane and its number of buttons, one button per pane, so the panes
// of a row must be consecutive and in order in LyrantPane: 3 buttons from s5_1 cover s5_2 and s5_3
// as well. Rows must not overlap, because lyrant_pane_origin stops at the first match.
const LyrantSubPageSwitcher kLyrantSubPageSwitchers[kLyrantSubPageSwitcherCount] = {
    {308, 280, 23, 14, 2, 245, 272, 58, 25, P::s1_1},
    {152, 284, 23, 14, 2, 54, 274, 93, 25, P::s2_1},
    {300, 445, 23, 14, 2, 272, 438, 23, 25, P::s3_1},
    {98, 138, 23, 14, 2, 65, 130, 93, 25, P::s4_1},
    {476, 291, 23, 22, 3, 413, 279, 58, 32, P::s5_1},
};

// Maps a pane to the main pane that holds it. Sub-panes are not looked up but all put on page_b,
// where the present switchers are; one added to page_a would need its own case here.
LyrantPane lyrant_page_of(LyrantPane pane) {
  switch (pane) {
    case P::panel:
    case P::page_a:
    case P::page_b:
      return pane;
    default:
      return P::page_b;
  }
}

// Gives the corner from which a pane's control coordinates are counted. A pane no switcher covers
// gets (0, 0), the same answer as a main pane, so the caller cannot tell that the search failed.
void lyrant_pane_origin(LyrantPane pane, int* x, int* y) {
  *x = 0;
  *y = 0;
  // Rows on the main panes already hold full panel coordinates, such as (669, 303) on page_b, so
  // their origin stays at zero.
  if (pane == P::panel || pane == P::page_a || pane == P::page_b) return;
  for (const LyrantSubPageSwitcher& switcher : kLyrantSubPageSwitchers) {
    const int first = static_cast<int>(switcher.first_pane);
    const int index = static_cast<int>(pane);
    // The upper end is excluded: with 3 buttons from s5_1, distances 0, 1 and 2 match s5_1, s5_2
    // and s5_3, and 3 does not. Panes of one row share an origin because they take turns in the
    // same area.
    if (index >= first && index < first + switcher.buttons) {
      *x = switcher.page_x;
      *y = switcher.page_y;
      return;
    }
  }
}

namespace {
// Eight of the fifteen section menus share this array, so an entry added here appears in all
// eight.
const char* const kDefaultSettings[] = {"Default Settings", nullptr};
// The dash is an entry too and takes index 1, so pattern n is at index n + 1: Load Pattern 1 at 2,
// Load Pattern 8 at 9.
const char* const kArpeggiatorMenu[] = {
    "Default Settings", "-",              "Load Pattern 1", "Load Pattern 2", "Load Pattern 3",
    "Load Pattern 4",   "Load Pattern 5", "Load Pattern 6", "Load Pattern 7", "Load Pattern 8",
    nullptr};
const char* const kWithModulations[] = {"Default Settings", "Reset Modulations", nullptr};
// Four default entries push Reset Modulations to index 4, while kWithModulations has it at 1, so
// an index means nothing without knowing which menu it came from.
const char* const kExciterMenu[] = {"Default Settings for Bow", "Default Settings for Hammer 1",
                                    "Default Settings for Hammer 2",
                                    "Default Settings for Plectrum", "Reset Modulations",
                                    nullptr};
constexpr int kArrow = sprite::kListArrow;
constexpr int kMenu = sprite::kSectionMenu;
}  // namespace

// The number after the sprite differs in each row and rises by 20, more than the ten entries of
// the longest menu. The module does not identify a row, since the keyboard has two menus and the
// string five.
const LyrantSectionMenu kLyrantSectionMenus[kLyrantSectionMenuCount] = {
    {P::page_a, 266, 210, kMenu, 33000, kDefaultSettings, M::keyboard},
    {P::page_a, 106, 219, kMenu, 33020, kDefaultSettings, M::vibrato},
    {P::page_a, 578, 238, kMenu, 33040, kDefaultSettings, M::portamento},
    {P::page_a, 423, 210, kMenu, 33060, kArpeggiatorMenu, M::keyboard},
    {P::page_b, 79, 56, kMenu, 33080, kWithModulations, M::string},
    {P::page_b, 76, 200, kArrow, 33100, kExciterMenu, M::string},
    {P::page_b, 260, 44, kArrow, 33120, kWithModulations, M::string},
    {P::page_b, 261, 225, kArrow, 33140, kWithModulations, M::string},
    {P::page_b, 248, 382, kArrow, 33160, kWithModulations, M::string},
    {P::page_b, 419, 81, kMenu, 33180, kDefaultSettings, M::filter_env},
    {P::page_b, 428, 208, kArrow, 33200, kWithModulations, M::filter},
    {P::page_b, 434, 368, kMenu, 33220, kDefaultSettings, M::filter_lfo},
    {P::page_b, 616, 33, kMenu, 33240, kDefaultSettings, M::eq},
    {P::page_b, 616, 208, kArrow, 33260, kDefaultSettings, M::body},
    {P::page_b, 598, 369, kMenu, 33280, kDefaultSettings, M::distortion},
};
