/*
 * Four threads initialise the noise table and draw from it together, and each drawn value is
 * looked up in the table by exact comparison, so the test passes when no thread has counted a
 * miss.
 */
#include "modular/denormal_noise.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Several synths initialise and draw noise at once: every draw is a table entry.
TEST(DenormalNoise, ConcurrentSynthsStayInsideTheTable) {
  denormal_noise_init();
  std::vector<std::thread> threads;
  // A thread writes just its own element, so the counts need no lock.
  std::vector<int> outside(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &outside] {
      denormal_noise_init();
      const float* table = denormal_noise_table();
      for (int i = 0; i < 20000; ++i) {
        const float value = denormal_noise_next();
        bool found = false;
        for (int k = 0; k < kDenormalNoiseSize && !found; ++k) found = table[k] == value;
        if (!found) ++outside[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int count : outside) EXPECT_EQ(count, 0);
}

}  // namespace
