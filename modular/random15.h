#pragma once
// A private pseudo-random generator with the classic 15-bit range 0..32767, so that the engine
// never reseeds or advances the process's (or the host's) rand(). Each owner keeps its own.

#include <cstdint>

class Random15 {
 public:
  static constexpr int kMax = 32767;

  Random15() = default;
  explicit Random15(uint32_t seed) : state_(seed) {}

  void Seed(uint32_t seed) { state_ = seed; }

  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFFu);
  }

 private:
  uint32_t state_ = 1;
};
