#include "modules/analog/filters/smoothed_biquad.h"

#include <cmath>

namespace {

void InitMember(ramped_value* member, float value) {
  ramped_value_init(member, value, kSmoothedBiquadRampLength);
}

// A first-order shape uses no b2 and a2: they rest at 0 at once.
void RestSecondOrderMembers(smoothed_biquad* biquad) {
  InitMember(&biquad->b2, 0);
  InitMember(&biquad->a2, 0);
}

}  // namespace

void smoothed_biquad_init(smoothed_biquad* biquad) {
  InitMember(&biquad->b0, 0);
  InitMember(&biquad->b1, 0);
  InitMember(&biquad->b2, 0);
  InitMember(&biquad->a0, 0.1f);
  InitMember(&biquad->a1, 0);
  InitMember(&biquad->a2, 0);
  InitMember(&biquad->gain, 1);
}

// The bilinear transform of (s + d e) / (s + e / d), d = sqrt(g), e = tan(w / 2).
void smoothed_biquad_set_low_shelf(smoothed_biquad* biquad, float w, float g) {
  const float d = std::sqrt(g);
  const float e = std::tan(biquad_limit_angle(w) / 2);
  ramped_value_set_target(&biquad->b0, d * e + 1);
  ramped_value_set_target(&biquad->b1, d * e - 1);
  ramped_value_set_target(&biquad->a0, e / d + 1);
  ramped_value_set_target(&biquad->a1, e / d - 1);
  RestSecondOrderMembers(biquad);
}

// The bilinear transform of (g s + e) / (s + e), e = tan(w / 2) sqrt(g).
void smoothed_biquad_set_high_shelf(smoothed_biquad* biquad, float w, float g) {
  const float e = std::tan(biquad_limit_angle(w) / 2) * std::sqrt(g);
  ramped_value_set_target(&biquad->b0, g + e);
  ramped_value_set_target(&biquad->b1, e - g);
  ramped_value_set_target(&biquad->a0, e + 1);
  ramped_value_set_target(&biquad->a1, e - 1);
  RestSecondOrderMembers(biquad);
}

// Unity plus (gain - 1) times a band-pass of peak gain 1: the denominator does not depend on
// the gain, so a cut is as wide as a boost.
void smoothed_biquad_set_peak(smoothed_biquad* biquad, float w, float gain, float q) {
  const float angle = biquad_limit_angle(w);
  const float alpha = std::sin(angle) / (2 * q);
  const float c = -2 * std::cos(angle);
  smoothed_biquad_set_targets(biquad,
                              {1 + alpha * gain, c, 1 - alpha * gain, 1 + alpha, c, 1 - alpha, 1});
}

void smoothed_biquad_set_targets(smoothed_biquad* biquad, const biquad_coefficients& targets) {
  ramped_value_set_target(&biquad->b0, targets.b0);
  ramped_value_set_target(&biquad->b1, targets.b1);
  ramped_value_set_target(&biquad->b2, targets.b2);
  ramped_value_set_target(&biquad->a0, targets.a0);
  ramped_value_set_target(&biquad->a1, targets.a1);
  ramped_value_set_target(&biquad->a2, targets.a2);
  ramped_value_set_target(&biquad->gain, targets.gain);
}

void smoothed_biquad_snap(smoothed_biquad* biquad) {
  ramped_value_snap(&biquad->b0);
  ramped_value_snap(&biquad->b1);
  ramped_value_snap(&biquad->b2);
  ramped_value_snap(&biquad->a0);
  ramped_value_snap(&biquad->a1);
  ramped_value_snap(&biquad->a2);
  ramped_value_snap(&biquad->gain);
}
