// The functions of modular.h's reference module, copied from the comment as they stand.

#include "tests/modular/reference_module.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <string>

#include "kiv/services/kiv_text_encoding.h"
#include "modular/midi_context.h"
#include "modular/modular.h"
#include "modular/module_header.h"
#include "modular/module_state.h"
#include "modular/parameter_t.h"

// Code 0 (control_midi_input): which MIDI channel to listen to (1..16, 0 for none) ...
int wobble_query(t_module* module, int code) {
  return code == control_midi_input ? static_cast<t_wobble*>(module)->channel : 0;
}
// ... and, once per block before its sub-blocks, the MIDI context with the block's events.
int wobble_control(t_module* module, int code, const t_control_args* args) {
  auto* m = static_cast<t_wobble*>(module);
  if (code != control_midi_input) return 0;
  m->midi = static_cast<MidiContext*>(args->object);
  const MidiChannelState* state = midi_context_get_channel(m->midi, m->channel - 1);
  for (int i = 0; state && i < state->note_count; ++i) {  // notes in time order
    if (state->notes[i].velocity > 0) m->offset = module_rand(m) / 32768.0f;  // 0..32767
  }
  return 0;
}
// One sub-block (at most 1024 frames) on the audio thread: no allocation, lock or wait.
void wobble_process(t_module* module, int frame_count) {
  auto* m = static_cast<t_wobble*>(module);
  const float* in = m->io_table[0].samples;           // the inputs first,
  float* out = m->io_table[m->input_count].samples;   // then the outputs
  const float level = m->level.GetValue();
  for (int i = 0; i < frame_count; ++i) out[i] = in[i] * level + m->offset + module_noise(m);
}
// Own state lines (without these two slots, one line per parameter is written and read).
int wobble_write_state(t_module* module, std::ostream& stream, const char* indent) {
  auto* m = static_cast<t_wobble*>(module);
  module_write_state_line(stream, indent, "level", m->level.GetValue(), 9);  // " level   0.5"
  module_write_state_line(stream, indent, "offset", m->offset, 9);
  return 0;
}
int wobble_read_state(t_module* module, std::istream& stream) {
  auto* m = static_cast<t_wobble*>(module);
  std::string name, value;
  double x;
  while (module_read_state_line(stream, &name, &value)) {  // up to the block's "}"
    if (!parameter_parse_number(value, &x)) continue;     // inf and nan are skipped
    if (name == "level") m->level.SetValue(static_cast<float>(x));
    if (name == "offset") m->offset = std::clamp(static_cast<float>(x), 0.0f, 1.0f);
  }
  module_notify(m, 1);  // the panel shows the level read (public modules only)
  return 0;
}
void wobble_reset(t_module* module) { static_cast<t_wobble*>(module)->offset = 0; }

// The graph builder passes "<rate> <block size> <channel> <instance name>".
t_module* wobble_create(const char* header) {
  float rate;
  int block_size, channel;
  char name[64];
  if (module_read_header(header, &rate, &block_size, &channel, name) != 4) return nullptr;
  auto* m = module_new_record<t_wobble>(header);
  if (!m) return nullptr;
  const bool made = module_init(m, 1, 1);  // 1 input, 1 output, every slot at its default
  m->slots.process = wobble_process;       // then the slots the type implements
  m->slots.query = wobble_query;
  m->slots.control = wobble_control;
  m->slots.write_state = wobble_write_state;
  m->slots.read_state = wobble_read_state;
  m->slots.reset = wobble_reset;
  m->slots.set_sample_rate = module_set_sample_rate;  // stores it in m->sample_rate
  m->type_name = kiv_strdup("wobble");
  m->instance_name = kiv_strdup(name);
  m->sample_rate = rate;
  m->channel = std::clamp(channel, 0, 16);
  m->level.Init(1, 0, 1, 0.5f, "level", display_plain);  // id, min, max, default, name
  if (!made || !m->type_name || !m->instance_name ||
      !module_attach_parameter(m, &m->level, 0)) {
    module_destroy_tree(m);  // frees whatever was made
    return nullptr;
  }
  return m;
}
