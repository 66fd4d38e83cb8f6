/*
 * Checks the text shown for a parameter, first by calling parameter_display_text directly with a
 * kind, a position and a value, then through GetDisplayText on real parameters, which supply their
 * own kind, position and value.
 */
#include "modular/parameter_display.h"

#include <gtest/gtest.h>

#include "modular/parameter.h"
#include "modular/parameter_t.h"

namespace {

// Position and value are set independently, even where no real parameter would pair them, to show
// which of the two a kind goes by.
struct DisplayCase {
  int kind;
  int position;
  float value;
  const char* text;
};

// Decimals shrink as numbers grow: 0.5 gives "0.50", 5 gives "5.0" and 50 gives "50".
TEST(ParameterDisplay, TextsByKind) {
  // The off-at-zero kinds test the position, not the value: 3 seconds at position 0 reads "0 s".
  // Position 64 shows as exactly 50%, though 64 / 127 is 50.4%. Percentages are cut, not rounded:
  // 0.29 as a float lies just under 0.29, hence "28%". A gain of 0.5 is 20 * log10(0.5), about
  // -6.0 dB, and a period of 4 is 1 / 4 s, or 250 ms. Kinds outside the known range give an empty
  // text.
  const DisplayCase cases[] = {
      {display_position, 64, 0, "64"},
      {display_plain, 0, 0.5f, "0.50"},
      {display_plain, 0, 5, "5.0"},
      {display_plain, 0, 50, "50"},
      {display_plain, 0, -0.25f, "-0.25"},
      {display_plain_alt, 0, 5, "5.0"},
      {display_position_percent, 64, 0, "50%"},
      {display_position_percent, 0, 0, "0%"},
      {display_position_percent, 1, 0, "0.787%"},
      {display_position_percent, 63, 0, "49.6%"},
      {display_position_percent, 127, 0, "100%"},
      {display_hertz, 0, 440, "440.0 Hz"},
      {display_hertz, 0, 5, "5.00 Hz"},
      {display_hertz, 0, 12000, "12000 Hz"},
      {display_hertz, 0, -50, "-50.00 Hz"},
      {display_decibels, 0, -3, "-3.0 dB"},
      {display_decibels, 0, -12, "-12 dB"},
      {display_decibels_off_at_zero, 0, -3, "-inf dB"},
      {display_decibels_off_at_zero, 5, -3, "-3.0 dB"},
      {display_percent, 0, 0.29f, "28%"},
      {display_percent, 0, 0.5f, "50%"},
      {display_percent_off_at_zero, 0, 0.5f, "0%"},
      {display_percent_off_at_zero, 1, 0.5f, "50%"},
      {display_bpm, 0, 99.5f, "99.5 BPM"},
      {display_bpm, 0, 120, "120 BPM"},
      {display_off_on, 0, 1, "Off"},
      {display_off_on, 1, 0, "On"},
      {display_off_on, -1, 0, "On"},
      {display_gain_decibels, 0, 1, "0.0 dB"},
      {display_gain_decibels, 0, 0.5f, "-6.0 dB"},
      {display_gain_decibels, 0, 0.01f, "-40 dB"},
      {display_gain_decibels, 0, 0, "-inf dB"},
      {display_gain_decibels_off_at_zero, 0, 1, "-inf dB"},
      {display_gain_decibels_off_at_zero, 3, 0, "-inf dB"},
      {display_gain_decibels_off_at_zero, 3, 0.5f, "-6.0 dB"},
      {display_hertz_as_bpm, 0, 2, "120 BPM"},
      {display_hertz_as_bpm, 0, 1, "60.0 BPM"},
      {display_bpm_as_hertz, 0, 120, "2.0 Hz"},
      {display_seconds, 0, 0.0125f, "12 ms"},
      {display_seconds, 0, 2.5f, "2.5 s"},
      {display_seconds, 0, 150, "150 s"},
      {display_seconds, 0, -0.5f, "-500 ms"},
      {display_seconds_off_at_zero, 0, 3, "0 s"},
      {display_seconds_off_at_zero, 2, -0.5f, "-0.5 s"},
      {display_seconds_off_at_zero, 2, 0.25f, "250 ms"},
      {display_milliseconds, 0, 0.0125f, "12.50 ms"},
      {display_mono_stereo, 0, 0, "Mono"},
      {display_mono_stereo, 1, 0, "Stereo"},
      {display_triangular_rhodes, 0, 0, "Triangular"},
      {display_triangular_rhodes, -1, 0, "Rhodes"},
      {display_internal_external, 0, 0, "Internal"},
      {display_internal_external, 1, 0, "External"},
      {display_period, 0, 4, "250 ms"},
      {display_period, 0, 0.5f, "2.0 s"},
      {display_mono_poly, 0, 0, "Mono"},
      {display_mono_poly, 1, 0, "Poly"},
      {23, 0, 1, ""},
      {-1, 0, 1, ""},
  };
  for (const DisplayCase& c : cases) {
    // The message names the failing row, since all rows share this one check.
    EXPECT_EQ(parameter_display_text(c.kind, c.position, c.value), c.text)
        << "kind " << c.kind << " position " << c.position << " value " << c.value;
  }
}

TEST(ParameterDisplay, ParametersFormatTheirPositionAndValue) {
  LinearFloatParameter level;
  level.Init(1, 0, 1, 0, "level", display_position_percent);
  // 63 / 127 is 0.49606, shown as "49.6%".
  level.SetPosition(63);
  EXPECT_EQ(level.GetDisplayText(), "49.6%");
  ExponentialFloatParameter time;
  // No position is set here: the text comes from the default that Init stored, with 12.5 ms cut to
  // 12.
  time.Init(2, 0.001f, 10, 0.0125f, "time", display_seconds);
  EXPECT_EQ(time.GetDisplayText(), "12 ms");
}

}  // namespace
