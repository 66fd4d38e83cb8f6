#include "kiv/core/kiv_spsc_ring.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(KivSpscRing, TakesWhatFitsAndWrapsInOrder) {
  KivSpscRing<int> ring(5);  // rounded up to 8
  ASSERT_EQ(ring.GetCapacity(), 8u);
  const int first[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(ring.Write(first, 6), 6u);
  int out[8] = {};
  EXPECT_EQ(ring.Read(out, 4), 4u);
  EXPECT_EQ(out[3], 4);
  // 2 wait; 6 fit, across the end of the storage; the rest is refused.
  const int second[8] = {7, 8, 9, 10, 11, 12, 13, 14};
  EXPECT_EQ(ring.Write(second, 8), 6u);
  EXPECT_EQ(ring.WritableCount(), 0u);
  EXPECT_EQ(ring.Read(out, 8), 8u);
  EXPECT_EQ(std::vector<int>(out, out + 8), (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(ring.Read(out, 8), 0u);
  EXPECT_EQ(ring.WrittenTotal(), 12u);
  EXPECT_EQ(ring.ReadTotal(), 12u);
}

// A writer and a reader on their own threads: every value arrives once, in order.
TEST(KivSpscRing, CarriesAStreamBetweenTwoThreads) {
  KivSpscRing<int> ring(64);
  constexpr int kCount = 200000;
  std::thread writer([&] {
    int next = 0;
    int chunk[17];
    while (next < kCount) {
      int n = 0;
      while (n < 17 && next + n < kCount) {
        chunk[n] = next + n;
        ++n;
      }
      next += static_cast<int>(ring.Write(chunk, static_cast<size_t>(n)));
      std::this_thread::yield();
    }
  });
  int expected = 0;
  bool in_order = true;
  int chunk[23];
  while (expected < kCount) {
    const size_t n = ring.Read(chunk, 23);
    for (size_t i = 0; i < n; ++i) in_order = in_order && chunk[i] == expected++;
    if (n == 0) std::this_thread::yield();
  }
  writer.join();
  EXPECT_TRUE(in_order);
  EXPECT_EQ(ring.ReadableCount(), 0u);
}

}  // namespace
