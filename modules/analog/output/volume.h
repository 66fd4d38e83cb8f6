#pragma once
// The master volume `volume`: a gain that glides over 4000 samples to each new `amplitude`
// (id 1) and jumps to a value read from state text. Message id 2 glides the gain to 1 and leaves
// `amplitude` as it is.
//
// Header line: "<sample rate> <block size> <default amplitude> [<ignored integer>] <instance>".
// Input 1: audio. Output 1: audio times the gain.

#include "modular/modular.h"
#include "modular/parameter_t.h"
#include "modules/analog/common/ramped_value.h"

enum volume_io {
  volume_input_audio = 1,
  volume_output_audio = 1,
};

enum volume_message_id {
  volume_amplitude = 1,
  volume_unity = 2,
};

constexpr int kVolumeRampLength = 4000;

struct t_volume : t_module_with_rate {
  SquareFloatParameter amplitude;
  ramped_value gain;
};

t_module* volume_create(const char* header);
