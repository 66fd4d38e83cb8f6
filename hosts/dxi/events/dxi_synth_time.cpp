/*
 * Converts times between host ticks and samples and keeps the sums inside their integer types.
 * Both conversions ask the host's time converter first and fall back to the tempo map, by way of
 * whole milliseconds, when there is no converter or it refuses. The two saturating helpers work on
 * sample times alone and need no clock.
 */
#include "hosts/dxi/events/dxi_synth_time.h"

#include <algorithm>
#include <limits>

namespace {

int32_t clamp_to_int32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

int64_t dxi_ticks_to_samples(DxiHostClock* clock, int32_t ticks, int32_t sample_rate) {
  if (!clock) return 0;
  int64_t samples = 0;
  if (clock->HasTimeConverter() &&
      clock->ConvertTime(kDxiTimeTicks, ticks, kDxiTimeSamples, &samples)) {
    return samples;
  }
  if (!clock->HasTempoMap() || sample_rate <= 0) return 0;
  const int64_t milliseconds = clock->TicksToMilliseconds(ticks);
  // 500 ms at 44100 Hz make 22050 samples; anything finer than a millisecond is already lost here.
  return milliseconds * sample_rate / 1000;
}

int32_t dxi_samples_to_ticks(DxiHostClock* clock, int64_t samples, int32_t sample_rate) {
  if (!clock) return 0;
  int64_t ticks = 0;
  if (clock->HasTimeConverter() &&
      clock->ConvertTime(kDxiTimeSamples, samples, kDxiTimeTicks, &ticks)) {
    return clamp_to_int32(ticks);
  }
  // Before the input connects there is no rate to divide by.
  if (!clock->HasTempoMap() || sample_rate <= 0) return 0;
  // Beyond this limit the multiplication by 1000 would overflow.
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 1000;
  const int64_t milliseconds = std::clamp(samples, -kLimit, kLimit) * 1000 / sample_rate;
  return clock->MillisecondsToTicks(clamp_to_int32(milliseconds));
}

int64_t dxi_sample_sum(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // A sum overflows only when both terms have the same sign, so the sign of b tells which end was
  // passed.
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

int64_t dxi_sample_difference(int64_t a, int64_t b) {
  int64_t difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  // Subtracting a negative b can only overflow upwards, a positive one only downwards.
  return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}
