#pragma once
// A power of two accurate to float precision, for pitches that must be in tune. fast_exp2's
// cubic is off by up to 1.35 cents, which a string loop tuned through it would play; this one
// reduces x to a fraction within +-0.5 and takes e^y to its sixth power (relative error below
// 2e-7, a few ten-thousandths of a cent). It costs a few multiplications more than fast_exp2.

#include <cmath>

inline float precise_exp2(float x) {
  // Beyond these limits the result is 0 or infinite anyway; a NaN becomes 0 as well, so the
  // integer conversion below is always defined.
  if (!(x > -160.0f)) return 0.0f;
  if (x > 160.0f) x = 160.0f;
  const float n = std::floor(x + 0.5f);
  const float y = (x - n) * 0.693147181f;
  const float p =
      1.0f + y * (1.0f + y * (0.5f + y * (0.166666672f + y * (0.0416666679f +
                                                             y * (0.00833333377f +
                                                                  y * 0.00138888892f)))));
  return std::ldexp(p, static_cast<int>(n));
}
