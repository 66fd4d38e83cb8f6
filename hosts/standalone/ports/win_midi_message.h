#pragma once
// What a Windows MIDI input callback message carries, apart from the system: short MIDI data
// (MIM_DATA) is packed in the first parameter, status in the lowest byte, the two data bytes
// above it. Everything else (system exclusive, errors, open and close) is not for the instrument.

#include <cstdint>

#include "modular/midi_context.h"

constexpr unsigned kWinMidiData = 0x3C3;  // MIM_DATA
constexpr uint8_t kMidiActiveSensing = 0xFE;

// The event for the start of the next block (time 0); false for anything the instrument does
// not take, active sensing among it.
bool win_midi_event_of(unsigned message, uintptr_t first_parameter, t_midi_event* event);
