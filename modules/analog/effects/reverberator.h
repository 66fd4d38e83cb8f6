#pragma once
// The instrument's reverb, module type "reverberator": the feedback delay network of
// reverb_network.h with a dry/wet mix on a quarter circle (dry cos, wet 0.25 sin of the mix
// angle) that glides over 0.1 s, and a bypass that fades to dry before the network stops.
//
// Inputs: 1 left, 2 right. Outputs: 1 left, 2 right.
//
// The reverb is an inner module of the effects wrapper (pm_effect_wrapper.h): the wrapper feeds
// it, calls its process slot within its own and reads its outputs. A graph links it to the
// wrapper with control code 11 and must not also run it as a leaf of its block loop.
//
// Settings arrive as messages (reverberator_message) carrying control positions 0..127; only
// `mix` is in the parameter list. The module writes and reads its own state lines: decay,
// cutoff, diffusion, size, size_ratio, low_freq_cutoff, mix, bypass.

#include <string>

#include "modular/modular.h"
#include "modular/parameter_t.h"
#include "modules/analog/common/ramped_value.h"
#include "modules/analog/effects/reverb_network.h"

enum reverberator_message {
  reverberator_size = 1,             // size selector 0..3: the quarter of the size range
  reverberator_decay = 2,            // reverberation time
  reverberator_low_freq_cutoff = 3,  // DC blocker corner
  reverberator_cutoff = 4,           // damping, position 127 - value (bright at 127)
  reverberator_diffusion = 5,
  reverberator_mix = 6,
  reverberator_on = 7,  // 0 bypasses (fading out), nonzero switches on (fading in from silence)
};

struct t_reverberator : t_module_with_rate {
  reverb_network network;
  ramped_value dry;
  ramped_value wet;
  bool fading;  // a switch to bypass is still gliding
  ExponentialFloatParameter decay;            // seconds of a 60 dB decay at size ratio 1
  ExponentialFloatParameter cutoff;           // damping ratio: small is dark
  ExponentialFloatParameter low_freq_cutoff;  // hertz
  LinearFloatParameter diffusion;             // -0.01 (position 0) to -0.63 (127)
  LinearFloatParameter size;
  LinearFloatParameter mix;  // radians, 0..pi/2
  float size_ratio;          // room size: 0.65, 1, 1.5 or 2
  bool bypass;
  // Kept for read_state, so that reading a preset on the audio thread allocates nothing.
  std::string state_name;
  std::string state_value;
};

// "<rate> <block size> <instance name>". Null when the header is malformed or out of memory.
t_module* reverberator_create(const char* header);

// Recomputes lengths, gains and filters for the current settings and silences the network (the
// reset slot).
void reverberator_rebuild(t_module* module);

// The range a size ratio read from state text is held to: what the size selector can set.
constexpr float kReverbMinimumSizeRatio = 0.65f;
constexpr float kReverbMaximumSizeRatio = 2.0f;
