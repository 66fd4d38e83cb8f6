/*
 * Turns a parameter's position and value into the text a user reads. parameter_display_text
 * switches on the display kind and passes the value to a small helper, which picks the decimals by
 * size and appends the unit. Some kinds look at the position instead, to choose between two labels
 * or to show an off text. Nothing is stored between calls.
 */
#include "modular/parameter_display.h"

#include <cmath>
#include <string>

#include "modular/parameter.h"
#include "modular/parameter_text.h"
#include "modular/truncate.h"

namespace {

std::string Integer(double value) { return std::to_string(truncate_to_int(value)); }

// Two decimals below 1, one below 10, none above (by magnitude).
std::string Plain(float v) {
  const double magnitude = std::fabs(v);
  // The size is tested before rounding, so 9.96 still gets one decimal and shows as 10.0.
  return format_fixed(v, magnitude < 1 ? 2 : magnitude < 10 ? 1 : 0);
}

std::string Decibels(double db) { return format_fixed(db, std::fabs(db) < 10 ? 1 : 0) + " dB"; }

// 20 log10 of a gain, rounded to float. Tested for 0 first so no division-by-zero flag is raised.
std::string GainDecibels(float v) {
  if (v == 0) return "-inf dB";
  // A gain of 0.5 gives about -6.02 and shows as "-6.0 dB".
  return Decibels(static_cast<float>(20 * std::log10(static_cast<double>(v))));
}

// The fraction is cut, not rounded: 0.999 shows as "99%", so "100%" appears only once the value
// reaches 1.
std::string Percent(float v) { return Integer(static_cast<double>(v) * 100) + "%"; }

// Milliseconds (truncated) below one second, otherwise seconds.
std::string Seconds(double seconds) {
  if (std::fabs(seconds) < 1) return Integer(seconds * 1000) + " ms";
  return format_fixed(seconds, std::fabs(seconds) < 100 ? 1 : 0) + " s";
}

std::string Bpm(double bpm) { return format_fixed(bpm, bpm < 100 ? 1 : 0) + " BPM"; }

const char* TwoWayLabel(int position, const char* at_zero, const char* otherwise) {
  return position == 0 ? at_zero : otherwise;
}

}  // namespace

std::string parameter_display_text(int display_kind, int p, float v) {
  switch (display_kind) {
    case display_position:
      return std::to_string(p);
    case display_plain:
    case display_plain_alt:
      return Plain(v);
    case display_position_percent:
      // The drivers treat 64 as the exact midpoint, while the factor below would give 50.4%.
      if (p == 64) return "50%";
      return format_general(static_cast<float>(p * 0.78740156f), 3) + "%";
    case display_hertz:
      return format_fixed(v, v < 10 ? 2 : v < 10000 ? 1 : 0) + " Hz";
    case display_decibels:
      return Decibels(v);
    case display_decibels_off_at_zero:
      // The position decides, not the value, since position 0 may still carry a finite minimum.
      return p <= 0 ? "-inf dB" : Decibels(v);
    case display_percent:
      return Percent(v);
    case display_percent_off_at_zero:
      return p <= 0 ? "0%" : Percent(v);
    case display_bpm:
      return Bpm(v);
    case display_off_on:
      return TwoWayLabel(p, "Off", "On");
    case display_gain_decibels:
      return GainDecibels(v);
    case display_gain_decibels_off_at_zero:
      return p <= 0 ? "-inf dB" : GainDecibels(v);
    case display_hertz_as_bpm:
      return Bpm(static_cast<float>(v * 60.0f));
    case display_bpm_as_hertz: {
      // Beats per minute to beats per second: 120 shows as "2.0 Hz".
      const float hertz = static_cast<float>(static_cast<double>(v) * 0.016666668f);
      return format_fixed(hertz, hertz < 100 ? 1 : 0) + " Hz";
    }
    case display_seconds:
      return Seconds(v);
    case display_seconds_off_at_zero:
      if (p == 0) return "0 s";
      // Unlike Seconds, a zero or negative value at a nonzero position stays in seconds.
      if (std::fabs(v) < 1 && v > 0) return Integer(static_cast<double>(v) * 1000) + " ms";
      return format_fixed(v, std::fabs(v) < 100 ? 1 : 0) + " s";
    case display_milliseconds:
      return format_fixed(static_cast<double>(v) * 1000, 2) + " ms";
    case display_mono_stereo:
      return TwoWayLabel(p, "Mono", "Stereo");
    case display_triangular_rhodes:
      return TwoWayLabel(p, "Triangular", "Rhodes");
    case display_internal_external:
      return TwoWayLabel(p, "Internal", "External");
    case display_period:
      // The value is a rate and its reciprocal is shown: 4 gives 0.25 s, so "250 ms".
      return Seconds(1 / static_cast<double>(v));
    case display_mono_poly:
      return TwoWayLabel(p, "Mono", "Poly");
    default:
      return std::string();
  }
}
