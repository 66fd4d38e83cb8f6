#pragma once
// The audio-output port `stereo_audio_out`: at the start of each host block it takes the host's
// two output buffers (control code 3) and in each sub-block writes its two inputs into them
// through a soft limiter, advancing its write positions. "on" (id 1, mirrored read-only as id 2)
// at 0 writes silence.
//
// Header line: "<sample rate> <block size> <instance name>".
// Input 1: left. Input 2: right. No outputs.

#include <cmath>

#include "modular/modular.h"
#include "modular/parameter_t.h"

enum stereo_audio_out_io {
  stereo_audio_out_input_left = 1,
  stereo_audio_out_input_right = 2,
};

enum stereo_audio_out_parameter_id {
  stereo_audio_out_on = 1,
  stereo_audio_out_on_mirror = 2,
};

struct t_stereo_audio_out : t_module_with_rate {
  int block_size;
  // The next samples to write in the host's buffers; null until the first block's buffers.
  float* left;
  float* right;
  IntParameter on;
};

t_module* stereo_audio_out_create(const char* header);

// The output's soft limiter: the identity up to +-0.7, then 1 - 0.3 / u^3 with
// u = (|x| - 0.7) / 0.9 + 1, meeting it with slope 1 and approaching +-1. Magnitudes of 1e-9 or
// less give 0, and so does a NaN or an infinity: nothing non-finite reaches a host.
inline float stereo_soft_limit(float x) {
  if (!std::isfinite(x)) return 0;
  float y = x;
  if (x > 0.7f) {
    const float u = (x - 0.7f) * 1.1111112f + 1;
    y = 1 - 0.3f / (u * u * u);
  } else if (x < -0.7f) {
    const float u = (x + 0.7f) * 1.1111112f - 1;
    y = -1 - 0.3f / (u * u * u);
  }
  if (y <= 1e-9f && y >= -1e-9f) return 0;
  return y;
}
