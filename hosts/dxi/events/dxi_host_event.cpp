/*
 * Builds host event records and reads or changes their data fields at fixed byte offsets. Each
 * builder starts from a zeroed record with time, channel and type set, then fills in its own
 * fields through the setters. The meaning of an offset depends on the type: byte 10 holds a key, a
 * controller number, a program or the low half of a pitch value. The accessors check neither type
 * nor offset, so callers must test the type first.
 */
#include "hosts/dxi/events/dxi_host_event.h"

#include <cstring>

namespace {

// The record as bytes; the data fields are read byte by byte, little-endian, whatever this
// machine's order and alignment.
const uint8_t* bytes(const DxiHostEvent& event) { return reinterpret_cast<const uint8_t*>(&event); }
uint8_t* bytes(DxiHostEvent& event) { return reinterpret_cast<uint8_t*>(&event); }

// Starts at the highest byte, so each shift makes room for the next lower one: E0 01 00 00 reads
// as 0x1E0, which is 480.
uint32_t read_le(const DxiHostEvent& event, int offset, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes(event)[offset + i];
  return value;
}

void write_le(DxiHostEvent& event, int offset, int width, uint32_t value) {
  for (int i = 0; i < width; ++i) bytes(event)[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

DxiHostEvent blank_event(int32_t time, uint8_t channel, uint32_t type) {
  DxiHostEvent event;
  // Fields a builder leaves alone stay zero, such as byte 12 of a note or the bank of a program.
  std::memset(&event, 0, sizeof event);
  event.time = time;
  event.channel = channel;
  event.type = type;
  return event;
}

}  // namespace

uint8_t dxi_event_byte(const DxiHostEvent& event, int offset) { return bytes(event)[offset]; }
void dxi_set_event_byte(DxiHostEvent& event, int offset, uint8_t value) {
  bytes(event)[offset] = value;
}

// The four bytes start at the odd offset 13, which is why they are not read as one integer.
uint32_t dxi_event_duration(const DxiHostEvent& event) { return read_le(event, 13, 4); }
void dxi_set_event_duration(DxiHostEvent& event, uint32_t ticks) { write_le(event, 13, 4, ticks); }

int16_t dxi_event_pitch(const DxiHostEvent& event) {
  // Narrowing to 16 bits before the signed cast brings the sign back: 0xE000 becomes -8192, not
  // 57344.
  return static_cast<int16_t>(static_cast<uint16_t>(read_le(event, 10, 2)));
}
void dxi_set_event_pitch(DxiHostEvent& event, int16_t value) {
  write_le(event, 10, 2, static_cast<uint16_t>(value));
}

void dxi_set_event_bank(DxiHostEvent& event, uint16_t bank) { write_le(event, 12, 2, bank); }

// The duration also decides how the event road treats the note: zero makes it a release, and
// kDxiHeldNote holds it until one arrives.
DxiHostEvent dxi_note_event(int32_t time, uint8_t channel, uint8_t key, uint8_t velocity,
                            uint32_t duration) {
  DxiHostEvent event = blank_event(time, channel, kDxiEventNote);
  dxi_set_event_byte(event, 10, key);
  dxi_set_event_byte(event, 11, velocity);
  dxi_set_event_duration(event, duration);
  return event;
}

DxiHostEvent dxi_controller_event(int32_t time, uint8_t channel, uint8_t number, uint8_t value) {
  DxiHostEvent event = blank_event(time, channel, kDxiEventController);
  dxi_set_event_byte(event, 10, number);
  dxi_set_event_byte(event, 11, value);
  return event;
}

DxiHostEvent dxi_program_event(int32_t time, uint8_t channel, uint8_t program) {
  DxiHostEvent event = blank_event(time, channel, kDxiEventProgram);
  dxi_set_event_byte(event, 10, program);
  return event;
}

DxiHostEvent dxi_pitch_event(int32_t time, uint8_t channel, int16_t value) {
  DxiHostEvent event = blank_event(time, channel, kDxiEventPitchWheel);
  dxi_set_event_pitch(event, value);
  return event;
}
