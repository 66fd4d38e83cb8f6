#pragma once
// Wires between module outputs and inputs. Every input and output is a slot; the slots joined by
// wires form a net, and before the graph runs each net gets one sample buffer from the wire
// shop. Unconnected inputs share a buffer of zeros, unconnected outputs a scratch buffer.

struct t_module;
struct t_slot;

enum t_slot_state {
  slot_connected_input = 0,
  slot_connected_output = 1,
  slot_null = 2,  // an input nobody drives
  slot_bin = 3,   // an output nobody reads
};

// One slot of a net's list.
struct t_net_node {
  t_slot* slot;
  t_net_node* next;
};

// The float samples of one net, as many as the wire shop's length.
struct t_x_buffer {
  float* samples;
  t_x_buffer* next;  // the shop's list of per-net buffers
};

struct t_slot {
  t_module* owner;
  int state;   // t_slot_state
  int number;  // counted from 1 within the module's inputs or outputs
  t_x_buffer* buffer;
  t_net_node* net;  // the first node of the net; the same for every slot of the net
};

// Where a module's process reads its inputs (first) and writes its outputs (after them).
struct t_module_io {
  float* samples;
};

// The buffers of one synth's graph.
struct t_wire_shop {
  t_x_buffer* zero_buffer;
  t_x_buffer* bin_buffer;
  t_x_buffer* buffers;  // per-net buffers in order of making
  int length;
};

// Joins an output slot to an input slot; an input takes at most one source. Returns 1, or 0 when
// the wire is refused (reported; nothing changes).
int wires_connect(t_slot* output, t_slot* input);
void wires_merge_nets(t_net_node* a, t_net_node* b);
// New unconnected slots in a net of their own; null (reported) when out of memory.
t_slot* wires_create_null_slot(t_module* module, int number);
t_slot* wires_create_bin_slot(t_module* module, int number);
// An output frees its whole net's nodes; an input frees its own node only while unconnected.
void wires_free_input_slots(t_slot** slots, int count);
void wires_free_output_slots(t_slot** slots, int count);
float* wires_get_samples(const t_slot* slot);

t_wire_shop* wire_shop_create(int length);
void wire_shop_destroy(t_wire_shop* shop);
t_x_buffer* wire_shop_new_buffer(t_wire_shop* shop);
// Gives the slot's net a buffer unless it has one already.
void wire_shop_assign_buffer(t_wire_shop* shop, t_slot* slot);
// Zeroes every per-net buffer.
void wire_shop_clear(t_wire_shop* shop);

// Connects output `output_number` of source to input `input_number` of destination (both from 1).
// Returns 1, or -1 when a number is out of range or the wire is refused.
int module_connect(t_module* source, int output_number, t_module* destination, int input_number);

// Builds the io tables of the module, its children and its following siblings, once all wires
// are made. False (reported) when a table or a net's buffer cannot be made: the graph cannot run.
[[nodiscard]] bool module_build_io_tables(t_wire_shop* shop, t_module* module);
// True when every input and output of the module has its samples (a module without any has no
// table).
bool module_io_complete(const t_module* module);
