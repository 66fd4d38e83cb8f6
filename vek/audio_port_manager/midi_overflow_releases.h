#pragma once
// What ends a sound, kept when the MIDI input queue is full: a note off, the sustain pedal let go,
// all notes off, all sound off. A queue nobody took for a while (an output being opened again, a
// flood faster than the blocks) may refuse events; a note on or a controller lost is a sound that
// does not change, a note off lost is a note that never ends. The ports' threads mark these
// without locks; the queue's reader takes them after what the queue held, which came before them.

#include <atomic>
#include <cstdint>

#include "modular/midi_context.h"

class MidiOverflowReleases {
 public:
  static constexpr int kChannels = 16;

  // Any thread: keeps the event when it ends a sound; false for any other (it is lost).
  bool Keep(const t_midi_event& event);
  // The reader: hands each release kept to `take` as an event (note offs first), and forgets it.
  template <class Take>
  void TakeAll(Take take);

 private:
  static void Mark(std::atomic<uint32_t>& channels, int channel) {
    channels.fetch_or(1u << channel);
  }

  // A bit per key: two words per channel.
  std::atomic<uint64_t> note_offs_[kChannels][2] = {};
  // A bit per channel.
  std::atomic<uint32_t> sustain_offs_{0};
  std::atomic<uint32_t> all_notes_offs_{0};
  std::atomic<uint32_t> all_sound_offs_{0};
  std::atomic<bool> any_{false};
};

template <class Take>
void MidiOverflowReleases::TakeAll(Take take) {
  if (!any_.exchange(false)) return;
  for (int channel = 0; channel < kChannels; ++channel) {
    for (int word = 0; word < 2; ++word) {
      uint64_t keys = note_offs_[channel][word].exchange(0);
      for (int bit = 0; keys != 0; ++bit, keys >>= 1) {
        if (keys & 1u)
          take(t_midi_event{0, static_cast<uint8_t>(0x80 | channel),
                            static_cast<uint8_t>(word * 64 + bit), 0});
      }
    }
  }
  const struct {
    std::atomic<uint32_t>* channels;
    uint8_t controller;
  } controllers[] = {{&sustain_offs_, 64}, {&all_notes_offs_, 123}, {&all_sound_offs_, 120}};
  for (const auto& kept : controllers) {
    const uint32_t channels = kept.channels->exchange(0);
    for (int channel = 0; channel < kChannels; ++channel) {
      if (channels & (1u << channel)) {
        take(t_midi_event{0, static_cast<uint8_t>(0xB0 | channel), kept.controller, 0});
      }
    }
  }
}
