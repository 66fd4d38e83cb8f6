#include "modules/analog/string/string_bow_tuning.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTwoPi = 6.28318531f;
// The resonator's quality: narrow enough that the harmonics are far below the fundamental, wide
// enough to follow vibrato and to settle within a few periods.
constexpr float kQuality = 6.0f;
// The periods heard before the meter trusts the resonator.
constexpr int kSettlingCrossings = 4;
// Periods are measured in runs of this many in a row, each near the note's.
constexpr int kRun = 2;
// The share of a run's miss that goes into the loop.
constexpr float kGain = 0.3f;
// Periods this far from the note's are not one slip per period of this note.
constexpr float kShortest = 0.85f;
constexpr float kLongest = 1.18f;
// The most a bow retunes its string, as a share of the period (about 85 cents).
constexpr float kLimit = 0.05f;
// Periods in a row far from the note's after which the string asks the bow to bite again, and
// how often a note may ask.
constexpr int kStrayPeriods = 12;
constexpr int kMostBites = 3;

void TuneResonator(StringBowTuning* t, float period) {
  const float w = kTwoPi / period;
  const float r = std::exp(-0.5f * w / kQuality);
  t->period = period;
  t->c1 = 2.0f * r * std::cos(w);
  t->c2 = r * r;
}

// A run of periods measured: a share of its miss goes into the loop, gliding over the run.
void Correct(StringBowTuning* t, float measured, float period) {
  const float limit = kLimit * period;
  t->aim = std::clamp(t->aim + kGain * (period - measured), -limit, limit);
  t->ratio = t->aim / period;
  t->glide_left = std::max(1, static_cast<int>(period));
  t->glide_step = (t->aim - t->correction) / static_cast<float>(t->glide_left);
}

}  // namespace

void string_bow_tuning_start(StringBowTuning* t, float period) {
  const float ratio = t->ratio;
  *t = StringBowTuning{};
  t->ratio = ratio;
  t->correction = ratio * period;
  t->aim = t->correction;
  TuneResonator(t, period);
}

void string_bow_tuning_forget(StringBowTuning* t) { *t = StringBowTuning{}; }

void string_bow_tuning_release(StringBowTuning* t) {
  t->aim = 0;
  t->glide_left = std::max(1, static_cast<int>(t->period));
  t->glide_step = -t->correction / static_cast<float>(t->glide_left);
}

void string_bow_tuning_retune(StringBowTuning* t, float period) { TuneResonator(t, period); }

void string_bow_tuning_crossing(StringBowTuning* t, float y, float period) {
  {
    const float before = y / (y - t->y1);
    if (++t->crossings > kSettlingCrossings) {
      const float measured =
          static_cast<float>(t->clock - t->last_sample) - before + t->last_before;
      if (measured > kShortest * period && measured < kLongest * period) {
        t->run_sum += measured;
        if (++t->run_count == kRun) {
          Correct(t, t->run_sum / static_cast<float>(kRun), period);
          t->run_sum = 0;
          t->run_count = 0;
        }
        t->strays = 0;
      } else {
        t->run_sum = 0;
        t->run_count = 0;
        if (++t->strays >= kStrayPeriods && t->bites < kMostBites) {
          t->strays = 0;
          ++t->bites;
          t->bite = true;
        }
      }
    }
    t->last_sample = t->clock;
    t->last_before = before;
  }
}
