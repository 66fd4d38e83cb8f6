#pragma once
// A linear ramp of a gain toward a target over a set number of samples: the output fades back in
// after a change, and a silenced channel fades from its last sample to 0. The step is computed
// once when the target is set, so advancing costs one comparison per sample.

struct VekGainRamp {
  float gain = 1.0f;
  float target = 1.0f;
  float step = 0.0f;
  int remaining = 0;
  int length = 44100;

  // Starts the ramp toward the target over `length` samples (at once when the target is the
  // gain or the length is not positive).
  void SetTarget(float value) {
    target = value;
    if (value == gain || length <= 0) {
      remaining = 0;
      return;
    }
    remaining = length;
    step = (value - gain) / static_cast<float>(length);
  }

  // After each sample; the last step lands exactly on the target.
  void Advance() {
    if (remaining == 0) return;
    if (remaining == 1) {
      gain = target;
      remaining = 0;
      return;
    }
    gain += step;
    --remaining;
  }
};
