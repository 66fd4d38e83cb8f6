#pragma once
// The benchmarks' clock: seconds from a steady origin, for differences only.

#include <chrono>

inline double bench_now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
