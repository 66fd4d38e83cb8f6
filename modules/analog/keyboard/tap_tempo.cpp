/*
 * Keeps a sliding window of tap intervals, stored as tempi, and averages it on request; Release
 * only marks that the next Press starts over.
 */
#include "modules/analog/keyboard/tap_tempo.h"

#include <algorithm>
#include <iterator>
#include <cmath>

void TapTempo::Press(double seconds) {
  down_ = true;
  if (restart_ || !(seconds <= 2.0)) {
    count_ = 1;
    restart_ = false;
    std::fill(std::begin(intervals_), std::end(intervals_), 0.0f);
    return;
  }
  // On a fifth tap count_ returns to 4, the two newer intervals move down, and the new one lands
  // in intervals_[2].
  if (++count_ > kIntervals + 1) {
    count_ = kIntervals + 1;
    std::copy(intervals_ + 1, intervals_ + kIntervals, intervals_);
  }
  // Two taps within the same instant would make an infinite tempo: the mean is clamped below.
  intervals_[count_ - 2] = static_cast<float>(60.0 / std::max(seconds, 1e-9));
}

void TapTempo::Release(double seconds) {
  down_ = false;
  if (seconds > 1.0) restart_ = true;
}

float TapTempo::GetTempo() const {
  if (count_ < 2) return 0;
  double sum = 0;
  for (int i = 0; i < count_ - 1; ++i) sum += intervals_[i];
  if (!(sum > 0)) return 0;
  return static_cast<float>(std::min(sum / (count_ - 1), static_cast<double>(kMaxTempo)));
}
