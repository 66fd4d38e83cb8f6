#pragma once
// The program changes MIDI asked for that the GUI thread has not applied yet: per MIDI channel
// only the last one. Each change applied stores, switches and fades in a program, and of a burst
// (a controller swept over a program-change control) only the last is what the player chose: a
// burst costs one change, and no change is lost however many came.
//
// Any thread posts without locks, without allocating and without ever failing; one reader takes
// them. The order of the channels' changes is kept, so that in omni mode the last of all wins.

#include <atomic>
#include <cstdint>

class VekPendingProgramChanges {
 public:
  static constexpr int kChannels = 16;

  struct Change {
    int channel = 0;  // 0..15
    int program = 0;  // 0..127
  };

  // Any thread: the channel's pending change becomes this one (a channel outside 0..15 is
  // ignored; the program is taken modulo 128, as MIDI carries it).
  void Post(int channel, int program);
  // The reader: takes every pending change and answers, in `latest`, the last posted of those on
  // a channel `takes` accepts; false when there is none. The others are dropped.
  template <class Accepts>
  bool TakeLatest(Accepts takes, Change* latest);
  bool IsEmpty() const;

 private:
  // A slot holds the posting's order number (from 1) above the program; 0 is empty.
  static constexpr int kOrderShift = 8;

  std::atomic<uint64_t> slots_[kChannels] = {};
  std::atomic<uint64_t> posted_{0};
};

template <class Accepts>
bool VekPendingProgramChanges::TakeLatest(Accepts takes, Change* latest) {
  uint64_t newest = 0;
  for (int channel = 0; channel < kChannels; ++channel) {
    const uint64_t slot = slots_[channel].exchange(0);
    if (slot == 0 || slot <= newest || !takes(channel)) continue;
    newest = slot;
    latest->channel = channel;
    latest->program = static_cast<int>(slot & 0x7F);
  }
  return newest != 0;
}
