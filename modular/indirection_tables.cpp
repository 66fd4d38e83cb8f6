// Module ids and the storage of the MIDI link lists.

#include "modular/indirection_tables.h"

#include <cstdlib>

#include "kiv/core/kiv_diagnostics.h"
#include "modular/engine_memory.h"
#include "modular/midi_links.h"
#include "modular/modular.h"

namespace {

constexpr const char* kSourceFile = "indirection_tables";

void FreeList(t_midi_link* link) {
  while (link) {
    // The successor is read before the free, since the link's memory is gone afterwards.
    t_midi_link* next = link->next;
    std::free(link);
    link = next;
  }
}

}  // namespace

t_indirection_tables* indirection_tables_create() {
  auto* tables = static_cast<t_indirection_tables*>(engine_calloc(1, sizeof(t_indirection_tables)));
  if (!tables) {
    kiv_warning(nullptr, kSourceFile, __LINE__, "can't allocate memory for indirection_tables\n");
    return nullptr;
  }
  // Zeroed memory matters for both tables: an empty id reads as no module and an empty list head
  // as the end of its list.
  tables->link_table = static_cast<t_module**>(engine_calloc(kModuleIdCount, sizeof(t_module*)));
  tables->link_fset = static_cast<t_midi_link**>(
      engine_calloc(kMidiLinkChannels * kMidiLinkControllers, sizeof(t_midi_link*)));
  if (!tables->link_table || !tables->link_fset) {
    kiv_warning(nullptr, kSourceFile, __LINE__,
                "can't allocate memory for link_fset and/or link_table\n");
    // The zeroed record holds null for whichever table is missing, so the normal destroy also
    // handles a half-built one.
    indirection_tables_destroy(tables);
    return nullptr;
  }
  // Counting from 1 keeps 0 free as the answer of indirection_tables_next_module_id when there are
  // no tables.
  tables->next_id = 1;
  return tables;
}

void indirection_tables_destroy(t_indirection_tables* tables) {
  if (!tables) return;
  // The links go first because they can be reached only through the heads in link_fset.
  if (tables->link_fset) indirection_tables_clear_links(tables);
  std::free(tables->link_fset);
  std::free(tables->link_table);
  std::free(tables);
}

int indirection_tables_next_module_id(t_indirection_tables* tables) {
  // The counter has no upper limit here; indirection_tables_add_module refuses ids past 4095.
  return tables ? tables->next_id++ : 0;
}

void indirection_tables_add_module(t_indirection_tables* tables, t_module* module, int id) {
  if (!tables) return;
  if (id >= kModuleIdCount) {
    kiv_warning(nullptr, kSourceFile, __LINE__, "Too many modules. Please lower polyphony.\n");
    return;
  }
  if (id < 0) {
    kiv_trace(kSourceFile, __LINE__, "module id %d refused\n", id);
    return;
  }
  // Only the pointer is stored and destroy does not free the module; passing a null module empties
  // the entry.
  tables->link_table[id] = module;
}

t_module* indirection_tables_get_module(const t_indirection_tables* tables, int id) {
  if (!tables || id < 0 || id >= kModuleIdCount) return nullptr;
  return tables->link_table[id];
}

void indirection_tables_dispatch(const t_indirection_tables* tables, t_message* message) {
  if (!message) return;
  // A message for an id without a module is dropped silently.
  if (t_module* module = indirection_tables_get_module(tables, message->module_id)) {
    module_send_message(module, message);
  }
}

void indirection_tables_clear_links(t_indirection_tables* tables) {
  if (!tables || !tables->link_fset) return;
  for (int i = 0; i < kMidiLinkChannels * kMidiLinkControllers; ++i) {
    FreeList(tables->link_fset[i]);
    // Resetting the head leaves an empty list, so the tables stay usable and a second clear finds
    // nothing to free.
    tables->link_fset[i] = nullptr;
  }
}
