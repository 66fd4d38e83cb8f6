/*
 * A ring buffer of MIDI events in arrival order, where Defer adds at the back and Peek followed by
 * Drop takes from the front.
 */
#include "vek/audio_port_manager/midi_deferred_input.h"

#include <algorithm>

bool MidiDeferredInput::Defer(const t_midi_event& event) {
  if (count_ == kCapacity) return false;
  // The first event kept starts the wait: its block is where places count from.
  if (count_ == 0) age_ = 0;
  entries_[(first_ + count_) % kCapacity] = Entry{age_ + std::max(event.offset, 0), event};
  ++count_;
  return true;
}

void MidiDeferredInput::Advance(int frames) {
  if (count_ > 0 && frames > 0) age_ += frames;
}

bool MidiDeferredInput::Peek(t_midi_event* out) const {
  if (count_ == 0) return false;
  const Entry& entry = entries_[first_];
  *out = entry.event;
  // Offset 100 deferred at age 0 reads as 36 after 64 frames, and as 0 after 128.
  out->offset = static_cast<int32_t>(std::max<int64_t>(entry.place - age_, 0));
  return true;
}

void MidiDeferredInput::Drop() {
  if (count_ == 0) return;
  first_ = (first_ + 1) % kCapacity;
  --count_;
}
