#pragma once
// The engine's module record. Every module instance is one t_module header followed by its
// type's own fields; the engine drives it only through the header's function slots and fields.
//
// Writing a module type means writing a record, a creator and the slot functions it fills. This
// one scales its input and adds an offset drawn at random at each note of its MIDI channel
// (tests/modular/reference_module.h holds it as code; reference_module_test.cpp runs it).
// Includes: modular/modular.h, module_header.h, module_state.h, parameter_t.h, midi_context.h
// and kiv/services/kiv_text_encoding.h.
//
//   struct t_wobble : t_module_with_rate {  // the header (here with the rate field), then own
//     LinearFloatParameter level;           // fields. No virtual functions: refused at compile
//     MidiContext* midi;                    // time. C++ members die with the record; the
//     int channel;                          // destroy slot is only for what the type allocated
//     float offset;                         // by hand.
//   };
//
//   // Code 0 (control_midi_input): which MIDI channel to listen to (1..16, 0 for none) ...
//   int wobble_query(t_module* module, int code) {
//     return code == control_midi_input ? static_cast<t_wobble*>(module)->channel : 0;
//   }
//   // ... and, once per block before its sub-blocks, the MIDI context with the block's events.
//   int wobble_control(t_module* module, int code, const t_control_args* args) {
//     auto* m = static_cast<t_wobble*>(module);
//     if (code != control_midi_input) return 0;
//     m->midi = static_cast<MidiContext*>(args->object);
//     const MidiChannelState* state = midi_context_get_channel(m->midi, m->channel - 1);
//     for (int i = 0; state && i < state->note_count; ++i) {  // notes in time order
//       if (state->notes[i].velocity > 0) m->offset = module_rand(m) / 32768.0f;  // 0..32767
//     }
//     return 0;
//   }
//   // One sub-block (at most 1024 frames) on the audio thread: no allocation, lock or wait.
//   void wobble_process(t_module* module, int frame_count) {
//     auto* m = static_cast<t_wobble*>(module);
//     const float* in = m->io_table[0].samples;           // the inputs first,
//     float* out = m->io_table[m->input_count].samples;   // then the outputs
//     const float level = m->level.GetValue();
//     for (int i = 0; i < frame_count; ++i) out[i] = in[i] * level + m->offset + module_noise(m);
//   }
//   // Own state lines (without these two slots, one line per parameter is written and read).
//   int wobble_write_state(t_module* module, std::ostream& stream, const char* indent) {
//     auto* m = static_cast<t_wobble*>(module);
//     module_write_state_line(stream, indent, "level", m->level.GetValue(), 9);  // " level   0.5"
//     module_write_state_line(stream, indent, "offset", m->offset, 9);
//     return 0;
//   }
//   int wobble_read_state(t_module* module, std::istream& stream) {
//     auto* m = static_cast<t_wobble*>(module);
//     std::string name, value;
//     double x;
//     while (module_read_state_line(stream, &name, &value)) {  // up to the block's "}"
//       if (!parameter_parse_number(value, &x)) continue;     // inf and nan are skipped
//       if (name == "level") m->level.SetValue(static_cast<float>(x));
//       if (name == "offset") m->offset = std::clamp(static_cast<float>(x), 0.0f, 1.0f);
//     }
//     module_notify(m, 1);  // the panel shows the level read (public modules only)
//     return 0;
//   }
//   void wobble_reset(t_module* module) { static_cast<t_wobble*>(module)->offset = 0; }
//
//   // The graph builder passes "<rate> <block size> <channel> <instance name>".
//   t_module* wobble_create(const char* header) {
//     float rate;
//     int block_size, channel;
//     char name[64];
//     if (module_read_header(header, &rate, &block_size, &channel, name) != 4) return nullptr;
//     auto* m = module_new_record<t_wobble>(header);
//     if (!m) return nullptr;
//     const bool made = module_init(m, 1, 1);  // 1 input, 1 output, every slot at its default
//     m->slots.process = wobble_process;       // then the slots the type implements
//     m->slots.query = wobble_query;
//     m->slots.control = wobble_control;
//     m->slots.write_state = wobble_write_state;
//     m->slots.read_state = wobble_read_state;
//     m->slots.reset = wobble_reset;
//     m->slots.set_sample_rate = module_set_sample_rate;  // stores it in m->sample_rate
//     m->type_name = kiv_strdup("wobble");
//     m->instance_name = kiv_strdup(name);
//     m->sample_rate = rate;
//     m->channel = std::clamp(channel, 0, 16);
//     m->level.Init(1, 0, 1, 0.5f, "level", display_plain);  // id, min, max, default, name
//     if (!made || !m->type_name || !m->instance_name ||
//         !module_attach_parameter(m, &m->level, 0)) {
//       module_destroy_tree(m);  // frees whatever was made
//       return nullptr;
//     }
//     return m;
//   }
//
// Around it: the graph builder (Synth::BuildGraph) adds the record with Synth::AddGraphModule
// (id, notifier, public flag), wires it (module_connect(source, 1, m, 1): output 1 of source to
// input 1; an input left open reads zeros) and ends with module_build_io_tables. Messages for a
// parameter (panel, host, MIDI links) reach the default receive_message between sub-blocks and
// move it; fill parameter_changed to hear of every change (reason 0 attached, 1 state text, 2
// message). A type with its own receive_message that keeps a kind-3 text sets message->value to
// 0; otherwise the synth frees the text after delivery. Report values to the panel with
// module_notify, module_notify_int and module_notify_text. Creators, destroy and state reads
// and writes run on the GUI thread while processing is held off; query and control at Init on
// the GUI thread, then control, receive_message and process on the audio thread.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iosfwd>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "kiv/core/kiv_message.h"
#include "modular/module_control.h"
#include "modular/parameter.h"
#include "modular/synth_random.h"
#include "modular/wires.h"

class KivGuiQueueWriter;

// Bits of a parameter node's flags.
enum module_parameter_flag {
  param_no_state_read = 0x01,   // state-text lines naming it are ignored
  param_no_state_write = 0x04,  // not written to state text
  param_hidden = 0x08,          // the default get_parameter does not see it
  param_no_message = 0x10,      // the default receive_message does not see it
  param_report_as_text = 0x40,  // reported by display text after a state read
};

// Why parameter_changed is called.
enum module_parameter_change_reason {
  parameter_attached = 0,
  parameter_set_from_text = 1,
  parameter_set_by_message = 2,
};

struct t_parameter_node {
  t_parameter_node* previous;
  t_parameter_node* next;
  Parameter* parameter;  // lives in the module's own fields; not owned
  int flags;             // module_parameter_flag bits
};

struct t_parameter_list {
  t_parameter_node* first;
  t_parameter_node* last;
  int count;
};

struct t_clone_node {
  t_module* clone;
  t_clone_node* next;
};

// The function slots, in their fixed order (slot 0 to 17).
struct t_module_slots {
  void (*tick)(t_module* module);  // reserved: nothing calls it
  void (*process)(t_module* module, int frame_count);
  int (*receive_message)(t_module* module, t_message* message);
  void (*destroy)(t_module* module);  // frees what the type allocated itself, not the record
  int (*write_state)(t_module* module, std::ostream& stream, const char* indent);
  int (*read_state)(t_module* module, std::istream& stream);
  int (*write_state_ex)(t_module* module, std::ostream& stream, const char* indent,
                        intptr_t extra);
  int (*read_state_ex)(t_module* module, std::istream& stream, void* context);
  // 0 when it filled the message, nonzero when it has no such parameter.
  int (*get_parameter)(t_module* module, int parameter_id, t_message* message);
  int (*control)(t_module* module, int code, const t_control_args* args);
  int (*query)(t_module* module, int code);
  void (*reserved_11)(t_module* module);
  void (*reserved_12)(t_module* module);
  void (*set_sample_rate)(t_module* module, int sample_rate);
  void (*reset)(t_module* module);
  int (*set_midi_channel)(t_module* module, int channel);  // channel 1..16
  int (*get_midi_channel)(t_module* module);               // channel index + 1, 0 without MIDI
  void (*parameter_changed)(t_module* module, int parameter_id, int reason);
};

struct t_module {
  t_module_slots slots;
  int id;  // key in the indirection tables; 0 until the graph builder assigns one
  int input_count;
  t_slot** inputs;  // owned; input 1 at index 0
  int output_count;
  t_slot** outputs;  // owned
  t_module_io* io_table;  // inputs first, then outputs; owned
  int version;            // of the module's state layout
  int loaded_version;     // of the state block being read
  int is_public;          // belongs to the saved and displayed state
  int locked;             // the user locked it against preset loads
  int lock_enforced;      // locks are honoured while state is read
  int flagged_load;       // a flagged load is in progress
  char* type_name;        // owned
  char* instance_name;    // owned, at most 63 characters
  t_module* first_child;
  t_module* next_sibling;
  t_module* parent;
  t_clone_node* clones;  // the voice copies that follow this module; nodes owned
  t_module* master;      // for a clone: the module it copies
  t_parameter_list* parameters;  // owned
  KivGuiQueueWriter* notifier;   // not owned
  t_synth_random* random;  // the synth's noise table (module_noise)
  // The module's own position in the noise table and its own 15-bit generator, seeded from the
  // synth's seed: what a module draws does not depend on how the host's blocks interleave the
  // modules.
  unsigned noise_index;
  Random15 generator;
  void (*release_record)(t_module* module);  // destroys and frees the record (module_new_record)
};

// A record whose first own field is the sample rate (module_set_sample_rate stores it there).
struct t_module_with_rate : t_module {
  float sample_rate;
};

// The plain record module_create makes.
struct t_plain_module : t_module {
  int32_t own_fields[2];
};

// The module's id (0 for a null module) and its get_parameter slot, for the GUI queue writer.
int kiv_module_id(const t_module* module);
int kiv_module_get_parameter(t_module* module, int parameter_id, t_message* message);

// --- Record construction --------------------------------------------------------------------

namespace module_record_detail {
void* allocate(size_t size, const char* text);
void report_construction_failure(const char* text);
template <class Record>
void release(t_module* module) {
  Record* record = static_cast<Record*>(module);
  record->~Record();
  std::free(record);
}
}  // namespace module_record_detail

// Allocates a zeroed record of the type and constructs its own fields (the parameters among
// them). The record remembers its type, so module_destroy_tree runs its destructor and frees it:
// nothing else is needed for members such as std::string or std::vector (the destroy slot is
// for what the type allocated itself). Reports and returns null when out of memory.
template <class Record>
Record* module_new_record(const char* text) {
  static_assert(std::is_base_of_v<t_module, Record>, "a module record derives from t_module");
  static_assert(!std::is_polymorphic_v<Record>,
                "a module record has no virtual functions: the engine drives it through slots");
  static_assert(alignof(Record) <= alignof(std::max_align_t),
                "a module record needs no more than the allocator's alignment");
  void* memory = module_record_detail::allocate(sizeof(Record), text);
  if (!memory) return nullptr;
  Record* record;
  try {
    record = new (memory) Record();
  } catch (...) {
    std::free(memory);
    module_record_detail::report_construction_failure(text);
    return nullptr;
  }
  record->release_record = module_record_detail::release<Record>;
  return record;
}

// Fills the header with its defaults, points it at the noise and generator of the synth whose
// graph is being built (synth_random.h) and makes the slot arrays and the parameter list.
// Returns false (reported) when an allocation failed; the record can still be destroyed.
bool module_init(t_module* module, int input_count, int output_count);
// A plain record from "<inputs> <outputs> <instance name>".
t_module* module_create(const char* text);
// A container from "<rate> <block size> <inputs> <outputs> <type> <instance>".
t_module* module_create_from_header(const char* header);
// Frees the module's following siblings, its children, then the module.
void module_destroy_tree(t_module* module);

// --- Shared slot functions ------------------------------------------------------------------

// Ignore their arguments and return 0 or 1; they fit any slot that returns int.
template <class... Arguments>
int module_return_zero(t_module*, Arguments...) {
  return 0;
}
template <class... Arguments>
int module_return_one(t_module*, Arguments...) {
  return 1;
}
// Stores the rate in the t_module_with_rate field; recomputes nothing.
void module_set_sample_rate(t_module* module, int sample_rate);

int module_default_get_parameter(t_module* module, int parameter_id, t_message* message);
int module_default_receive_message(t_module* module, t_message* message);
int module_default_write_state(t_module* module, std::ostream& stream, const char* indent);
int module_default_read_state(t_module* module, std::istream& stream);

// --- Tree and identity ----------------------------------------------------------------------

void module_add_child(t_module* container, t_module* module);
void module_set_public(t_module* module, int flag);
// Makes clone a voice copy of master, pairing their children in order. Nonzero on success.
int module_add_clone(t_module* master, t_module* clone);
t_module* module_find_by_id(int id, t_module* module);
// Visits the module, its next siblings, and below the last one its first child, and so on.
t_module* module_find_by_name(t_module* module, const char* name);
t_module* module_find_by_name_ignoring_uuid(t_module* module, const char* name);
// Equal names; a name may carry a 37-character identifier prefix ("_" and a UUID with
// underscores), which the rule takes into account.
bool module_names_equal(const char* a, const char* b);
const char* module_name_skip_uuid(const char* name);
// The instance names from the root down to the module.
std::vector<std::string> module_get_path(const t_module* module);
t_module* module_find_by_path(const std::vector<std::string>& names, t_module* start);

// --- Flags and versions ---------------------------------------------------------------------

// Each setter also sets the flag on the module's clones (one level).
void module_set_locked(t_module* module, int flag);
int module_is_locked(const t_module* module);
void module_enforce_lock(t_module* module);
void module_ignore_lock(t_module* module);
void module_begin_flagged_load(t_module* module);
void module_end_flagged_load(t_module* module);
void module_set_version(t_module* module, int version);
int module_get_version(const t_module* module);
int module_get_loaded_version(const t_module* module);

// --- Parameters and messages ----------------------------------------------------------------

// Appends the parameter (or, for an id already attached, replaces it and keeps the old flags),
// then calls parameter_changed with reason 0. Returns false when out of memory.
bool module_attach_parameter(t_module* module, Parameter* parameter, int flags);
t_parameter_node* module_find_parameter(const t_module* module, int parameter_id);
t_parameter_node* module_find_parameter_by_name(const t_module* module, const char* name);

// Delivers the message to every clone (each to its own clones first), then to the module.
int module_send_message(t_module* module, t_message* message);

// --- Reports to the GUI ---------------------------------------------------------------------

// Only a public module with a notifier posts (voice copies and modules outside a synth stay
// silent). module_notify posts the module's own report of the parameter (its get_parameter).
void module_notify(t_module* module, int parameter_id);
void module_notify_int(t_module* module, int parameter_id, int value);
void module_notify_text(t_module* module, int parameter_id, const char* text);

// --- Noise and random numbers ---------------------------------------------------------------

// The next anti-denormal noise value of the module's synth table, at the module's own position:
// never 0, magnitude below 5.0001e-21.
inline float module_noise(t_module* module) {
  return denormal_noise_next(&module->random->noise, &module->noise_index);
}
// The next number of the module's own 15-bit generator, 0..32767 (the range of the classic
// rand()).
inline int module_rand(t_module* module) { return module->generator.Next(); }
