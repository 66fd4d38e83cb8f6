#pragma once
// What a render put out, block by block: frames, peak, samples that are no normal number, and a
// checksum of every sample's bits, so two renders can be compared whole.

#include <cstdint>

struct RenderStats {
  int64_t frames = 0;
  float peak = 0;          // of the host buffers
  float inner_peak = 0;    // before the output stage (where the renderer can see it)
  int64_t non_finite = 0;  // samples, host buffers and before the output stage
  int64_t subnormal = 0;
  uint64_t hash = 14695981039346656037ull;  // FNV-1a of the host samples' bits, per block

  void AddHost(const float* left, const float* right, int frame_count);
  void AddInner(const float* left, const float* right, int frame_count);
};
