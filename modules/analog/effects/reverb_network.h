#pragma once
// The reverberator's feedback delay network, without the module around it: a two-tap stereo
// pre-delay feeding four diffused lines (diffused_line.h) whose damped outputs return to the
// line heads through a Householder reflection followed by a rotation of the lines. All lengths
// are primes scaled by the sample rate and the room-size ratio (prime_length.h).
//
// Line heads per frame, with S = (dB + dC + dD + dE) / 2, s = inL + inR, w the allpass taps,
// z the anti-denormal noise values and t1, t2 the pre-delay taps:
//   vB = s + U wB + z1 + (dC - S) + t1L     vC = s + U wC + (dD - S) - t1R + z2
//   vD = s + U wD + z3 + (dE - S) + t2L     vE = s + U wE + (dB - S) - t2R + z4
// Wet outputs: left = (dB - dC + dD - dE) + 0.2 t2L + t1L, right = (dB + dC - dD - dE) + 0.2 t1R
// + t2R; the module scales them.

#include "modules/analog/effects/diffused_line.h"

struct reverb_network {
  static constexpr int kLineSize = 65536;
  static constexpr int kLineCount = 4;
  // Interleaved stereo frames: left at even, right at odd positions.
  static constexpr int kPreDelaySize = 65536;
  // Base lengths at 44,100 Hz: allpasses of lines B..E, pre-delay taps 1 and 2, main lengths of
  // lines B..E.
  static const int kBaseLengths[10];

  float pre_delay[kPreDelaySize];
  int tap_lengths[2];  // frames
  int pre_delay_write;
  int tap_reads[2];  // positions in pre_delay, always even
  diffused_line<kLineSize> lines[kLineCount];
  int main_lengths[kLineCount];
  int allpass_lengths[kLineCount];
  int output_tap;
  float dc_coefficient;
};

struct reverb_frame {
  float left;
  float right;
};

// The length of table entry i (0..9) at a size ratio and rate, at most what the buffers hold.
int reverb_delay_length(int index, float ratio, float sample_rate);

// Lengths and read positions for a size ratio (allpass lengths keep ratio 1), and silence.
void reverb_network_set_size(reverb_network* network, float ratio, float sample_rate);
// Decay gains g = 10^(-3 M / (rate x decay x k)); the damping follows from them.
void reverb_network_set_decay(reverb_network* network, float decay_seconds, float k,
                              float sample_rate, float cutoff);
// Damping of every line from the current gains; cutoff is the damping ratio (small = dark).
void reverb_network_set_damping(reverb_network* network, float cutoff);
void reverb_network_set_low_cut(reverb_network* network, float corner_hz, float sample_rate);
// Zeroes the buffers and the filter states.
void reverb_network_clear(reverb_network* network);

// One frame with diffusion U and four noise values; returns the wet pair before any gain.
reverb_frame reverb_network_process(reverb_network* network, float in_left, float in_right,
                                    float diffusion, const float noise[4]);
