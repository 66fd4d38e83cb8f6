#pragma once
// What the host tells the synth per track (source key): a forced channel, mute bits and the
// offsets and trims of key and velocity, applied to each event as it enters a block.

#include <cstdint>

#include "hosts/dxi/events/dxi_host_event.h"

constexpr uint8_t kDxiNoForcedChannel = 0xFF;
// The mute bit that lets live notes through a muted track.
constexpr uint8_t kDxiMuteLetsLiveThrough = 0x08;

struct DxiTrackState {
  uint8_t forced_channel = kDxiNoForcedChannel;
  uint8_t mute_bits = 0;
  int8_t velocity_offset = 0;
  int8_t velocity_trim = 0;
  int8_t key_offset = 0;
  int8_t key_trim = 0;
};

// Takes one setting (IMfxNotify); messages of other types change nothing.
void dxi_track_state_notify(DxiTrackState& state, const DxiNotifyMessage& message);

// Applies the track's rules to an event entering a block: a muted note is refused (false); a
// note's key and velocity are moved by their offsets and trims into 0..127; a forced channel
// replaces the channel of every event.
bool dxi_track_state_apply(const DxiTrackState& state, DxiQueuedEvent& event);
