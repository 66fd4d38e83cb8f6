// Construction and destruction of module records, the default slots and the toolkit's view of a
// module.

#include <cstdio>
#include <cstdlib>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_text_encoding.h"
#include "modular/engine_memory.h"
#include "modular/modular.h"
#include "modular/module_header.h"

namespace {

// Allocation failures are reported as warnings: an engine failure returns null and never ends
// a message loop (in a plug-in it would be the host's).
constexpr const char* kSourceFile = "modular";

// These fill slots that a type need not implement, so the slots can be called without a null
// check.
void DoNothing(t_module*) {}
void DoNothingWithRate(t_module*, int) {}
void NoParameterChange(t_module*, int, int) {}

// Slots are numbered from 1: the element at index 0 is made with number 1. When single slots fail,
// the array is still returned with null entries and only `complete` turns false. A count of 0
// gives null without counting as a failure.
template <class MakeSlot>
t_slot** CreateSlotArray(t_module* module, int count, MakeSlot make_slot, bool* complete) {
  if (count <= 0) return nullptr;
  auto** slots = static_cast<t_slot**>(engine_calloc(static_cast<size_t>(count), sizeof(t_slot*)));
  if (!slots) {
    *complete = false;
    return nullptr;
  }
  for (int i = 0; i < count; ++i) {
    slots[i] = make_slot(module, i + 1);
    if (!slots[i]) *complete = false;
  }
  return slots;
}

// Frees the nodes and the list, not the Parameter objects they point to.
void FreeParameterList(t_parameter_list* list) {
  if (!list) return;
  for (t_parameter_node* node = list->first; node;) {
    t_parameter_node* next = node->next;
    std::free(node);
    node = next;
  }
  std::free(list);
}

// Frees the links only; the clone modules themselves are not destroyed.
void FreeCloneList(t_clone_node* node) {
  while (node) {
    t_clone_node* next = node->next;
    std::free(node);
    node = next;
  }
}

// Frees one record and its children (its siblings are the caller's).
void DestroyOne(t_module* module) {
  // Children are destroyed while this record is still intact; the call takes the first child and
  // all its siblings.
  if (module->first_child) module_destroy_tree(module->first_child);
  std::free(module->io_table);
  // The slots are released before the arrays that hold them, and the counts must match the arrays.
  // module_init sets a count to 0 when its array could not be made.
  if (module->inputs) wires_free_input_slots(module->inputs, module->input_count);
  if (module->outputs) wires_free_output_slots(module->outputs, module->output_count);
  std::free(module->inputs);
  std::free(module->outputs);
  std::free(module->instance_name);
  std::free(module->type_name);
  FreeParameterList(module->parameters);
  FreeCloneList(module->clones);
  // By now the names, slot arrays, parameter list and clone list are freed, though their pointers
  // still hold the old addresses. A type's destroy slot must therefore leave those fields alone
  // and release only what the type added. The record itself goes last.
  if (module->slots.destroy) module->slots.destroy(module);
  if (module->release_record) {
    module->release_record(module);
  } else {
    std::free(module);
  }
}

}  // namespace

int kiv_module_id(const t_module* module) { return module ? module->id : 0; }

// A missing module or slot gives 1, the same answer as the default slot gives for an unknown
// parameter.
int kiv_module_get_parameter(t_module* module, int parameter_id, t_message* message) {
  if (!module || !module->slots.get_parameter) return 1;
  return module->slots.get_parameter(module, parameter_id, message);
}

// The memory is zero-filled. On failure the warning is given here, so a caller only has to pass
// the null on.
void* module_record_detail::allocate(size_t size, const char* text) {
  void* memory = engine_calloc(1, size);
  if (!memory) report_construction_failure(text);
  return memory;
}

void module_record_detail::report_construction_failure(const char* text) {
  kiv_warning(nullptr, kSourceFile, __LINE__, "can't alloacate memory for module %s\n",
              text ? text : "");
}

// Fills the slots with defaults, resets the shared fields and makes the wire slots and parameter
// list. False means some allocation failed and was already reported; the record can still be
// passed to module_destroy_tree. It does not set release_record, which DestroyOne reads, so that
// field must get its value elsewhere.
bool module_init(t_module* module, int input_count, int output_count) {
  t_module_slots& slots = module->slots;
  // tick and process are the two slots left null here, so whoever calls them must check first.
  slots.tick = nullptr;
  slots.process = nullptr;
  slots.receive_message = module_default_receive_message;
  slots.destroy = DoNothing;
  slots.write_state = module_default_write_state;
  slots.read_state = module_default_read_state;
  slots.write_state_ex = module_return_zero;
  slots.read_state_ex = module_return_zero;
  slots.get_parameter = module_default_get_parameter;
  slots.control = module_return_zero;
  slots.query = module_return_zero;
  slots.reserved_11 = DoNothing;
  slots.reserved_12 = DoNothing;
  slots.set_sample_rate = DoNothingWithRate;
  slots.reset = DoNothing;
  slots.set_midi_channel = module_return_one;
  slots.get_midi_channel = module_return_zero;
  slots.parameter_changed = NoParameterChange;

  module->id = 0;
  module->input_count = input_count > 0 ? input_count : 0;
  module->output_count = output_count > 0 ? output_count : 0;
  module->io_table = nullptr;
  module->version = 1;
  module->loaded_version = 1;
  module->is_public = 0;
  module->locked = 0;
  module->lock_enforced = 1;
  module->flagged_load = 0;
  module->type_name = nullptr;
  module->instance_name = nullptr;
  module->first_child = nullptr;
  module->next_sibling = nullptr;
  module->parent = nullptr;
  module->clones = nullptr;
  module->master = nullptr;
  module->notifier = nullptr;
  // Must come before the generator is seeded, which reads the seed through this pointer.
  module->random = synth_random_for_new_modules();
  module->noise_index = 0;
  module->generator.Seed(module->random->seed);

  // The instance name is not known yet: the texts say so.
  bool inputs_complete = true;
  module->inputs =
      CreateSlotArray(module, module->input_count, wires_create_null_slot, &inputs_complete);
  if (!inputs_complete) {
    kiv_warning(nullptr, kSourceFile, __LINE__,
                "can't allocate memory for the module %s input slots\n", "(unnamed)");
  }
  bool outputs_complete = true;
  module->outputs =
      CreateSlotArray(module, module->output_count, wires_create_bin_slot, &outputs_complete);
  if (!outputs_complete) {
    kiv_warning(nullptr, kSourceFile, __LINE__,
                "can't allocate memory for the module %s output slots\n", "(unnamed)");
  }
  module->parameters = static_cast<t_parameter_list*>(engine_calloc(1, sizeof(t_parameter_list)));
  if (!module->parameters) {
    kiv_warning(nullptr, kSourceFile, __LINE__, "can't alloacate memory for module %s\n",
                "parameter list");
  }
  // Arrays that could not be made hold no slots to free.
  if (!module->inputs) module->input_count = 0;
  // An array with some null entries keeps its full count; only a missing array is counted as
  // empty.
  if (!module->outputs) module->output_count = 0;
  return inputs_complete && outputs_complete && module->parameters;
}

// Takes the input count, the output count and the name: "2 1 osc" gives two inputs, one output and
// the name osc. A text with unreadable counts still makes a module, with no inputs or outputs.
// Returns null when an allocation fails.
t_module* module_create(const char* text) {
  int input_count = 0;
  int output_count = 0;
  char name[64] = "";
  // Both counts are reset, so a text that yields just one of them does not leave a half-applied
  // header.
  if (module_read_header(text, &input_count, &output_count, name) < 2) {
    input_count = 0;
    output_count = 0;
  }
  auto* module = module_new_record<t_plain_module>(text);
  if (!module) return nullptr;
  const bool initialised = module_init(module, input_count, output_count);
  module->instance_name = kiv_strdup(name);
  if (!initialised || !module->instance_name) {
    // A failed module_init has already given its warnings; only a failed copy of the name is
    // reported here.
    if (initialised) {
      kiv_warning(nullptr, kSourceFile, __LINE__, "can't alloacate memory for module %s\n",
                  text);
    }
    module_destroy_tree(module);
    return nullptr;
  }
  return module;
}

// All six header fields must be read, otherwise the result is null. The counts and the name are
// put back into the short form that module_create reads; the type name is added afterwards because
// that form does not carry it.
t_module* module_create_from_header(const char* header) {
  int input_count = 0;
  int output_count = 0;
  float sample_rate = 0;
  int block_size = 0;
  char type[64] = "";
  char name[64] = "";
  if (module_read_header(header, &sample_rate, &block_size, &input_count, &output_count, type,
                         name) != 6) {
    kiv_trace(kSourceFile, __LINE__, "bad module header %s\n", header ? header : "");
    return nullptr;
  }
  // Large enough for two integers of up to 11 characters, two blanks, a name of up to 63 and the
  // end: 88 characters at most.
  char text[160];
  std::snprintf(text, sizeof text, "%d %d %s", input_count, output_count, name);
  t_module* module = module_create(text);
  if (!module) return nullptr;
  module->type_name = kiv_strdup(type);
  if (!module->type_name) {
    kiv_warning(nullptr, kSourceFile, __LINE__, "can't alloacate memory for module %s\n", text);
    module_destroy_tree(module);
    return nullptr;
  }
  return module;
}

// Destroys the module together with its following siblings, not the module alone. Pointers to them
// from a parent or a master's clone list are not cleared, so the caller must not follow those
// afterwards.
void module_destroy_tree(t_module* module) {
  // The following siblings go first, the last one first. The chain is turned round in place,
  // so freeing a graph allocates nothing (it runs in destructors) and keeps the stack flat
  // however many modules a graph has.
  t_module* reversed = nullptr;
  while (module) {
    // For siblings A, B, C this loop leaves C, B, A, and the next loop destroys them in that
    // order. Both loops read the next pointer before it is overwritten or its record freed.
    t_module* next = module->next_sibling;
    module->next_sibling = reversed;
    reversed = module;
    module = next;
  }
  while (reversed) {
    t_module* next = reversed->next_sibling;
    DestroyOne(reversed);
    reversed = next;
  }
}

// The cast is unchecked: use this only for records that really are a t_module_with_rate.
void module_set_sample_rate(t_module* module, int sample_rate) {
  static_cast<t_module_with_rate*>(module)->sample_rate = static_cast<float>(sample_rate);
}
