/*
 * Computes filter coefficient targets and shapes samples without keeping any state, so each result
 * depends on the arguments alone. The section and formant targets share one angle limit and leave
 * the division by a0 undone. The saturator picks a curve by drive and bends only what exceeds +-1
 * after the pre-gain.
 */
#include "modules/analog/filters/multimode_filter_dsp.h"

#include <cmath>

#include "modules/analog/common/fast_exp2_bounded.h"

namespace {

// A rational curve per drive: the identity within +-1 after the pre-gain, bending into
// +-(limit + 1) beyond, with slope 1 at the joint. inverse_* is 1 / (3 limit).
struct SaturatorCurve {
  float pre_gain;
  float positive_limit;
  float inverse_positive;
  float negative_limit;
  float inverse_negative;
};

constexpr SaturatorCurve kSaturatorCurves[7] = {
    {1, 0, 0, 0, 0},  // off
    {1, 7, 1.0f / 21, 7, 1.0f / 21},
    {1.4142135f, 3, 1.0f / 9, 3, 1.0f / 9},
    {2, 1, 1.0f / 3, 1, 1.0f / 3},
    {1, 3, 1.0f / 9, 7, 1.0f / 21},
    {1.4142135f, 1, 1.0f / 3, 7, 1.0f / 21},
    {2, 0.3f, 1.1111112f, 7, 1.0f / 21},
};

// For drive 3 a sample of 2 becomes 4 after the pre-gain: excess 3, d = 2, result 2 - 1/8 = 1.875.
float Bend(float excess, float limit, float inverse) {
  const float d = 1 + excess * inverse;
  return (limit + 1) - limit / (d * d * d);
}

}  // namespace

float filter_modulated_angle(float w, float c) {
  return biquad_limit_angle(w * fast_exp2_bounded(c));
}

biquad_coefficients filter_section_targets(int type, float w, float c, float q, float qs) {
  const float angle = filter_modulated_angle(w, c);
  float quality = q * fast_exp2_bounded(qs);
  if (quality > kFilterMaximumQ) quality = kFilterMaximumQ;
  // Written as a negated comparison so that a NaN quality also lands on the minimum.
  if (!(quality >= kFilterMinimumQ)) quality = kFilterMinimumQ;
  const float cosine = std::cos(angle);
  const float sine = std::sin(angle);
  const float alpha = sine / (2 * quality);
  const float a0 = 1 + alpha, a1 = -2 * cosine, a2 = 1 - alpha;
  switch (type) {
    case filter_band_pass:
      // sine / 2 equals quality x alpha, which is what makes the peak gain Q.
      return {sine / 2, 0, -sine / 2, a0, a1, a2, 1};
    case filter_notch:
      return {1, -2 * cosine, 1, a0, a1, a2, 1};
    case filter_high_pass:
      return {(1 + cosine) / 2, -(1 + cosine), (1 + cosine) / 2, a0, a1, a2, 1};
    default:
      return {(1 - cosine) / 2, 1 - cosine, (1 - cosine) / 2, a0, a1, a2, 1};
  }
}

// Here q is not limited, so it must be above zero: it divides, and its root is taken.
biquad_coefficients formant_band_targets(float f, float q, float table_gain) {
  const float angle = biquad_limit_angle(f);
  const float k = std::sin(angle) / (2 * q);
  return {k, 0, -k, 1 + k, -2 * std::cos(angle), 1 - k, 8 * std::sqrt(q) * table_gain};
}

float filter_saturate(int drive, float sample) {
  if (drive < 1 || drive > 6) return sample;
  const SaturatorCurve& curve = kSaturatorCurves[drive];
  const float u = curve.pre_gain * sample;
  if (u > 1) return Bend(u - 1, curve.positive_limit, curve.inverse_positive);
  // The negative side is bent as a positive excess and then negated, with its own limit.
  if (u < -1) return -Bend(-u - 1, curve.negative_limit, curve.inverse_negative);
  return u;
}
