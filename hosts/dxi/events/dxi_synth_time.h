#pragma once
// Conversions between the host's ticks and the synth's samples: through the host's time
// converter when it has one, else through its tempo map and the rate of the input connection,
// else none (0).

#include <cstdint>

#include "hosts/dxi/events/dxi_host_clock.h"

// What the instrument side and the event road convert with (the synth context's conversions).
class DxiSynthTime {
 public:
  virtual int64_t TicksToSamples(int32_t ticks) = 0;
  virtual int32_t SamplesToTicks(int64_t samples) = 0;

 protected:
  ~DxiSynthTime() = default;
};

// clock may be null; sample_rate is the input connection's, 0 before it connects (then the
// tempo map cannot be used and the answer is 0).
int64_t dxi_ticks_to_samples(DxiHostClock* clock, int32_t ticks, int32_t sample_rate);
int32_t dxi_samples_to_ticks(DxiHostClock* clock, int64_t samples, int32_t sample_rate);

// Sums and differences of sample times that saturate instead of overflowing: the host's
// converter may answer any 64-bit value.
int64_t dxi_sample_sum(int64_t a, int64_t b);
int64_t dxi_sample_difference(int64_t a, int64_t b);
