#pragma once
// A power of two accurate to float precision, for pitches that must be in tune. fast_exp2's
// cubic is off by up to 1.35 cents, which a string loop tuned through it would play; this one
// reduces x to a fraction within +-0.5 and takes e^y to its sixth power (relative error below
// 2e-7, a few ten-thousandths of a cent). It runs once per sample while a held note's pitch
// moves, so the whole-number part is applied through the exponent bits where it can be.

#include <cmath>
#include <cstdint>
#include <cstring>

inline float precise_exp2(float x) {
  // Beyond these limits the result is 0 or infinite anyway; a NaN becomes 0 as well, so the
  // integer conversion below is always defined.
  if (!(x > -160.0f)) return 0.0f;
  if (x > 160.0f) x = 160.0f;
  // floor(x + 0.5) by truncation, whatever the rounding mode.
  const float shifted = x + 0.5f;
  int n = static_cast<int>(shifted);
  if (static_cast<float>(n) > shifted) --n;
  const float y = (x - static_cast<float>(n)) * 0.693147181f;
  const float p =
      1.0f + y * (1.0f + y * (0.5f + y * (0.166666672f + y * (0.0416666679f +
                                                             y * (0.00833333377f +
                                                                  y * 0.00138888892f)))));
  if (n < -125 || n > 127) return std::ldexp(p, n);
  const uint32_t bits = static_cast<uint32_t>(n + 127) << 23;
  float scale;
  std::memcpy(&scale, &bits, sizeof scale);
  return p * scale;
}
