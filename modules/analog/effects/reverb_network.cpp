/*
 * Runs a stereo reverberator one frame at a time: the input passes a two-tap pre-delay into four
 * delay lines that feed each other. reverb_network_set_size must come first, since it clears the
 * buffers and sets the lengths and positions; the decay gains are computed from those lengths and
 * the damping from the gains, so both have to be set again after a size change. The low cut
 * depends on the sample rate alone. Processing then reads the lines' damped values, writes the new
 * heads, filters the outputs and moves all positions on together.
 */
#include "modules/analog/effects/reverb_network.h"

#include <algorithm>

#include "modules/analog/effects/prime_length.h"

// Entries need not be prime themselves; the search lowers them, for example 338 to 337 at 44,100
// Hz and ratio 1.
const int reverb_network::kBaseLengths[10] = {257,  338,  631,  883,  1327,
                                              1867, 2579, 3066, 3647, 4337};

namespace {

constexpr int kPreDelayMask = reverb_network::kPreDelaySize - 1;
constexpr int kLineMask = reverb_network::kLineSize - 1;
// A stereo frame takes two floats, so the pre-delay holds 32768 frames.
constexpr int kPreDelayFrames = reverb_network::kPreDelaySize / 2;

}  // namespace

int reverb_delay_length(int index, float ratio, float sample_rate) {
  // Within the buffers whatever the rate: a longer line would read its own fresh writes.
  const int limit = index == 4 || index == 5 ? kPreDelayFrames - 1 : reverb_network::kLineSize - 1;
  return prime_delay_length(reverb_network::kBaseLengths[index], ratio, sample_rate, limit);
}

void reverb_network_clear(reverb_network* network) {
  // The network's lengths, positions and low-cut coefficient are left as they are.
  for (float& sample : network->pre_delay) sample = 0;
  for (auto& line : network->lines) diffused_line_clear(&line);
}

void reverb_network_set_size(reverb_network* network, float ratio, float sample_rate) {
  reverb_network_clear(network);
  network->tap_lengths[0] = reverb_delay_length(4, ratio, sample_rate);
  network->tap_lengths[1] = reverb_delay_length(5, ratio, sample_rate);
  // Tap 1 reads the frame written tap-1 frames ago, tap 2 the one written tap-2 frames ago.
  network->pre_delay_write = (2 * network->tap_lengths[1]) & kPreDelayMask;
  // With taps of 1327 and 1867 frames, writing starts at 3734, tap 1 reads from 1080 and tap 2
  // from 0.
  network->tap_reads[0] = (2 * (network->tap_lengths[1] - network->tap_lengths[0])) & kPreDelayMask;
  network->tap_reads[1] = 0;
  network->output_tap = 0;
  for (int j = 0; j < reverb_network::kLineCount; ++j) {
    network->main_lengths[j] = reverb_delay_length(6 + j, ratio, sample_rate);
    // The allpass does not shrink with the room, so a small ratio could make it longer than its
    // line. At ratio 0.1 and 44,100 Hz the second line is 293 samples long and its allpass is cut
    // from 337 to 293.
    network->allpass_lengths[j] = std::min(reverb_delay_length(j, 1, sample_rate),
                                           network->main_lengths[j]);
    diffused_line_place(&network->lines[j], network->main_lengths[j], network->allpass_lengths[j]);
  }
}

void reverb_network_set_damping(reverb_network* network, float cutoff) {
  for (auto& line : network->lines) diffused_line_set_damping(&line, cutoff);
}

void reverb_network_set_decay(reverb_network* network, float decay_seconds, float k,
                              float sample_rate, float cutoff) {
  for (int j = 0; j < reverb_network::kLineCount; ++j) {
    // Longer lines get smaller gains so that all fade at the same pace. At 44,100 Hz and one
    // second, 2579 samples give about 0.668 and 4337 give about 0.507.
    network->lines[j].gain = line_decay_gain(network->main_lengths[j], sample_rate, decay_seconds * k);
  }
  reverb_network_set_damping(network, cutoff);
}

void reverb_network_set_low_cut(reverb_network* network, float corner_hz, float sample_rate) {
  network->dc_coefficient = dc_blocker_coefficient(corner_hz, sample_rate);
}

reverb_frame reverb_network_process(reverb_network* network, float in_left, float in_right,
                                    float diffusion, const float noise[4]) {
  float* pre = network->pre_delay;
  pre[network->pre_delay_write] = in_left;
  pre[network->pre_delay_write + 1] = in_right;
  const float t1_left = pre[network->tap_reads[0]];
  const float t1_right = pre[network->tap_reads[0] + 1];
  const float t2_left = pre[network->tap_reads[1]];
  const float t2_right = pre[network->tap_reads[1] + 1];

  auto& [b, c, d, e] = network->lines;
  // Subtracting half the sum from the four values keeps their energy: 1, 0, 0, 0 becomes 0.5,
  // -0.5, -0.5, -0.5.
  const float half_sum = (b.damped + c.damped + d.damped + e.damped) * 0.5f;
  const float sum = in_left + in_right;
  // The taps and all four heads are computed before the first write, so they belong to the same
  // state of the lines.
  const float w_b = diffused_line_diffuser_tap(b);
  const float w_c = diffused_line_diffuser_tap(c);
  const float w_d = diffused_line_diffuser_tap(d);
  const float w_e = diffused_line_diffuser_tap(e);
  const float v_b = sum + diffusion * w_b + noise[0] + (c.damped - half_sum) + t1_left;
  const float v_c = sum + diffusion * w_c + (d.damped - half_sum) - t1_right + noise[1];
  const float v_d = sum + diffusion * w_d + noise[2] + (e.damped - half_sum) + t2_left;
  const float v_e = sum + diffusion * w_e + (b.damped - half_sum) - t2_right + noise[3];
  diffused_line_write(&b, v_b, w_b, diffusion);
  diffused_line_write(&c, v_c, w_c, diffusion);
  diffused_line_write(&d, v_d, w_d, diffusion);
  diffused_line_write(&e, v_e, w_e, diffusion);

  // The lines share one output tap, so their different lengths come from the positions set by
  // diffused_line_place.
  const int tap = network->output_tap;
  const float x = network->dc_coefficient;
  const float d_b = diffused_line_filter(&b, b.samples[tap], x);
  const float d_c = diffused_line_filter(&c, c.samples[tap], x);
  const float d_d = diffused_line_filter(&d, d.samples[tap], x);
  const float d_e = diffused_line_filter(&e, e.samples[tap], x);

  // Steps of two keep the positions even, so the right sample at +1 never runs past the buffer.
  network->pre_delay_write = (network->pre_delay_write + 2) & kPreDelayMask;
  network->tap_reads[0] = (network->tap_reads[0] + 2) & kPreDelayMask;
  network->tap_reads[1] = (network->tap_reads[1] + 2) & kPreDelayMask;
  for (auto& line : network->lines) diffused_line_advance(&line);
  network->output_tap = (tap + 1) & kLineMask;

  // The sign patterns of the two sides are orthogonal, which gives them different mixes of the
  // same lines. The left side has the earlier pre-delay tap at full level, the right side the
  // later one.
  return reverb_frame{(d_b - d_c + d_d - d_e) + 0.2f * t2_left + t1_left,
                      (d_b + d_c - d_d - d_e) + 0.2f * t1_right + t2_right};
}
