#pragma once
// One line of a feedback delay network, shared by the reverberator and the soundboard: a
// circular buffer with a Schroeder allpass diffuser inside it (the allpass's own delay is the
// first stretch of the line), read at an output tap and followed by a DC blocker and a one-pole
// damping low-pass whose state is the line's output into the feedback.
//
// With a negative diffusion U the allpass has the gain -U; its output stays in the line. The
// damping is set from the line's decay gain so that high frequencies lose more per pass:
// q = (1 - cutoff) / cutoff, P = (1 - g^q) / (1 + g^q), d := (1 - P) g h + P d.

#include <cmath>

template <int kSize>
struct diffused_line {
  static_assert(kSize > 0 && (kSize & (kSize - 1)) == 0, "the line size is a power of two");
  static constexpr int kMask = kSize - 1;

  float samples[kSize];
  int write;     // where this sample's head goes
  int diffuser;  // the allpass tap, allpass length behind the write position
  float gain;    // decay per pass through the line
  float damping_b;
  float damping_a;  // minus the damping pole
  float highpass;   // DC blocker output
  float previous;   // DC blocker's previous input
  float damped;     // damping state: the line's output
};

// Places the write and allpass positions for a main length and an allpass length (both within
// the buffer); the output tap of the network reads `main_length` behind the write position.
template <int kSize>
void diffused_line_place(diffused_line<kSize>* line, int main_length, int allpass_length) {
  line->write = main_length & diffused_line<kSize>::kMask;
  line->diffuser = (main_length - allpass_length) & diffused_line<kSize>::kMask;
}

// Silences the buffer and the filter states.
template <int kSize>
void diffused_line_clear(diffused_line<kSize>* line) {
  for (float& sample : line->samples) sample = 0;
  line->highpass = 0;
  line->previous = 0;
  line->damped = 0;
}

// The allpass tap before this sample's write.
template <int kSize>
float diffused_line_diffuser_tap(const diffused_line<kSize>& line) {
  return line.samples[line.diffuser];
}

// Writes the line head v (which includes diffusion x the allpass tap) and closes the allpass:
// the tap becomes tap - diffusion x v.
template <int kSize>
void diffused_line_write(diffused_line<kSize>* line, float head, float tap, float diffusion) {
  line->samples[line->write] = head;
  line->samples[line->diffuser] = tap - diffusion * head;
}

template <int kSize>
void diffused_line_advance(diffused_line<kSize>* line) {
  line->write = (line->write + 1) & diffused_line<kSize>::kMask;
  line->diffuser = (line->diffuser + 1) & diffused_line<kSize>::kMask;
}

// Runs the line's output o through the DC blocker (coefficient dc, from
// dc_blocker_coefficient) and the damping; returns the new damping state.
template <int kSize>
float diffused_line_filter(diffused_line<kSize>* line, float output, float dc) {
  line->highpass = dc * (line->highpass + output - line->previous);
  line->previous = output;
  line->damped = line->damping_b * line->highpass - line->damping_a * line->damped;
  return line->damped;
}

// The diffusion U of the lines for a diffusion setting and a size ratio: setting x sqrt(ratio),
// held within +-0.95. An allpass gain of 1 or more inside the line would grow without bound
// (the soundboard's -0.95 at ratio 2 would be -1.34).
inline float diffused_line_diffusion(float setting, float size_ratio) {
  const float diffusion = setting * std::sqrt(size_ratio);
  return diffusion < -0.95f ? -0.95f : diffusion > 0.95f ? 0.95f : diffusion;
}

// The gain that makes a line of `length` samples fall by 60 dB in `decay_seconds`.
inline float line_decay_gain(int length, float sample_rate, float decay_seconds) {
  return std::pow(10.0f, -3.0f * static_cast<float>(length) / (sample_rate * decay_seconds));
}

template <int kSize>
void diffused_line_set_damping(diffused_line<kSize>* line, float cutoff) {
  const float q = (1.0f - cutoff) / cutoff;
  const float power = std::pow(line->gain, q);
  const float pole = (1.0f - power) / (1.0f + power);
  line->damping_b = (1.0f - pole) * line->gain;
  line->damping_a = -pole;
}

// The DC blocker's coefficient for a corner frequency.
inline float dc_blocker_coefficient(float corner_hz, float sample_rate) {
  return 1.0f / (1.0f + corner_hz / sample_rate * 6.2f);
}
