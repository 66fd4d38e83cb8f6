#pragma once
// One biquad section whose seven coefficients each glide on their own straight line to new
// targets over 30 samples, so that a moved control never makes a filter jump. The section is
// y[n] = (b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2]) / a0 with the current values:
// a0 is not normalised away. The gain member is a glided output factor for the users that
// want one (the peak shape aims it at 1).
//
// Angles are in radians per sample (2 pi f / sample rate). The shapes keep them inside
// (0, 0.9 pi], so a corner frequency at or above the Nyquist frequency (a high shelf at 8 kHz
// at an 8 kHz rate) still gives a stable section.

#include "modules/analog/common/ramped_value.h"

struct smoothed_biquad {
  ramped_value b0, b1, b2, a0, a1, a2, gain;
};

// The seven target values of a section, in member order.
struct biquad_coefficients {
  float b0, b1, b2, a0, a1, a2, gain;
};

constexpr int kSmoothedBiquadRampLength = 30;
constexpr float kTwoPi = 6.2831855f;
// The angle range of every shape: 0.0006 pi to 0.9 pi.
constexpr float kBiquadMinimumAngle = 0.0018849557f;
constexpr float kBiquadMaximumAngle = 2.8274333f;

// Every value at rest on 0, except a0 at 0.1 and gain at 1; ramps of 30 steps.
void smoothed_biquad_init(smoothed_biquad* biquad);
// First-order low shelf: gain g at 0 Hz, sqrt(g) at w, 1 at the Nyquist frequency. b2 and a2
// rest at 0; the gain member is left alone.
void smoothed_biquad_set_low_shelf(smoothed_biquad* biquad, float w, float g);
// First-order high shelf: 1 at 0 Hz, sqrt(g) at w, g at the Nyquist frequency.
void smoothed_biquad_set_high_shelf(smoothed_biquad* biquad, float w, float g);
// Second-order peak: 1 away from w, `gain` at w; a cut is as wide as the matching boost.
void smoothed_biquad_set_peak(smoothed_biquad* biquad, float w, float gain, float q);
// Aims all seven members at the targets.
void smoothed_biquad_set_targets(smoothed_biquad* biquad, const biquad_coefficients& targets);
// Ends every ramp on its target.
void smoothed_biquad_snap(smoothed_biquad* biquad);

// The angle limited to the shapes' range (a NaN gives the lowest angle).
inline float biquad_limit_angle(float w) {
  if (!(w > kBiquadMinimumAngle)) return kBiquadMinimumAngle;
  return w > kBiquadMaximumAngle ? kBiquadMaximumAngle : w;
}

inline void smoothed_biquad_step(smoothed_biquad* biquad) {
  ramped_value_step(&biquad->b0);
  ramped_value_step(&biquad->b1);
  ramped_value_step(&biquad->b2);
  ramped_value_step(&biquad->a0);
  ramped_value_step(&biquad->a1);
  ramped_value_step(&biquad->a2);
  ramped_value_step(&biquad->gain);
}

// Steps only the members a first-order section uses: b0, b1, a0, a1.
inline void smoothed_biquad_step_first_order(smoothed_biquad* biquad) {
  ramped_value_step(&biquad->b0);
  ramped_value_step(&biquad->b1);
  ramped_value_step(&biquad->a0);
  ramped_value_step(&biquad->a1);
}

// One output of the section with its current values. The sum is formed in double precision and
// rounded once, when the caller stores it.
inline float smoothed_biquad_second_order(const smoothed_biquad& s, float x, float x1, float x2,
                                          float y1, float y2) {
  const double sum =
      static_cast<double>(s.b0.current) * x + static_cast<double>(s.b1.current) * x1 +
      static_cast<double>(s.b2.current) * x2 - static_cast<double>(s.a1.current) * y1 -
      static_cast<double>(s.a2.current) * y2;
  return static_cast<float>(sum / s.a0.current);
}

inline float smoothed_biquad_first_order(const smoothed_biquad& s, float x, float x1, float y1) {
  const double sum = static_cast<double>(s.b0.current) * x +
                     static_cast<double>(s.b1.current) * x1 -
                     static_cast<double>(s.a1.current) * y1;
  return static_cast<float>(sum / s.a0.current);
}
