#pragma once
// The indirection tables of a synth: module ids to modules, so that parameter messages are
// delivered without searching the tree, and the MIDI link lists (midi_links.h).

#include "kiv/core/kiv_message.h"

struct t_module;
struct t_midi_link;

constexpr int kModuleIdCount = 4096;  // ids 0..4095
constexpr int kMidiLinkChannels = 17;  // channels 1..16 and 17, the omni channel
constexpr int kMidiLinkControllers = 130;  // 0..127, 128 pressure, 129 pitch bend

struct t_indirection_tables {
  t_module** link_table;  // kModuleIdCount entries
  t_midi_link** link_fset;  // kMidiLinkChannels x kMidiLinkControllers list heads
  int next_id;
};

// Null (reported) when out of memory.
t_indirection_tables* indirection_tables_create();
// Frees every link, both tables and the record.
void indirection_tables_destroy(t_indirection_tables* tables);
// Hands out the counter's id and advances it.
int indirection_tables_next_module_id(t_indirection_tables* tables);
// Enters the module under the id (replacing another one); an id of 4096 or more is refused with
// a warning, a negative one quietly.
void indirection_tables_add_module(t_indirection_tables* tables, t_module* module, int id);
// Null for an id outside 0..4095 or without a module.
t_module* indirection_tables_get_module(const t_indirection_tables* tables, int id);
// Sends the message to the module of its module id and to that module's clones.
void indirection_tables_dispatch(const t_indirection_tables* tables, t_message* message);
void indirection_tables_clear_links(t_indirection_tables* tables);
