#pragma once
// A short MIDI message from the host for the coming render call, at its frame there.

#include <cstdint>

struct KitMidiEvent {
  int32_t offset;  // frames from the start of the render call
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
};
