#pragma once
// The soundboard's resonator without the module around it: four parallel diffused lines
// (diffused_line.h), each fed by the input and its own damped output, with lengths from one row
// of the preset table rounded down to primes (prime_length.h).
//
// Per line and sample: r = allpass tap, v = U r + z + x + f, the line takes v and the allpass
// closes; then the line output passes the high-pass and the damping into f.

#include "modules/analog/effects/diffused_line.h"

struct soundboard_network {
  static constexpr int kLineSize = 32768;
  static constexpr int kLineCount = 4;
  static constexpr int kPresetRows = 6;
  // Per row: allpass lengths A1..A4, two unused entries, main lengths M1..M4, in samples at
  // 44,100 Hz. Rows 4 and 5 repeat row 3.
  static const int kPresetLengths[kPresetRows][10];

  diffused_line<kLineSize> lines[kLineCount];
  int main_lengths[kLineCount];
  int allpass_lengths[kLineCount];
  int output_tap;
  float highpass_coefficient;
};

// The four damped outputs combined: their sum, and f1 + f3 - f2 - f4 (the side before width).
struct soundboard_frame {
  float sum;
  float side;
};

// Clears the lines and places them for a preset row (0..5, clamped), size ratio and rate.
void soundboard_network_set_size(soundboard_network* network, int row, float ratio,
                                 float sample_rate);
// Loop gains 10^(-3 M / (decay x rate)) and the damping from them.
void soundboard_network_set_decay(soundboard_network* network, float decay_seconds,
                                  float sample_rate, float cutoff);
void soundboard_network_set_damping(soundboard_network* network, float cutoff);
void soundboard_network_set_low_cut(soundboard_network* network, float corner_hz,
                                    float sample_rate);

// One sample with diffusion U and four noise values.
soundboard_frame soundboard_network_process(soundboard_network* network, float input,
                                            float diffusion, const float noise[4]);
