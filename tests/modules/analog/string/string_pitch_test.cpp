// Tuning: single notes through the string and its pickup, measured against the keyboard's
// target (MIDI note 60 at 261.6255653 Hz), for every exciter at 44.1, 48 and 96 kHz, with the
// string panel's default settings for the exciter.
//
// Plucked, struck and injected notes ring freely and must be within 1 cent (the goal is 2; the
// loop's damping pulls the top notes up to 0.6 cents flat). Two exciters stay on the string:
// - the bow: its period is not the free string's (the loop's lowpass rounds the corner the bow
//   catches, and the string's stiffness pulls the period short), so a bowed note tunes its own
//   loop from the periods it hears (string_bow_tuning.h). Notes in the motion of one slip per
//   period are within a fraction of a cent; at the panel's default force a few notes keep
//   another motion (slipping twice per period, an octave up), so the test bounds the median and
//   the share of notes within 8 cents;
// - hammer 2 presses its felt mass on the string while the key is down, with its weight only:
//   below the top octave and a half the mass bounces on the vibrating string at irregular times
//   (alike at every rate up to 384 kHz) and the note has no steady pitch, so only the notes from
//   MIDI 84 up are measured.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/modules/analog/string/string_player.h"
#include "tests/support/pitch_estimator.h"

namespace {

constexpr double kKeyboardMiddleC = 261.6255653;

struct PitchCase {
  const char* exciter;
  const char* settings;  // state lines over the module's defaults
  float rate;
  int lowest_note;
  double settle_seconds;  // before the measurement
  bool bowed;  // tuned by its own periods: bounded by its median and share of notes near pitch
};

// The recording from the settled note until it has decayed 50 dB below its loudest period.
std::vector<float> Audible(const std::vector<float>& x, size_t from, double period) {
  const size_t step = static_cast<size_t>(period) + 1;
  double loudest = 0;
  size_t end = x.size();
  for (size_t at = from; at + step <= x.size(); at += step) {
    double peak = 0;
    for (size_t n = at; n < at + step; ++n) peak = std::max(peak, std::fabs(double{x[n]}));
    loudest = std::max(loudest, peak);
    if (peak < loudest * 0.003) {
      end = std::max(at, from + static_cast<size_t>(30 * period));
      break;
    }
  }
  return std::vector<float>(x.begin() + static_cast<long>(from),
                            x.begin() + static_cast<long>(std::min(end, x.size())));
}

// The note's error in cents against the key's pitch, the pitch input bent by `bend` cents
// while the key is held (as vibrato and pitch bends reach the string).
double MeasureNote(const PitchCase& c, int note, double bend = 0) {
  StringPlayer player(c.rate);
  player.ReadState(std::string(c.settings) + " pickup_on 1");
  const float key_pitch = static_cast<float>(note - 60) / 12.0f;
  const float pitch = key_pitch + static_cast<float>(bend / 1200);
  const double target = kKeyboardMiddleC * std::exp2(key_pitch);
  const double period = c.rate / target;
  const size_t settle = static_cast<size_t>(std::max(c.settle_seconds * c.rate, 4 * period));
  const size_t length = static_cast<size_t>(std::max(30 * period, 0.25 * c.rate));
  const std::vector<float> out =
      player.Play(static_cast<int>(settle + length), 1.0f, 0.8f, pitch, key_pitch);
  const std::vector<float> tone = Audible(out, settle, period);
  const PitchEstimate estimate = estimate_pitch(tone.data(), tone.size(), c.rate, target);
  return estimate.frequency > 0 ? cents_between(estimate.frequency, target) : 9999.0;
}

void PrintTo(const PitchCase& c, std::ostream* os) { *os << c.exciter << " at " << c.rate; }

class StringPitch : public testing::TestWithParam<PitchCase> {};

TEST_P(StringPitch, EveryNoteUpToMidi96IsInTune) {
  const PitchCase& c = GetParam();
  double worst = 0;
  int worst_note = 0;
  std::vector<double> errors;
  int near = 0;
  for (int note = c.lowest_note; note <= 96; ++note) {
    const double cents = MeasureNote(c, note);
    errors.push_back(cents);
    if (c.bowed) {
      if (std::fabs(cents) <= 8.0) {
        ++near;
      } else {
        std::printf("bow at %g Hz, MIDI %d: %+.1f cents\n", c.rate, note, cents);
      }
    } else {
      EXPECT_LE(std::fabs(cents), 1.0) << "MIDI note " << note;
    }
    if (std::fabs(cents) > std::fabs(worst)) {
      worst = cents;
      worst_note = note;
    }
  }
  std::sort(errors.begin(), errors.end());
  const double median = errors[errors.size() / 2];
  if (c.bowed) {
    EXPECT_LE(std::fabs(median), 3.0);
    EXPECT_GE(near, static_cast<int>(errors.size() * 90 / 100));
  }
  std::printf("%s at %g Hz: median %+.3f, worst %+.3f cents at MIDI %d\n", c.exciter, c.rate,
              median, worst, worst_note);
}

// The bow's slips fall between samples: a bowed note's period is not held to a whole number of
// samples, so its pitch follows a bend of a few cents (a whole sample is 15 to 16 cents of these
// notes' periods at 44.1 kHz). Each note is bent from 0 to 20 cents in steps of 2; what the
// pitch does besides following the bend stays within a fraction of a cent.
TEST(StringBow, ABowedNoteFollowsSmallBends) {
  const PitchCase bow{"bow", kBowDefaults, 44100.0f, 0, 0.05, true};
  for (int note : {66, 68}) {
    std::vector<double> misses;
    for (int bend = 0; bend <= 20; bend += 2) misses.push_back(MeasureNote(bow, note, bend) - bend);
    double mean = 0;
    for (double miss : misses) mean += miss / static_cast<double>(misses.size());
    double square = 0;
    for (double miss : misses) square += (miss - mean) * (miss - mean);
    const double rms = std::sqrt(square / static_cast<double>(misses.size()));
    EXPECT_LE(rms, 0.75) << "MIDI note " << note;
    std::printf("bow MIDI %d bent 0 to 20 cents: %+.2f cents, %.2f rms beside the bend\n", note,
                mean, rms);
  }
}

// A note bent while it sounds, as a player bends it: the pitch input glides from the key to the
// bent pitch over 20 ms, and the note is measured once it has settled there. Returns the cents
// of the bent note against the key's pitch.
double MeasureBentNote(const char* settings, float rate, int note, double bend_cents) {
  StringPlayer player(rate);
  player.ReadState(std::string(settings) + " pickup_on 1 string_decay_up 100");
  const float key = static_cast<float>(note - 60) / 12.0f;
  const float bent = key + static_cast<float>(bend_cents / 1200);
  player.Play(static_cast<int>(0.05 * rate), 1.0f, 0.8f, key, key);
  constexpr int kSteps = 20;
  for (int k = 1; k <= kSteps; ++k) {
    player.Play(static_cast<int>(0.001 * rate), 1.0f, 0.8f, key + (bent - key) * k / kSteps, key);
  }
  player.Play(static_cast<int>(0.05 * rate), 1.0f, 0.8f, bent, key);
  const std::vector<float> out = player.Play(static_cast<int>(0.3 * rate), 1.0f, 0.8f, bent, key);
  const double target = kKeyboardMiddleC * std::exp2(key);
  const PitchEstimate estimate =
      estimate_pitch(out.data(), out.size(), rate, target * std::exp2(bend_cents / 1200));
  return estimate.frequency > 0 ? cents_between(estimate.frequency, target) : 9999.0;
}

// The whole range of the keyboard's bend (an octave at most) with the deepest vibrato on top
// (0.4 octave), upwards and downwards, at any time during a note, for every exciter: before,
// the pitch stopped rising once the loop's read point reached the excitation point (about a
// semitone up). The loop filters' delay is taken off for the key's pitch, so a bend of more
// than an octave lands within a few cents; the bow (at a force that keeps one slip per period)
// is bent by a tone, beside its own error at the key's pitch.
TEST(StringBend, ANoteFollowsTheWholeBendAndVibratoRangeWhileItSounds) {
  struct Exciter {
    const char* name;
    std::string settings;
    std::vector<double> bends;
  };
  const std::vector<double> whole_range = {200, 1680, -200, -1200};
  const Exciter exciters[] = {{"injection", "exxcitator_type 4", whole_range},
                              {"plectrum", kPlectrumDefaults, whole_range},
                              {"hammer 1", kHammer1Defaults, whole_range},
                              {"bow", std::string(kBowDefaults) + " bow_force 0.1", {200, -200}}};
  for (const Exciter& exciter : exciters) {
    for (float rate : {44100.0f, 96000.0f}) {
      for (int note : {48, 72}) {
        const double unbent = MeasureBentNote(exciter.settings.c_str(), rate, note, 0);
        for (double bend : exciter.bends) {
          const double cents = MeasureBentNote(exciter.settings.c_str(), rate, note, bend);
          const double tolerance = std::fabs(bend) <= 200 ? 0.5 : 3.5;
          EXPECT_NEAR(cents - unbent, bend, exciter.name == std::string("bow") ? 5.0 : tolerance)
              << exciter.name << " at " << rate << " MIDI " << note << " bent " << bend;
        }
      }
    }
  }
}

constexpr float kRates[] = {44100.0f, 48000.0f, 96000.0f};

std::vector<PitchCase> Cases() {
  const PitchCase exciters[] = {
      {"injection", "exxcitator_type 4", 0, 36, 0.005, false},
      {"plectrum", kPlectrumDefaults, 0, 36, 0.005, false},
      {"hammer 1", kHammer1Defaults, 0, 36, 0.005, false},
      {"hammer 2", kHammer2Defaults, 0, 84, 0.005, false},
      {"bow", kBowDefaults, 0, 36, 0.05, true},
  };
  std::vector<PitchCase> cases;
  for (const PitchCase& e : exciters) {
    for (float rate : kRates) {
      PitchCase c = e;
      c.rate = rate;
      cases.push_back(c);
    }
  }
  return cases;
}

std::string CaseName(const testing::TestParamInfo<PitchCase>& info) {
  std::string name = std::string(info.param.exciter) + "_" +
                     std::to_string(static_cast<int>(info.param.rate));
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Exciters, StringPitch, testing::ValuesIn(Cases()), CaseName);

}  // namespace
