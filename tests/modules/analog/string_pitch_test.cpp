// Tuning: single notes through the string and its pickup, measured against the keyboard's
// target (MIDI note 60 at 261.6255653 Hz), for every exciter at 44.1, 48 and 96 kHz.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/modules/analog/string_player.h"
#include "tests/support/pitch_estimator.h"

namespace {

constexpr double kKeyboardMiddleC = 261.6255653;

struct PitchCase {
  const char* exciter;
  const char* settings;  // state lines over the module's defaults
  float rate;
  double tolerance_cents;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PitchCase.
void PrintTo(const PitchCase& c, std::ostream* os) { *os << c.exciter << " at " << c.rate; }

// The recording from the settled note until it has decayed 50 dB below its loudest period.
std::vector<float> Audible(const std::vector<float>& x, size_t from, double period) {
  // Rounding up makes each window span a full period, so its peak does not depend on phase: 168.56
  // samples give 169.
  const size_t step = static_cast<size_t>(period) + 1;
  double loudest = 0;
  size_t end = x.size();
  for (size_t at = from; at + step <= x.size(); at += step) {
    double peak = 0;
    for (size_t n = at; n < at + step; ++n) peak = std::max(peak, std::fabs(double{x[n]}));
    loudest = std::max(loudest, peak);
    // An amplitude ratio of 0.003 is about -50 dB. In pure silence 0 < 0 is false, so nothing is
    // cut.
    if (peak < loudest * 0.003) {
      // A fast decay still leaves 30 periods to measure; the return clamps this to the recording's
      // end.
      end = std::max(at, from + static_cast<size_t>(30 * period));
      break;
    }
  }
  return std::vector<float>(x.begin() + static_cast<long>(from),
                            x.begin() + static_cast<long>(std::min(end, x.size())));
}

// The note's error in cents.
double MeasureNote(const PitchCase& c, int note) {
  StringPlayer player(c.rate);
  player.ReadState(std::string(c.settings) + " pickup_on 1");
  // Pitch counts octaves from note 60: note 36 gives -2 (65.4 Hz) and note 96 gives 3 (2093 Hz).
  const float pitch = static_cast<float>(note - 60) / 12.0f;
  const double target = kKeyboardMiddleC * std::exp2(pitch);
  const double period = c.rate / target;
  // Four periods outlast 5 ms below 800 Hz: note 36 at 44.1 kHz skips about 2697 samples, not 220.
  const size_t settle = static_cast<size_t>(std::max(0.005 * c.rate, 4 * period));
  // Below 120 Hz, 30 periods are longer than a quarter second and set the length.
  const size_t length = static_cast<size_t>(std::max(30 * period, 0.25 * c.rate));
  const std::vector<float> out =
      player.Play(static_cast<int>(settle + length), 1.0f, 0.8f, pitch);
  const std::vector<float> tone = Audible(out, settle, period);
  const PitchEstimate estimate = estimate_pitch(tone.data(), tone.size(), c.rate, target);
  // Without a positive estimate, 9999 exceeds the tolerance, so the note fails instead of passing
  // as in tune.
  return estimate.frequency > 0 ? cents_between(estimate.frequency, target) : 9999.0;
}

class StringPitch : public testing::TestWithParam<PitchCase> {};

TEST_P(StringPitch, EveryNoteFrom36To96IsInTune) {
  const PitchCase& c = GetParam();
  double worst = 0;
  int worst_note = 0;
  for (int note = 36; note <= 96; ++note) {
    const double cents = MeasureNote(c, note);
    // EXPECT lets the loop go on after a failure, so the worst note is still found and printed.
    EXPECT_LE(std::fabs(cents), c.tolerance_cents) << "MIDI note " << note;
    // Magnitudes are compared but the signed value is kept, so the printout tells flat from sharp.
    if (std::fabs(cents) > std::fabs(worst)) {
      worst = cents;
      worst_note = note;
    }
  }
  std::printf("%s at %g Hz: worst %+.3f cents at MIDI %d\n", c.exciter, c.rate, worst,
              worst_note);
}

constexpr float kRates[] = {44100.0f, 48000.0f, 96000.0f};

std::vector<PitchCase> Cases() {
  // The zero rates are replaced below, where three exciters times three rates make nine cases.
  const PitchCase exciters[] = {
      {"injection", "exxcitator_type 4", 0, 2.0},
      {"plectrum", kPlectrumDefaults, 0, 2.0},
      {"hammer 1", kHammer1Defaults, 0, 2.0},
  };
  std::vector<PitchCase> cases;
  for (const PitchCase& e : exciters) {
    for (float rate : kRates) cases.push_back({e.exciter, e.settings, rate, e.tolerance_cents});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Exciters, StringPitch, testing::ValuesIn(Cases()));

}  // namespace
