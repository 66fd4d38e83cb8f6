#pragma once
// The instrument's effect rack, module type "pm_effect_wrapper": runs the chorus
// (pm_sync_chorus.h), the ping-pong delay (sync_ping_pong_delay.h) and the reverb
// (reverberator.h) inside its own block, in one of four arrangements, and switches each out or
// loads one of its factory presets (effect_presets.h) by its preset parameter.
//
// Inputs: 1, 2 main stereo input; 3, 4 second stereo input; 5, 6 chorus return (chorus outputs
// 1, 2); 7, 8 delay return (delay outputs 1, 2); 9, 10 reverb return (reverb outputs 1, 2).
// Outputs: 1, 2 the stereo result; 3, 4 chorus send (to chorus inputs 2, 3); 5, 6 delay send
// (to delay inputs 2, 3); 7, 8 reverb send (to reverb inputs 1, 2).
// While the chorus is active its return is taken crosswise: left = input 6, right = input 5.
//
// Inner modules: the graph links the three effects once with control code 11, three links in
// this order: {chorus, chorus_presets, kChorusPresetCount}, {delay, delay_presets,
// kDelayPresetCount}, {reverb, reverb_presets, kReverbPresetCount}. The wrapper then calls their
// process slots itself, in the order its topology needs; the graph must not also run them as
// leaves of its block loop. The effects stay the graph's: the wrapper does not own or free them.
//
// Topologies: 0 chorus, delay, reverb in series (fed x + y); 1 delay, chorus, reverb; 2 chorus
// on x and delay on y in parallel, into the reverb; 3 delay on x and chorus on y, into the
// reverb. An effect whose preset is 0 is bypassed and not run (its return is its send). A preset
// message (ids 3, 4, 5) above 0 loads the preset text into the effect through its read_state;
// the text streams are made with the wrapper, so a load on the audio thread allocates nothing.
// With on_off 0, or an effect missing, the output is input 1 + input 3 and input 2 + input 4.

#include "modular/modular.h"
#include "modular/parameter_t.h"
#include "modules/analog/effects/const_text_stream.h"

enum pm_effect_wrapper_parameter {
  pm_effect_wrapper_on_off = 65535,
  pm_effect_wrapper_topology = 2,
  pm_effect_wrapper_chorus_preset = 3,
  pm_effect_wrapper_delay_preset = 4,
  pm_effect_wrapper_reverb_preset = 5,
};

struct t_pm_effect_wrapper : t_module_with_rate {
  IntParameter on_off;
  IntParameter topology;
  IntParameter chorus_preset;
  IntParameter delay_preset;
  IntParameter reverb_preset;
  t_control_link chorus;  // {module, preset table, entry count}; the modules are not owned
  t_control_link delay;
  t_control_link reverb;
  int (*saved_receive_message)(t_module* module, t_message* message);
  ConstTextStream preset_stream;
};

// "<rate> <block size> <instance name>". Null when the header is malformed or out of memory.
t_module* pm_effect_wrapper_create(const char* header);
