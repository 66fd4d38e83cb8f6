#pragma once
// The DSP modules' power of two: a cubic in the fractional part, scaled by 2^floor(x) exactly.
// It serves every pitch and modulation exponential that runs per sample or per note edge;
// the cubic is within 7.9e-4 relative of 2^x (at most 1.35 cents, largest near a fraction of
// 0.72, exact at whole numbers): a pitch that must be in tune compensates or uses exp2.

#include <cmath>

inline float fast_exp2(float x) {
  const float n = std::floor(x);
  const float y = (x - n) * 0.693147182f;
  const float mantissa = 1.0f + y + 0.5f * y * y + 0.200064003f * y * y * y;
  // ldexp keeps the scale exact below 2^-126, where a raw exponent-bit shift would wrap.
  return std::ldexp(mantissa, static_cast<int>(n));
}
