/*
 * Keeps the wiring graph as linked lists of slots and gives each net one sample buffer for its
 * modules to share. A slot starts alone in its own net; connecting appends the input's node to the
 * output's list, so the output's node stays at the head. Table building then walks the module
 * tree, has the shop assign buffers by slot state, and stores the sample pointers per module.
 * Wires have to be made before that step, because a slot that already has a buffer is passed over.
 */
#include "modular/wires.h"

#include <cstdlib>

#include "kiv/core/kiv_diagnostics.h"
#include "modular/engine_memory.h"
#include "modular/modular.h"

namespace {

// The slot and its node point at each other, so a new slot is already a valid net of one. Both
// allocations are tried before the check; freeing a null pointer does nothing, so one cleanup
// covers either failing.
t_slot* CreateSlot(t_module* module, int number, t_slot_state state) {
  auto* slot = static_cast<t_slot*>(engine_malloc(sizeof(t_slot)));
  auto* node = static_cast<t_net_node*>(engine_malloc(sizeof(t_net_node)));
  if (!slot || !node) {
    std::free(slot);
    std::free(node);
    return nullptr;
  }
  *node = t_net_node{slot, nullptr};
  *slot = t_slot{module, state, number, nullptr, node};
  return slot;
}

t_x_buffer* CreateBuffer(int length) {
  auto* buffer = static_cast<t_x_buffer*>(engine_malloc(sizeof(t_x_buffer)));
  // Samples start at zero, which the shared zero buffer depends on: nothing in the shop fills it
  // later.
  float* samples = static_cast<float*>(engine_calloc(static_cast<size_t>(length), sizeof(float)));
  if (!buffer || !samples) {
    std::free(buffer);
    std::free(samples);
    kiv_warning(nullptr, "wires", __LINE__, "can't allocate memeory for x buffer\n");
    return nullptr;
  }
  *buffer = t_x_buffer{samples, nullptr};
  return buffer;
}

void FreeBuffer(t_x_buffer* buffer) {
  if (!buffer) return;
  std::free(buffer->samples);
  std::free(buffer);
}

const char* NameOf(const t_module* module) {
  return module && module->instance_name ? module->instance_name : "";
}

}  // namespace

t_slot* wires_create_null_slot(t_module* module, int number) {
  t_slot* slot = CreateSlot(module, number, slot_null);
  if (!slot) kiv_warning(nullptr, "wires", __LINE__, "can't allocate memory for null slot \n");
  return slot;
}

t_slot* wires_create_bin_slot(t_module* module, int number) {
  t_slot* slot = CreateSlot(module, number, slot_bin);
  if (!slot) kiv_warning(nullptr, "wires", __LINE__, "can't allocate memory for bin slot \n");
  return slot;
}

// Both arguments must be the first nodes of two different nets. The second list goes on the end of
// the first, and its slots are then pointed at the new head.
void wires_merge_nets(t_net_node* a, t_net_node* b) {
  t_net_node* last = a;
  while (last->next) last = last->next;
  last->next = b;
  for (t_net_node* node = b; node; node = node->next) node->slot->net = a;
}

int wires_connect(t_slot* output, t_slot* input) {
  if (!output || !input) return 0;
  // An output that is already connected is accepted, so one output can feed several inputs. An
  // input must still be unconnected, which keeps each net to a single source.
  const bool output_ok = output->state == slot_bin || output->state == slot_connected_output;
  if (!output_ok || input->state != slot_null) {
    if (output->state == slot_connected_output) {
      kiv_warning(nullptr, "wires", __LINE__,
                  "can't connect out %d to input %d:\nslot %d already recives signal \n",
                  output->number, input->number, input->number);
    } else {
      kiv_warning(nullptr, "wires", __LINE__,
                  "can't connect output %d to slot %d :\n slot %d already recive signal \n",
                  output->number, input->number, input->number);
    }
    return 0;
  }
  // The output goes first so that its node heads the merged net; wires_free_output_slots frees the
  // whole list from there.
  wires_merge_nets(output->net, input->net);
  output->state = slot_connected_output;
  input->state = slot_connected_input;
  return 1;
}

void wires_free_input_slots(t_slot** slots, int count) {
  for (int i = count - 1; i >= 0; --i) {
    t_slot* slot = slots[i];
    if (!slot) continue;
    // Once connected, the slot's net is the output's head node, so freeing it here would break a
    // list the output still owns.
    if (slot->state == slot_null) std::free(slot->net);
    std::free(slot);
  }
}

void wires_free_output_slots(t_slot** slots, int count) {
  for (int i = count - 1; i >= 0; --i) {
    t_slot* slot = slots[i];
    if (!slot) continue;
    // Only the nodes are read, not the slots they name, so the net's input slots may already have
    // been freed.
    for (t_net_node* node = slot->net; node;) {
      t_net_node* next = node->next;
      std::free(node);
      node = next;
    }
    std::free(slot);
  }
}

float* wires_get_samples(const t_slot* slot) {
  return slot && slot->buffer ? slot->buffer->samples : nullptr;
}

t_wire_shop* wire_shop_create(int length) {
  auto* shop = static_cast<t_wire_shop*>(engine_calloc(1, sizeof(t_wire_shop)));
  if (!shop) {
    kiv_warning(nullptr, "wires", __LINE__, "can't allocate memory for wire_shop\n");
    return nullptr;
  }
  // A length of 0 or -5 becomes 1, so the buffers always hold at least one sample.
  shop->length = length > 0 ? length : 1;
  shop->zero_buffer = CreateBuffer(shop->length);
  shop->bin_buffer = CreateBuffer(shop->length);
  if (!shop->zero_buffer || !shop->bin_buffer) {
    // The shop was zeroed on allocation, so destroying it half built meets only null pointers or
    // finished buffers.
    wire_shop_destroy(shop);
    return nullptr;
  }
  return shop;
}

void wire_shop_destroy(t_wire_shop* shop) {
  if (!shop) return;
  FreeBuffer(shop->zero_buffer);
  FreeBuffer(shop->bin_buffer);
  for (t_x_buffer* buffer = shop->buffers; buffer;) {
    t_x_buffer* next = buffer->next;
    FreeBuffer(buffer);
    buffer = next;
  }
  std::free(shop);
}

t_x_buffer* wire_shop_new_buffer(t_wire_shop* shop) {
  t_x_buffer* buffer = CreateBuffer(shop->length);
  if (!buffer) return nullptr;
  // Following the address of each link lets an empty list and a longer one be extended by the same
  // assignment.
  t_x_buffer** end = &shop->buffers;
  while (*end) end = &(*end)->next;
  *end = buffer;
  return buffer;
}

// The first slot visited settles the buffer for its whole net. With one output wired to two
// inputs, the first of the three slots makes the buffer and the other two calls return early.
void wire_shop_assign_buffer(t_wire_shop* shop, t_slot* slot) {
  if (!shop || !slot || slot->buffer) return;
  t_x_buffer* buffer = nullptr;
  if (slot->state == slot_null) {
    buffer = shop->zero_buffer;
  } else if (slot->state == slot_bin) {
    buffer = shop->bin_buffer;
  } else {
    buffer = wire_shop_new_buffer(shop);
  }
  if (!buffer) return;
  for (t_net_node* node = slot->net; node; node = node->next) node->slot->buffer = buffer;
}

void wire_shop_clear(t_wire_shop* shop) {
  if (!shop) return;
  // The zero and scratch buffers are not on this list, so they are left as they are.
  for (t_x_buffer* buffer = shop->buffers; buffer; buffer = buffer->next) {
    for (int i = 0; i < shop->length; ++i) buffer->samples[i] = 0;
  }
}

int module_connect(t_module* source, int output_number, t_module* destination, int input_number) {
  if (!source || !destination) return -1;
  if (output_number < 1 || output_number > source->output_count) {
    kiv_trace("wires", __LINE__, "can't connect %s output %d to %s input %d\n%s has only %d output\n",
              NameOf(source), output_number, NameOf(destination), input_number, NameOf(source),
              source->output_count);
    return -1;
  }
  if (input_number < 1 || input_number > destination->input_count) {
    kiv_trace("wires", __LINE__, "can't connect %s output %d to %s input %d\n%s has only %d input\n",
              NameOf(source), output_number, NameOf(destination), input_number,
              NameOf(destination), destination->input_count);
    return -1;
  }
  // Ports count from 1 and the arrays from 0, so output 1 is outputs[0]. The range checks above
  // must come first.
  if (!wires_connect(source->outputs[output_number - 1], destination->inputs[input_number - 1])) {
    return -1;
  }
  kiv_trace("wires", __LINE__, "connect %s output %d to %s input %d \n", NameOf(source),
            output_number, NameOf(destination), input_number);
  return 1;
}

// Children are handled by recursion and siblings by the loop. A failure stops the walk at once,
// leaving the tables built so far in place.
bool module_build_io_tables(t_wire_shop* shop, t_module* module) {
  for (t_module* m = module; m; m = m->next_sibling) {
    std::free(m->io_table);
    m->io_table = nullptr;
    if (m->first_child && !module_build_io_tables(shop, m->first_child)) return false;
    const int count = m->input_count + m->output_count;
    if (count == 0) continue;
    auto* table = static_cast<t_module_io*>(engine_calloc(static_cast<size_t>(count),
                                                          sizeof(t_module_io)));
    if (!table) {
      kiv_warning(nullptr, "modular", __LINE__, "can't allocate memory\n");
      return false;
    }
    // The table is attached before it is filled; its zeroed entries make module_io_complete report
    // false if filling stops early.
    m->io_table = table;
    t_slot* const* slots[2] = {m->inputs, m->outputs};
    const int counts[2] = {m->input_count, m->output_count};
    // The index runs on across both sides: with 2 inputs and 1 output, entries 0 and 1 are the
    // inputs and entry 2 is the output.
    int index = 0;
    for (int side = 0; side < 2; ++side) {
      for (int i = 0; i < counts[side]; ++i, ++index) {
        wire_shop_assign_buffer(shop, slots[side][i]);
        table[index].samples = wires_get_samples(slots[side][i]);
        // A buffer that could not be made (reported) would be dereferenced by the first process.
        if (!table[index].samples) return false;
      }
    }
  }
  return true;
}

bool module_io_complete(const t_module* module) {
  const int count = module->input_count + module->output_count;
  if (count == 0) return true;
  if (!module->io_table) return false;
  for (int i = 0; i < count; ++i) {
    if (!module->io_table[i].samples) return false;
  }
  return true;
}
