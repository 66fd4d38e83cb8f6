#pragma once
// The distortion's eight-times oversampled shaper: a four-times polyphase interpolator over a
// 27-tap prototype and a two-times half-band interpolator, the curve on each of the eight
// values, then back down through a two-to-one decimator and a 27-tap four-to-one FIR. The
// filters keep their memories from one call to the next.

#include "modules/analog/filters/distortion_curves.h"

constexpr int kOversampling = 8;

// Every memory is in time order, oldest first.
struct distortion_oversampler {
  float interpolator[6];  // the inputs before the newest
  float halfband[3];      // the two-times interpolator's inputs before the newest
  float pair_first;       // the first value of the previous pair into the two-to-one decimator
  float pair_seconds[5];  // the second values of the five previous pairs
  float decimator[23];    // the four-to-one FIR's inputs before the newest four
};

// All memories to zero.
void distortion_oversampler_clear(distortion_oversampler* oversampler);
// Runs `count` samples up, through the curve (null: unshaped) and down again; input and output
// may be the same buffer.
void distortion_oversample(distortion_oversampler* oversampler, const distortion_curve* curve,
                           const float* input, float* output, int count);
