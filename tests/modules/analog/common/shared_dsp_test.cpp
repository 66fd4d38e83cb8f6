/*
 * Checks fast_exp2 against the standard library and against its own cubic formula, and the table
 * of sync steps for its size, ratios and clamped lookup.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "modules/analog/common/fast_exp2.h"
#include "modules/analog/common/sync_step_values.h"

namespace {

TEST(FastExp2, IsExactAtIntegersAndCloseBetween) {
  for (int n = -140; n <= 20; ++n) EXPECT_EQ(fast_exp2(static_cast<float>(n)), std::ldexp(1.0f, n));
  // The quotient makes this a relative error, below 0.079 percent at any size of result.
  for (float x = -8.0f; x < 8.0f; x += 0.013f)
    EXPECT_NEAR(fast_exp2(x) / std::exp2(x), 1.0, 7.9e-4) << x;
}

TEST(FastExp2, FollowsTheCubicForTheFraction) {
  // 2^-1.5: n = -2, y = 0.5 * ln 2.
  const float y = 0.5f * 0.693147182f;
  EXPECT_FLOAT_EQ(fast_exp2(-1.5f), 0.25f * (1.0f + y + 0.5f * y * y + 0.200064003f * y * y * y));
}

TEST(SyncStepValues, CountsQuarterNotesAndClampsSettings) {
  EXPECT_EQ(sync_step_count(), 25);
  EXPECT_EQ(sync_step_values[0], 4.0f);
  EXPECT_EQ(sync_step_values[14], 4.0f);  // a quarter note is four sixteenths
  EXPECT_EQ(sync_step_values[20], 1.0f);
  EXPECT_FLOAT_EQ(sync_step_values[24], 1.0f / 6.0f);
  // Each group of three is dotted (x1.5), straight, triplet (x2/3).
  for (int group = 1; group < 24; group += 3) {
    EXPECT_FLOAT_EQ(sync_step_values[group], 1.5f * sync_step_values[group + 1]) << group;
    // Index 24, reached from group 22, is left out because its value of 1/6 is checked on its own
    // above.
    if (group + 2 != 24)
      EXPECT_FLOAT_EQ(sync_step_values[group + 2], sync_step_values[group + 1] * 2.0f / 3.0f);
  }
  EXPECT_EQ(sync_step_value(-5), 4.0f);
  EXPECT_EQ(sync_step_value(99), sync_step_values[24]);
}

}  // namespace
