/*
 * Checks the host event layout and the per-track settings. Raw bytes are copied over an event and
 * read back through its accessors, then a made event is compared with the same bytes, so reading
 * and writing are held to one layout. The settings test sends notifications in sequence to one
 * state, where later ones build on what earlier ones left.
 */
#include "hosts/dxi/events/dxi_track_state.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(DxiHostEventTest, FieldsAreReadFromTheHostsByteOffsets) {
  // A note as a host lays it out: time 0x01020304, channel 9, key 61, velocity 99, release
  // velocity 40, duration 0x00A0B0C0.
  const uint8_t note[20] = {0x04, 0x03, 0x02, 0x01, 0,    9,    0,    0, 0, 0,
                            61,   99,   40,   0xC0, 0xB0, 0xA0, 0x00, 0, 0, 0};
  DxiHostEvent event;
  std::memcpy(&event, note, sizeof event);
  EXPECT_EQ(event.time, 0x01020304);
  EXPECT_EQ(event.channel, 9);
  EXPECT_EQ(uint32_t{event.type}, kDxiEventNote);
  EXPECT_EQ(dxi_event_key(event), 61);
  EXPECT_EQ(dxi_event_velocity(event), 99);
  EXPECT_EQ(dxi_event_duration(event), 0x00A0B0C0u);

  const uint8_t pitch[20] = {0, 0, 0, 0, 0, 2, 5, 0, 0, 0, 0x00, 0xE0};
  std::memcpy(&event, pitch, sizeof event);
  EXPECT_EQ(uint32_t{event.type}, kDxiEventPitchWheel);
  // Bytes 10 and 11 form 0xE000, which is -8192 as a signed 16-bit value.
  EXPECT_EQ(dxi_event_pitch(event), -8192);

  // And the makers write the same bytes.
  const DxiHostEvent made = dxi_note_event(0x01020304, 9, 61, 99, 0x00A0B0C0);
  // Byte 12, the release velocity, is left out because the maker takes no such argument.
  EXPECT_EQ(std::memcmp(&made, note, 12), 0);
  EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&made) + 13, note + 13, 4), 0);
}

TEST(DxiTrackStateTest, SettingsReplaceTheirFieldAndMuteBitsOnlyUnderTheirMask) {
  DxiTrackState state;
  dxi_track_state_notify(state, DxiNotifyMessage{kDxiNotifyMute, 1, 0x05, 0xFF});
  dxi_track_state_notify(state, DxiNotifyMessage{kDxiNotifyMute, 1, 0x08, 0x0C});
  // The second message touches just the bits under 0x0C: 0x05 keeps 0x01, gains 0x08 and loses
  // 0x04, giving 0x09.
  EXPECT_EQ(state.mute_bits, 0x09);
  dxi_track_state_notify(state, DxiNotifyMessage{kDxiNotifyKeyTrim, 1, 0xFE, 0});
  // The value byte is read as signed, so 0xFE is -2.
  EXPECT_EQ(state.key_trim, -2);
  // Settings outside the known range, on either side, must change nothing.
  dxi_track_state_notify(state, DxiNotifyMessage{6, 1, 0x7F, 0xFF});
  dxi_track_state_notify(state, DxiNotifyMessage{-1, 1, 0x7F, 0xFF});
  EXPECT_EQ(state.mute_bits, 0x09);
  EXPECT_EQ(state.forced_channel, kDxiNoForcedChannel);
  EXPECT_EQ(state.velocity_offset, 0);
}

}  // namespace
