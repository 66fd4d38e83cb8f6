/*
 * Gathers peaks, counts of odd samples and a running hash over successive blocks. Both methods
 * scan left, then right, and share the two counters, while only the host path advances the hash
 * and the frame count.
 */
#include "tools/render/render_stats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Counts what is not a normal number and answers the peak of the rest.
float Scan(const float* samples, int frame_count, int64_t* non_finite, int64_t* subnormal) {
  float peak = 0;
  for (int i = 0; i < frame_count; ++i) {
    const float x = samples[i];
    if (!std::isfinite(x)) {
      ++*non_finite;
      // Skipped so that one NaN or infinity cannot spoil the peak.
      continue;
    }
    if (std::fpclassify(x) == FP_SUBNORMAL) ++*subnormal;
    peak = std::max(peak, std::fabs(x));
  }
  return peak;
}

}  // namespace

void RenderStats::AddHost(const float* left, const float* right, int frame_count) {
  for (const float* channel : {left, right}) {
    peak = std::max(peak, Scan(channel, frame_count, &non_finite, &subnormal));
    for (int i = 0; i < frame_count; ++i) {
      uint32_t bits;
      std::memcpy(&bits, &channel[i], sizeof bits);
      for (int byte = 0; byte < 4; ++byte) {
        // Bytes are taken from the value, lowest first, so the hash does not depend on the
        // machine's byte order.
        hash = (hash ^ ((bits >> (8 * byte)) & 0xFF)) * 1099511628211ull;
      }
    }
  }
  frames += frame_count;
}

void RenderStats::AddInner(const float* left, const float* right, int frame_count) {
  for (const float* channel : {left, right}) {
    inner_peak = std::max(inner_peak, Scan(channel, frame_count, &non_finite, &subnormal));
  }
}
