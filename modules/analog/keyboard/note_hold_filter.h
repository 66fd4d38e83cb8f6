#pragma once
// The sustain stage of the keyboard (and, driven by the latch, of the arpeggiator): while the
// pedal is down, released notes stay on; when it comes up they are released, the last played
// note last. A held note struck again is ended and started anew at the same time.
//
// Note events are (sample offset, note, velocity) with velocity 0 for a note-off.

#include "modular/midi_context.h"

class NoteHoldFilter {
 public:
  static constexpr int kCapacity = 1024;  // output events per call; more are dropped

  enum NoteState { kOff = 0, kOn = 1, kHeld = 2 };

  // The rate is part of the interface; nothing here depends on it.
  void Init(float sample_rate);
  // Takes the events from *read_index on whose offset lies before block_start + frames,
  // advancing *read_index past them, and fills the output list. With the pedal coming up or
  // release_all set, every held note is first released at block_start.
  void Process(const t_midi_note* events, int event_count, int* read_index, int block_start,
               int frames, bool pedal_down, bool release_all);
  // Forgets every note and the pedal (no events).
  void Clear();

  const t_midi_note* GetOutput() const { return output_; }
  int GetOutputCount() const { return output_count_; }
  int GetNoteState(int note) const { return note_states_[note & 127]; }
  int GetActiveCount() const { return active_count_; }

 private:
  void Emit(int offset, int note, int velocity);
  void Release(int note, int offset);

  int note_states_[128] = {};
  int velocities_[128] = {};
  int last_note_on_ = -1;
  bool pedal_was_down_ = false;
  t_midi_note output_[kCapacity] = {};
  int output_count_ = 0;
  int active_count_ = 0;
};
