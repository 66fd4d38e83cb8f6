#pragma once
// The codes of a module's control and query slots, and the typed argument record that control
// takes in place of a variable argument list.

#include <cstdint>

struct t_module;

enum module_control_code {
  control_midi_input = 0,      // query: MIDI channel index + 1 (0: no MIDI); control: the context
  control_audio_input = 2,     // query: takes the host's audio input; control: the input buffers
  control_audio_output = 3,    // query: writes the host's audio output; control: output buffers
  control_voice_table = 6,     // control: the synth's voice-state table (keyboard)
  control_sync_input = 8,      // query: follows the host's transport; control: the sync source
  control_external_value = 10, // query: takes such a value; control: stores it
  control_link_modules = 11,   // query: how many modules it wants linked; control: links them
  control_idle = 12,           // query: nonzero while idle
  control_retrigger = 13,      // control: restarts the module's cycle
};

// One module handed over by control_link_modules, with what the linking type needs of it: a
// preset table and its entry count (the effect wrapper), or a limit in `count` (the body).
struct t_control_link {
  t_module* module;
  const char* const* table;
  int count;
};

struct t_control_args {
  // What codes 0, 2, 3, 6, 8 and 10 attach: the MIDI context, the host's buffers, the voice
  // table, the sync source or the external value.
  void* object;
  // The second argument of control_midi_input (0).
  intptr_t value;
  // control_link_modules: the modules to link, in the order the linking type expects.
  int link_count;
  const t_control_link* links;
};

inline t_control_args control_args_object(void* object, intptr_t value = 0) {
  return t_control_args{object, value, 0, nullptr};
}

inline t_control_args control_args_links(const t_control_link* links, int count) {
  return t_control_args{nullptr, 0, count, links};
}
