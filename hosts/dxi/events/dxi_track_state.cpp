/*
 * Keeps one track's settings and bends queued events to them. A notification changes a single
 * field, and the next event applied sees the new value. Events are changed in place, but host_key
 * keeps the key the host sent.
 */
#include "hosts/dxi/events/dxi_track_state.h"

#include <algorithm>

namespace {

// The sum is made in int before it is clamped: 120 + 10 + 5 gives 127, not a wrapped byte.
uint8_t moved(uint8_t value, int8_t offset, int8_t trim) {
  return static_cast<uint8_t>(std::clamp(value + offset + trim, 0, 127));
}

}  // namespace

void dxi_track_state_notify(DxiTrackState& state, const DxiNotifyMessage& message) {
  const int8_t signed_value = static_cast<int8_t>(message.value);
  switch (message.type) {
    case kDxiNotifyForcedChannel:
      state.forced_channel = message.value;
      break;
    case kDxiNotifyMute:
      // Bits outside the mask survive: 0x0A with mask 0x02 and value 0 leaves 0x08.
      state.mute_bits = static_cast<uint8_t>((state.mute_bits & ~message.mask) | message.value);
      break;
    case kDxiNotifyVelocityOffset:
      state.velocity_offset = signed_value;
      break;
    case kDxiNotifyVelocityTrim:
      state.velocity_trim = signed_value;
      break;
    case kDxiNotifyKeyOffset:
      state.key_offset = signed_value;
      break;
    case kDxiNotifyKeyTrim:
      state.key_trim = signed_value;
      break;
    default:
      break;
  }
}

bool dxi_track_state_apply(const DxiTrackState& state, DxiQueuedEvent& queued) {
  DxiHostEvent& event = queued.event;
  if (event.type == kDxiEventNote) {
    // Any mute bit refuses a sequenced note; a live one passes if 0x08 is among them. A refused
    // event is left unchanged.
    if (state.mute_bits != 0 &&
        (queued.origin == kDxiOriginSequenced || !(state.mute_bits & kDxiMuteLetsLiveThrough))) {
      return false;
    }
    dxi_set_event_byte(event, 10, moved(dxi_event_key(event), state.key_offset, state.key_trim));
    dxi_set_event_byte(
        event, 11, moved(dxi_event_velocity(event), state.velocity_offset, state.velocity_trim));
  }
  if (state.forced_channel != kDxiNoForcedChannel) event.channel = state.forced_channel & 0x0F;
  return true;
}
