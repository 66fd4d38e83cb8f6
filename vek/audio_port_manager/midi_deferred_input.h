#pragma once
// The MIDI that follows a program change the application has not put in place yet: kept in its
// order and with its timing, and let go once the new program plays, so that nothing after the
// change is lost or played by the program it replaced.
//
// Each event keeps its place in frames from the start of the block the wait began in; as blocks
// pass the wait grows older, and an event let go lands where it was meant to be within the
// current block, or at its start when that place has passed. One thread (the MIDI input's
// reader) uses it; nothing allocates.

#include <array>
#include <cstdint>

#include "modular/midi_context.h"

class MidiDeferredInput {
 public:
  static constexpr int kCapacity = 1024;

  bool IsEmpty() const { return count_ == 0; }
  bool IsFull() const { return count_ == kCapacity; }
  // Keeps the event, stamped within the current block; false when full (it is not kept).
  bool Defer(const t_midi_event& event);
  // The current block is over: the events kept move that many frames closer.
  void Advance(int frames);
  // The oldest event, its offset within the current block (0 when its place has passed).
  bool Peek(t_midi_event* out) const;
  void Drop();

 private:
  struct Entry {
    int64_t place;  // frames from the start of the block the wait began in
    t_midi_event event;
  };

  std::array<Entry, kCapacity> entries_{};
  int first_ = 0;
  int count_ = 0;
  int64_t age_ = 0;
};
