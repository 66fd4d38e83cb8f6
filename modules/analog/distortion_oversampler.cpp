#include "modules/analog/distortion_oversampler.h"

#include <cstring>

namespace {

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

}  // namespace

void distortion_oversampler_clear(distortion_oversampler* oversampler) {
  std::memset(oversampler, 0, sizeof *oversampler);
}

void distortion_upsample(distortion_oversampler* o, float input, float output[kOversampling]) {
  // s[0] is the new value, s[1..6] the six before it.
  float s[7] = {input};
  std::memcpy(s + 1, o->interpolator, sizeof o->interpolator);
  std::memmove(o->interpolator + 1, o->interpolator, 5 * sizeof(float));
  o->interpolator[0] = input;

  for (int phase = 0; phase < 4; ++phase) {
    // Phase p takes the taps p, p + 4, p + 8, ... of the prototype.
    float r0 = 0;
    for (int k = 0; phase + 4 * k < 27; ++k) r0 += kH4[phase + 4 * k] * s[k];
    const float r1 = o->halfband[0], r2 = o->halfband[1], r3 = o->halfband[2];
    output[2 * phase] = kH2Outer * r0 + kH2Mid * r1 + kH2Centre * r2 + kH2Near * r3;
    output[2 * phase + 1] = kH2Near * r0 + kH2Centre * r1 + kH2Mid * r2 + kH2Outer * r3;
    o->halfband[2] = r2;
    o->halfband[1] = r1;
    o->halfband[0] = r0;
  }
}

float distortion_downsample(distortion_oversampler* o, const float input[kOversampling]) {
  // The four two-to-one outputs, oldest first, become q[n - 3] .. q[n].
  float q[4];
  for (int pair = 0; pair < 4; ++pair) {
    const float a = input[2 * pair], b = input[2 * pair + 1];
    float* bs = o->pair_seconds;
    q[pair] = kH2Near * a + kH2Outer * b + kH2Mid * o->pair_first + kH2Centre * (bs[0] + bs[1]) +
              kH2Mid * bs[2] + kH2Near * bs[3] + kH2Outer * bs[4];
    o->pair_first = a;
    std::memmove(bs + 1, bs, 4 * sizeof(float));
    bs[0] = b;
  }
  float sum = 0;
  for (int j = 0; j < 4; ++j) sum += kH4[j] * q[3 - j];
  for (int j = 4; j < 27; ++j) sum += kH4[j] * o->decimator[j - 4];
  std::memmove(o->decimator + 4, o->decimator, 19 * sizeof(float));
  for (int j = 0; j < 4; ++j) o->decimator[j] = q[3 - j];
  return sum;
}
