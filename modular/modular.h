#pragma once
// The engine's module record. Every module instance is one t_module header followed by its
// type's own fields (a record type derives from t_module); the engine drives it only through
// the header's function slots and fields. A module type is a creator function that allocates
// the record (module_new_record), fills the header with module_init, puts its own functions in
// the slots it implements and attaches its parameters.

#include <cstdint>
#include <iosfwd>
#include <new>
#include <string>
#include <vector>

#include "kiv/kiv_message.h"
#include "modular/module_control.h"
#include "modular/parameter.h"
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

// Allocates a zeroed record of a type derived from t_module and constructs its own fields (the
// parameters among them). module_destroy_tree frees it with free(); a type with own fields that
// need destruction puts module_destroy_record<Record> (or its own function calling it) in the
// destroy slot. Reports and returns null when out of memory.
void* module_allocate_record(size_t size, const char* text);
template <class Record>
Record* module_new_record(const char* text) {
  void* memory = module_allocate_record(sizeof(Record), text);
  return memory ? new (memory) Record() : nullptr;
}
template <class Record>
void module_destroy_record(t_module* module) {
  static_cast<Record*>(module)->~Record();
}

// Fills the header with its defaults and makes the slot arrays and the parameter list. Returns
// false (reported) when an allocation failed; the record can still be destroyed.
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
