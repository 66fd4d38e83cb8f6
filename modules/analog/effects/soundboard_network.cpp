/*
 * Runs one mono sample through four delay lines and returns their sum and side signals. Each line
 * feeds back only its own damped output, so the lines first meet in the returned frame. They share
 * one read index and differ in how they are placed. The size call must precede the decay call,
 * which reads the lengths it sets.
 */
#include "modules/analog/effects/soundboard_network.h"

#include <algorithm>

#include "modules/analog/effects/prime_length.h"

// Columns 0 to 3 are the allpass lengths and 6 to 9 the main lengths of the four lines, before
// scaling by ratio and sample rate.
const int soundboard_network::kPresetLengths[kPresetRows][10] = {
    {44, 48, 61, 71, 1327, 1867, 239, 288, 334, 412},
    {44, 48, 61, 71, 1327, 1867, 105, 126, 238, 441},
    {44, 48, 61, 71, 1327, 1867, 55, 81, 107, 152},
    {44, 48, 61, 71, 1327, 1867, 287, 345, 386, 507},
    {44, 48, 61, 71, 1327, 1867, 287, 345, 386, 507},
    {44, 48, 61, 71, 1327, 1867, 287, 345, 386, 507},
};

namespace {

constexpr int kLineMask = soundboard_network::kLineSize - 1;

int LineLength(int base, float ratio, float sample_rate) {
  return prime_delay_length(base, ratio, sample_rate, kLineMask);
}

}  // namespace

void soundboard_network_set_size(soundboard_network* network, int row, float ratio,
                                 float sample_rate) {
  const int* lengths = soundboard_network::kPresetLengths[std::clamp(row, 0, 5)];
  for (int k = 0; k < soundboard_network::kLineCount; ++k) {
    auto& line = network->lines[k];
    diffused_line_clear(&line);
    network->main_lengths[k] = LineLength(lengths[6 + k], ratio, sample_rate);
    // Held to the main length, so the allpass is never longer than its line.
    network->allpass_lengths[k] =
        std::min(LineLength(lengths[k], ratio, sample_rate), network->main_lengths[k]);
    diffused_line_place(&line, network->main_lengths[k], network->allpass_lengths[k]);
  }
  // Restarts together with the placing of the lines, as their delays are counted from this index.
  network->output_tap = 0;
}

void soundboard_network_set_damping(soundboard_network* network, float cutoff) {
  for (auto& line : network->lines) diffused_line_set_damping(&line, cutoff);
}

void soundboard_network_set_decay(soundboard_network* network, float decay_seconds,
                                  float sample_rate, float cutoff) {
  for (int k = 0; k < soundboard_network::kLineCount; ++k) {
    // Each line gets a gain for its own length, since a shorter line goes round more often in the
    // same time.
    network->lines[k].gain = line_decay_gain(network->main_lengths[k], sample_rate, decay_seconds);
  }
  soundboard_network_set_damping(network, cutoff);
}

void soundboard_network_set_low_cut(soundboard_network* network, float corner_hz,
                                    float sample_rate) {
  network->highpass_coefficient = dc_blocker_coefficient(corner_hz, sample_rate);
}

soundboard_frame soundboard_network_process(soundboard_network* network, float input,
                                            float diffusion, const float noise[4]) {
  float damped[soundboard_network::kLineCount];
  const int tap = network->output_tap;
  for (int k = 0; k < soundboard_network::kLineCount; ++k) {
    auto& line = network->lines[k];
    const float r = diffused_line_diffuser_tap(line);
    // The filter runs further down, so line.damped is still the feedback from an earlier sample.
    const float v = diffusion * r + noise[k] + input + line.damped;
    diffused_line_write(&line, v, r, diffusion);
    diffused_line_advance(&line);
    damped[k] = diffused_line_filter(&line, line.samples[tap], network->highpass_coefficient);
  }
  network->output_tap = (tap + 1) & kLineMask;
  // Outputs 0.4, 0.1, 0.2 and 0.1 give sum 0.8 and side 0.4.
  return soundboard_frame{damped[0] + damped[1] + damped[2] + damped[3],
                          damped[2] + damped[0] - damped[1] - damped[3]};
}
