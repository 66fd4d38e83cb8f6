#include "modules/analog/filters/distortion_oversampler.h"

#include <algorithm>
#include <cstring>

namespace {

// Samples per pass: each filter runs over a pass with its memory in front of the new values,
// so no history is shifted per sample.
constexpr int kPass = 64;

// The 27-tap prototype of the four-times filters, symmetric about its centre (index 13).
constexpr float kH4[27] = {
    -0.0010077f, -0.0031704f, -0.0062863f, -0.009368f,  -0.0106834f, -0.0080657f, 0.0005021f,
    0.0161764f,  0.0386403f,  0.0658195f,  0.0658195f,  0.1189099f,  0.1359387f,  0.142f,
    0.1359387f,  0.1189099f,  0.0658195f,  0.0658195f,  0.0386403f,  0.0161764f,  0.0005021f,
    -0.0080657f, -0.0106834f, -0.009368f,  -0.0062863f, -0.0031704f, -0.0010077f,
};

// The half-band's taps in the order a pair of outputs uses them.
constexpr float kH2Outer = 0.001492062f;
constexpr float kH2Near = 0.044078287f;
constexpr float kH2Mid = 0.17841773f;
constexpr float kH2Centre = 0.32773194f;

template <int N>
void Load(float* to, const float (&memory)[N]) {
  std::memcpy(to, memory, sizeof memory);
}

template <int N>
void Keep(float (&memory)[N], const float* newest_end) {
  std::memcpy(memory, newest_end - N, sizeof memory);
}

void Pass(distortion_oversampler* o, const distortion_curve* curve, const float* input,
          float* output, int count) {
  // Four-times interpolation: phase p of an input takes the taps p, p + 4, ... of the
  // prototype over that input (s0) and the six before it.
  float s[6 + kPass];
  Load(s, o->interpolator);
  std::memcpy(s + 6, input, sizeof(float) * static_cast<size_t>(count));
  float r[3 + 4 * kPass];
  Load(r, o->halfband);
  for (int i = 0; i < count; ++i) {
    const float* x = s + 6 + i;
    for (int phase = 0; phase < 4; ++phase) {
      float sum = 0;
      for (int k = 0; phase + 4 * k < 27; ++k) sum += kH4[phase + 4 * k] * x[-k];
      r[3 + 4 * i + phase] = sum;
    }
  }
  // Two-times interpolation: two values from each value r0 and the three before it.
  const int quarter = 4 * count;
  float v[kOversampling * kPass];
  for (int m = 0; m < quarter; ++m) {
    const float* y = r + 3 + m;
    v[2 * m] = kH2Outer * y[0] + kH2Mid * y[-1] + kH2Centre * y[-2] + kH2Near * y[-3];
    v[2 * m + 1] = kH2Near * y[0] + kH2Centre * y[-1] + kH2Mid * y[-2] + kH2Outer * y[-3];
  }
  if (curve) {
    for (int m = 0; m < 2 * quarter; ++m) v[m] = distortion_curve_apply(*curve, v[m]);
  }
  // Two-to-one decimation of the pairs (a, b): a, b, the previous pair's a and the five
  // previous b.
  float firsts[1 + 4 * kPass];
  float seconds[5 + 4 * kPass];
  firsts[0] = o->pair_first;
  Load(seconds, o->pair_seconds);
  for (int m = 0; m < quarter; ++m) {
    firsts[1 + m] = v[2 * m];
    seconds[5 + m] = v[2 * m + 1];
  }
  float q[23 + 4 * kPass];
  Load(q, o->decimator);
  for (int m = 0; m < quarter; ++m) {
    const float a = firsts[1 + m], previous_a = firsts[m];
    const float* b = seconds + 5 + m;  // b[0] the new second value, b[-1] the latest before
    q[23 + m] = kH2Near * a + kH2Outer * b[0] + kH2Mid * previous_a + kH2Centre * (b[-1] + b[-2]) +
                kH2Mid * b[-3] + kH2Near * b[-4] + kH2Outer * b[-5];
  }
  // Four-to-one: the prototype over the newest of each four and the 26 before it.
  for (int i = 0; i < count; ++i) {
    const float* newest = q + 23 + 4 * i + 3;
    float sum = 0;
    for (int j = 0; j < 27; ++j) sum += kH4[j] * newest[-j];
    output[i] = sum;
  }
  Keep(o->interpolator, s + 6 + count);
  Keep(o->halfband, r + 3 + quarter);
  o->pair_first = firsts[quarter];
  Keep(o->pair_seconds, seconds + 5 + quarter);
  Keep(o->decimator, q + 23 + quarter);
}

}  // namespace

void distortion_oversampler_clear(distortion_oversampler* oversampler) {
  std::memset(oversampler, 0, sizeof *oversampler);
}

void distortion_oversample(distortion_oversampler* oversampler, const distortion_curve* curve,
                           const float* input, float* output, int count) {
  for (int done = 0; done < count; done += kPass) {
    const int n = std::min(kPass, count - done);
    Pass(oversampler, curve, input + done, output + done, n);
  }
}
