/*
 * Workers claim indices from a shared counter while the calling thread waits for each result in
 * turn and hands it on. One mutex guards the counter, the stop flag and the states; each finished
 * work wakes the waiting caller.
 */
#include "tools/render/run_in_order.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

bool run_in_order(int count, int jobs, const std::function<bool(int)>& work,
                  const std::function<void(int)>& done) {
  enum State { kWaiting, kSucceeded, kFailed };
  std::vector<State> states(static_cast<size_t>(std::max(count, 0)), kWaiting);
  std::mutex mutex;
  std::condition_variable finished;
  int next = 0;
  bool stopped = false;
  const auto worker = [&] {
    for (;;) {
      int i;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopped || next >= count) return;
        i = next++;
      }
      // Runs without the lock, or the works would take turns.
      const bool ok = work(i);
      std::lock_guard<std::mutex> lock(mutex);
      states[static_cast<size_t>(i)] = ok ? kSucceeded : kFailed;
      if (!ok) stopped = true;
      finished.notify_all();
    }
  };
  std::vector<std::thread> threads;
  // With one job the calling thread does the work itself, in order.
  if (jobs <= 1 || count <= 1) {
    worker();
  } else {
    for (int t = 0; t < std::min(jobs, count); ++t) threads.emplace_back(worker);
  }
  bool ok = true;
  for (int i = 0; i < count && ok; ++i) {
    std::unique_lock<std::mutex> lock(mutex);
    // A work not yet started when the run stopped never will be.
    finished.wait(lock, [&] {
      return states[static_cast<size_t>(i)] != kWaiting || (stopped && next <= i);
    });
    ok = states[static_cast<size_t>(i)] == kSucceeded;
    // Released before the callback, so a slow one does not hold up the workers.
    lock.unlock();
    if (ok) done(i);
  }
  // Also reached after a failure, since works already started still use the locals above.
  for (std::thread& thread : threads) thread.join();
  return ok;
}
