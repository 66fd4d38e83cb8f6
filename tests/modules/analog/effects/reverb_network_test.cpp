/*
 * Checks the arithmetic that picks delay lengths: first rounding down to a prime and multiplying
 * to nearest on their own, then the lengths that the two set-size functions write into their
 * network structs. No audio runs. The results are compared as exact integers, because one step of
 * rounding can select another prime. The product and network tests hold a KivFpuGuard and so run
 * under rounding toward minus infinity.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kiv/core/kiv_fpu_guard.h"
#include "modules/analog/effects/prime_length.h"
#include "modules/analog/effects/reverb_network.h"
#include "modules/analog/effects/soundboard_network.h"
#include "tests/support/decay_time.h"

namespace {

TEST(PrimeLength, RoundsDownToPrimes) {
  struct Case {
    float x;
    int prime;
  } cases[] = {{0, 0}, {1, 1}, {3.9f, 3}, {4, 3}, {10, 7}, {13, 13}, {3066, 3061},
               {-7.5f, -7}, {1e30f, 2147483647}};
  // The fraction is dropped toward zero first, so -7.5 gives -7, and whole values below 2 come
  // back as they are. 1e30 is limited to the largest int, 2147483647, which is itself prime.
  for (const Case& c : cases) EXPECT_EQ(prime_at_most(c.x), c.prime) << c.x;
  EXPECT_EQ(prime_at_most(NAN), 0);
}

TEST(PrimeLength, ProductsRoundToNearestUnderTheEngineMode) {
  KivFpuGuard guard;  // rounding toward minus infinity
  // 2579 x 44100 lies halfway between two floats: it must round up to even, as the lengths of
  // the tables were made.
  EXPECT_EQ(float_multiply_nearest(2579, 44100), 113733904.0f);
  EXPECT_EQ(float_multiply_nearest(3, 1.0f / 3), 1.0f);
  EXPECT_EQ(float_multiply_nearest(-3, 1.0f / 3), -1.0f);
}

struct LengthCase {
  float rate;
  float ratio;
  std::vector<int> taps, mains, allpasses;
};

TEST(ReverbNetwork, LengthsAreScaledPrimes) {
  KivFpuGuard guard;
  const LengthCase cases[] = {
      {44100, 1, {1327, 1867}, {2579, 3061, 3643, 4337}, {257, 337, 631, 883}},
      {48000, 1, {1439, 2029}, {2803, 3331, 3967, 4703}, {277, 367, 683, 953}},
      {44100, 2, {2647, 3733}, {5153, 6131, 7283, 8669}, {257, 337, 631, 883}},
  };
  auto network = std::make_unique<reverb_network>();
  // One network serves all the cases, so each call must replace the lengths of the one before.
  // Doubling the ratio moves taps and mains (2579 x 2 = 5158, down to the prime 5153) but not the
  // allpasses, which follow the rate alone.
  for (const LengthCase& c : cases) {
    reverb_network_set_size(network.get(), c.ratio, c.rate);
    EXPECT_EQ(std::vector<int>(network->tap_lengths, network->tap_lengths + 2), c.taps);
    EXPECT_EQ(std::vector<int>(network->main_lengths, network->main_lengths + 4), c.mains);
    EXPECT_EQ(std::vector<int>(network->allpass_lengths, network->allpass_lengths + 4),
              c.allpasses);
  }
  // However high the rate, the lines stay within their buffers.
  reverb_network_set_size(network.get(), 2, 1e9f);
  for (int length : network->main_lengths) EXPECT_LT(length, reverb_network::kLineSize);
  EXPECT_LT(network->tap_lengths[1], reverb_network::kPreDelaySize / 2);
}

TEST(SoundboardNetwork, LengthsAreScaledPrimes) {
  KivFpuGuard guard;
  auto network = std::make_unique<soundboard_network>();
  soundboard_network_set_size(network.get(), 0, 0.7f, 44100);
  EXPECT_EQ(std::vector<int>(network->main_lengths, network->main_lengths + 4),
            (std::vector<int>{167, 199, 233, 283}));
  EXPECT_EQ(std::vector<int>(network->allpass_lengths, network->allpass_lengths + 4),
            (std::vector<int>{29, 31, 41, 47}));
  // 283 x 0.7 is 198.1, which would give the prime 197 and not the 199 above, so these lengths are
  // no base to scale other ratios from.
  soundboard_network_set_size(network.get(), 0, 1, 44100);
  EXPECT_EQ(std::vector<int>(network->main_lengths, network->main_lengths + 4),
            (std::vector<int>{239, 283, 331, 409}));
}

}  // namespace
