/*
 * Holds back note-offs while a pedal is down. A key is off, on (pressed) or held (released but
 * still sounding), and Process turns the incoming events into output events as keys move between
 * these states. Releases caused by the pedal or by release_all come out first, at the start of the
 * call, then the call's own events in their order. The output list is refilled on each call, while
 * the key states and last_note_on_ carry over.
 */
#include "modules/analog/keyboard/note_hold_filter.h"

#include <algorithm>
#include <iterator>

void NoteHoldFilter::Init(float) {
  output_count_ = 0;
  last_note_on_ = -1;
  std::fill(std::begin(note_states_), std::end(note_states_), kOff);
  std::fill(std::begin(velocities_), std::end(velocities_), 0);
  pedal_was_down_ = false;
  active_count_ = 0;
}

void NoteHoldFilter::Clear() {
  std::fill(std::begin(note_states_), std::end(note_states_), kOff);
  pedal_was_down_ = false;
  active_count_ = 0;
}

void NoteHoldFilter::Emit(int offset, int note, int velocity) {
  if (output_count_ < kCapacity) output_[output_count_++] = t_midi_note{offset, note, velocity};
}

void NoteHoldFilter::Release(int note, int offset) {
  note_states_[note] = kOff;
  velocities_[note] = 0;
  Emit(offset, note, 0);
}

void NoteHoldFilter::Process(const t_midi_note* events, int event_count, int* read_index,
                             int block_start, int frames, bool pedal_down, bool release_all) {
  output_count_ = 0;
  if ((pedal_was_down_ && !pedal_down) || release_all) {
    for (int note = 0; note < 128; ++note) {
      if (note != last_note_on_ && note_states_[note] == kHeld) Release(note, block_start);
    }
    if (last_note_on_ >= 0 && note_states_[last_note_on_] == kHeld) {
      Release(last_note_on_, block_start);
    }
    last_note_on_ = -1;
  }
  pedal_was_down_ = pedal_down;

  const int block_end = block_start + frames;
  int index = std::max(0, *read_index);
  for (; index < event_count && events[index].offset < block_end; ++index) {
    const t_midi_note& event = events[index];
    // Skipped but still consumed, since index moves on past it.
    if (event.note < 0 || event.note > 127) continue;
    const int note = event.note;
    if (event.velocity > 0) {
      // Counts keys that are down, so a held note struck again counts anew.
      if (note_states_[note] != kOn) ++active_count_;
      if (note_states_[note] == kHeld) {
        Emit(event.offset, note, 0);
        Emit(event.offset, note, event.velocity);
      } else if (note_states_[note] == kOff) {
        Emit(event.offset, note, event.velocity);
      }
      // A key struck while already on emits nothing; just its stored velocity changes.
      velocities_[note] = event.velocity;
      last_note_on_ = note;
      note_states_[note] = kOn;
    } else {
      if (note_states_[note] == kOn) active_count_ = std::max(0, active_count_ - 1);
      if (pedal_down) {
        note_states_[note] = kHeld;
      } else {
        Release(note, event.offset);
      }
    }
  }
  *read_index = index;
}
