/*
 * Keeps a record's active flag and its table's active count in step: the count moves only when the
 * flag changes, so activating a sounding voice again does not count it twice.
 */
#include "modules/analog/keyboard/voice_activity.h"

void lyrant_voice_activity_init(t_voice_activity* record) {
  *record = t_voice_activity{4000, 1e-5f, 0, false, nullptr, 4001};
}

void voice_activity_activate(t_voice_activity* record) {
  // Comes before the early return, so a new note on a voice that still sounds gets the full hold
  // again.
  record->countdown = record->hold;
  if (record->active) return;
  record->active = true;
  t_voice_activity_table* shared = record->shared;
  if (shared && shared->active_count < shared->record_count) ++shared->active_count;
}

void voice_activity_deactivate(t_voice_activity* record) {
  if (!record->active) return;
  record->active = false;
  t_voice_activity_table* shared = record->shared;
  if (shared && shared->active_count > 0) --shared->active_count;
}

void voice_activity_activate_voice(t_voice_activity_table* table, int voice) {
  if (table && table->records && voice >= 0 && voice < table->record_count) {
    voice_activity_activate(&table->records[voice]);
  }
}

bool voice_activity_is_active(const t_voice_activity_table* table, int voice) {
  return table && table->records && voice >= 0 && voice < table->record_count &&
         table->records[voice].active;
}
