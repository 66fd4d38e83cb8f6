#pragma once
// A bowed note's own tuning. A bow does not sound at the free string's pitch: each period it
// catches the string on a corner the loop's lowpass has rounded, and the string's stiffness (the
// allpass) lets the faster high partials pull the period short: tens of cents sharp on a stiff
// string, more at the top of the keyboard. The loop's length is tuned for the free string; this
// meter listens to the string's sound and lengthens (or shortens) the loop by what the bowed
// period still misses, a share every two periods, so the note settles at its pitch without
// changing how the bow and string play together.
//
// The meter is a resonator at the note's frequency over the string's sound (its output is near
// a sine at the bowed period, whatever the bow's corners and ripples do) and the times of its
// rising zero crossings, found between samples. A period far from the note's (the bow slipping twice per
// period, or a note an octave up) is left alone; when the motion stays astray for a dozen periods
// the meter asks the bow to bite into the string again, as a player would.

#include <cmath>

struct StringBowTuning {
  float correction = 0;  // samples of loop beyond the free string's length
  float aim = 0;         // where the correction glides to
  float glide_step = 0;
  int glide_left = 0;
  float run_sum = 0;  // the periods of the run so far
  int run_count = 0;
  int strays = 0;     // periods in a row far from the note's
  int bites = 0;      // how often this note asked the bow to bite again
  bool bite = false;  // the motion went astray: the bow should bite again
  float ratio = 0;       // the correction as a share of the period, as the last note learnt it
  float period = 0;      // the note's period the resonator is tuned to
  float c1 = 0, c2 = 0;  // the resonator's feedback
  float y1 = 0, y2 = 0;
  // When the resonator last crossed zero upwards: the sample after the crossing and how far
  // before it the crossing lay (the difference of two of them is exact however long a note).
  unsigned clock = 0;  // samples since the note began
  unsigned last_sample = 0;
  float last_before = 0;
  int crossings = 0;  // since the note began
};

// A note begins with the period it should have (samples): the correction starts from the share
// of the period the last bowed note on this string learnt.
void string_bow_tuning_start(StringBowTuning* tuning, float period);

void string_bow_tuning_retune(StringBowTuning* tuning, float period);
void string_bow_tuning_crossing(StringBowTuning* tuning, float y, float period);

// One sample of the string's sound, with the note's period now (bends move it), while the bow is
// on the string or not (then nothing is measured). True when the correction changed (the loop's
// length follows it). Every sample of a bowed voice runs it: the rest is out of line.
inline bool string_bow_tuning_step(StringBowTuning* t, float sound, float period, bool bowing) {
  // A pitch moved this far (a share of the period) retunes the resonator.
  constexpr float kRetune = 0.03f;
  bool changed = false;
  if (t->glide_left > 0) {
    t->correction += t->glide_step;
    if (--t->glide_left == 0) t->correction = t->aim;
    changed = true;
  }
  if (!bowing) return changed;
  if (std::fabs(period - t->period) > kRetune * t->period) string_bow_tuning_retune(t, period);
  const float y = sound + t->c1 * t->y1 - t->c2 * t->y2;
  if (t->y1 < 0 && y >= 0) string_bow_tuning_crossing(t, y, period);
  t->y2 = t->y1;
  t->y1 = y;
  ++t->clock;
  return changed;
}

// The bow has left the string: the correction glides back to none over a period, so the string
// rings at its own pitch; what the note learnt is kept for the next.
void string_bow_tuning_release(StringBowTuning* tuning);

// Forgets what earlier notes learnt (reset and state reads: the string may be another now).
void string_bow_tuning_forget(StringBowTuning* tuning);
