#pragma once
// Which voices sound. The instrument graph keeps one activity record per voice (and one per
// effect tail) and skips what is silent; the keyboard activates a voice's record when it starts
// a note there, and the graph lets a record go inactive after `hold` frames below `threshold`.

struct t_voice_activity;

// The records of the voices with their shared count of active ones.
struct t_voice_activity_table {
  t_voice_activity* records;
  int active_count;
  int record_count;
};

struct t_voice_activity {
  int hold;           // frames of silence after which the record turns inactive
  float threshold;    // level below which the output counts as silent
  int countdown;      // frames of silence still to wait
  bool active;
  t_voice_activity_table* shared;  // counts active records; null for an effect tail
  int quiet;          // a voice's samples below the threshold, with its key up, up to hold + 1
};

// Hold 4000, threshold 1e-5 (a magnitude: -100 dB of full scale), quiet for longer than the
// hold (a voice that has not played yet is silent), the rest 0.
void lyrant_voice_activity_init(t_voice_activity* record);

// Restarts the countdown; an inactive record becomes active and is counted (up to the table's
// record count).
void voice_activity_activate(t_voice_activity* record);
// An active record becomes inactive and is counted off (not below 0).
void voice_activity_deactivate(t_voice_activity* record);

// Activates record `voice` of the table; nothing without a table or beyond its records.
void voice_activity_activate_voice(t_voice_activity_table* table, int voice);
bool voice_activity_is_active(const t_voice_activity_table* table, int voice);
