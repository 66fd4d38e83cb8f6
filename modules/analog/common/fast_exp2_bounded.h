#pragma once
// 2^x for modulation sums in octaves, which come from other modules' outputs and may be far out
// of range: the shared cubic with the octaves limited to +-64 (beyond every clamp that follows
// it; a NaN counts as -64), so the integer exponent is always defined.

#include "modules/analog/common/fast_exp2.h"

inline float fast_exp2_bounded(float octaves) {
  if (!(octaves > -64)) octaves = -64;
  if (octaves > 64) octaves = 64;
  return fast_exp2(octaves);
}
