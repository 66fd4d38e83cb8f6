#pragma once
// The distortion's eight-times oversampler: a four-times polyphase interpolator over a 27-tap
// prototype, a two-times half-band interpolator, and back down through a two-to-one decimator
// and a 27-tap four-to-one FIR. The shaper runs on the eight values in between.

constexpr int kOversampling = 8;

struct distortion_oversampler {
  float interpolator[6];   // the six inputs before the newest, latest first
  float halfband[3];       // the two-times interpolator's three inputs before the newest
  float pair_first;        // the first value of the previous pair into the two-to-one decimator
  float pair_seconds[5];   // the second values of the five previous pairs, latest first
  float decimator[23];     // the four-to-one FIR's remembered inputs, latest first
};

// All memories to zero.
void distortion_oversampler_clear(distortion_oversampler* oversampler);
// Interpolates one input sample to eight, in time order.
void distortion_upsample(distortion_oversampler* oversampler, float input,
                         float output[kOversampling]);
// Decimates eight samples, in time order, to one.
float distortion_downsample(distortion_oversampler* oversampler,
                            const float input[kOversampling]);
