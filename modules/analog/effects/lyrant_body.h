#pragma once
// The body stage of the instrument, module type "lyrant_body": chooses one of four soundboard
// presets or none, runs the soundboard (soundboard.h) inside its own block and scales the result
// by an output level that glides over 4000 samples.
//
// Inputs: 1, 2 the dry left and right signal; 3, 4 the soundboard's outputs 1 and 2.
// Outputs: 1, 2 the body's left and right output; 3, 4 copies of inputs 1 and 2 for the
// soundboard (the graph wires output 3 to the soundboard's input 1).
//
// Inner module: the graph links the soundboard once with control code 11, one link
// {soundboard, null, limit} (the limit is the highest body preset passed on; the instrument
// uses 4). The body then runs the soundboard's process slot itself whenever a preset is chosen;
// the graph must not also run the soundboard as a leaf of its block loop.
//
// Parameters (default state lines): soundboard_preset (id 1, 0..4, 0 = no soundboard; n sends
// soundboard preset n - 1) and level (id 2, 0..2).

#include "modular/modular.h"
#include "modular/parameter_t.h"
#include "modules/analog/common/ramped_value.h"

enum lyrant_body_parameter {
  lyrant_body_soundboard_preset = 1,
  lyrant_body_level = 2,
};

struct t_lyrant_body : t_module_with_rate {
  IntParameter soundboard_preset;
  SquareFloatParameter level;
  t_module* soundboard;  // linked, not owned
  int link_limit;
  ramped_value gain;
};

// "<rate> <block size> <instance name>". Null when the header is malformed or out of memory.
t_module* lyrant_body_create(const char* header);
