// Work on several threads, its results taken in order (run_in_order.h).
#include "tools/render/run_in_order.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// The later works finish first; each result is still taken in order, and only once its work
// is done; with one job the calling thread does all the work itself.
TEST(RunInOrder, TakesEachResultInOrderOnceItsWorkIsDone) {
  for (int jobs : {1, 2, 5}) {
    constexpr int kCount = 12;
    std::vector<std::atomic<bool>> finished(kCount);
    std::vector<int> taken;
    std::atomic<bool> off_caller{false};
    const std::thread::id caller = std::this_thread::get_id();
    const bool ok = run_in_order(
        kCount, jobs,
        [&](int i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2 * (kCount - i)));
          if (std::this_thread::get_id() != caller) off_caller = true;
          finished[static_cast<size_t>(i)] = true;
          return true;
        },
        [&](int i) {
          EXPECT_TRUE(finished[static_cast<size_t>(i)]) << i;
          taken.push_back(i);
        });
    EXPECT_TRUE(ok);
    std::vector<int> expected(kCount);
    for (int i = 0; i < kCount; ++i) expected[static_cast<size_t>(i)] = i;
    EXPECT_EQ(taken, expected) << jobs << " jobs";
    EXPECT_EQ(off_caller.load(), jobs > 1) << jobs << " jobs";
  }
}

// A failing work stops the run: nothing from it on is taken, and no work starts after it.
TEST(RunInOrder, AFailureStopsTheRun) {
  for (int jobs : {1, 3}) {
    constexpr int kCount = 40;
    constexpr int kFailing = 4;
    std::atomic<int> started{0};
    std::vector<int> taken;
    const bool ok = run_in_order(
        kCount, jobs,
        [&](int i) {
          ++started;
          std::this_thread::sleep_for(std::chrono::milliseconds(i == kFailing ? 1 : 5));
          return i != kFailing;
        },
        [&](int i) { taken.push_back(i); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(taken, (std::vector<int>{0, 1, 2, 3})) << jobs << " jobs";
    EXPECT_LE(started.load(), kFailing + 1 + jobs) << jobs << " jobs";
  }
  EXPECT_TRUE(run_in_order(0, 4, [](int) { return true; }, [](int) { FAIL(); }));
}

}  // namespace
