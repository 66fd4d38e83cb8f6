#pragma once
// The resonator of the instrument body, module type "soundboard": four parallel diffused lines
// (soundboard_network.h) whose damped outputs are mixed to stereo with an adjustable width and a
// dry/wet balance that glides over 500 samples.
//
// Input: 1 the summed voices. Outputs: 1 left, 2 right.
//
// The soundboard is an inner module of the body (lyrant_body.h): the body feeds it, calls its
// process slot within its own and reads its outputs. A graph links it to the body with control
// code 11 and must not also run it as a leaf of its block loop.
//
// Settings arrive as messages (soundboard_message) carrying control positions 0..127; only the
// width is in the parameter list. The module writes and reads its own state lines: decay, cutoff,
// diffusion, size, size_ratio, low_freq_cutoff, mix, type, stereo, bypass.

#include <string>

#include "modular/modular.h"
#include "modular/parameter_t.h"
#include "modules/analog/common/ramped_value.h"
#include "modules/analog/effects/soundboard_network.h"

enum soundboard_message {
  soundboard_size = 1,  // size selector 0..4
  soundboard_decay = 2,
  soundboard_low_freq_cutoff = 3,
  soundboard_cutoff = 4,  // damping, position 127 - value
  soundboard_diffusion = 5,
  soundboard_mix = 6,
  soundboard_on = 7,      // 0 bypasses, nonzero switches on
  soundboard_preset = 8,  // preset row 0..3
  soundboard_width = 9,
};

struct t_soundboard : t_module_with_rate {
  int countdown;  // samples to the next width update
  soundboard_network network;
  ramped_value dry;
  ramped_value wet;
  float side_gain;  // sin(width x pi/2)
  ExponentialFloatParameter decay;
  ExponentialFloatParameter cutoff;
  ExponentialFloatParameter low_freq_cutoff;
  LinearFloatParameter diffusion;
  LinearFloatParameter size;
  LinearFloatParameter mix;
  IntParameter preset;
  SquareFloatParameter width;
  ramped_value width_ramp;  // steps once per update (every 10 samples)
  float last_width;
  bool width_changed;
  bool width_immediate;
  float size_ratio;  // 0.3, 0.7, 1.0, 1.3 or 2.0
  bool bypass;
  // Kept for read_state, so that reading state allocates nothing once made.
  std::string state_name;
  std::string state_value;
};

// "<rate> <block size> <instance name>". Null when the header is malformed or out of memory.
t_module* soundboard_create(const char* header);

// The range a size ratio read from state text is held to: what the size selector can set.
constexpr float kSoundboardMinimumSizeRatio = 0.3f;
constexpr float kSoundboardMaximumSizeRatio = 2.0f;
