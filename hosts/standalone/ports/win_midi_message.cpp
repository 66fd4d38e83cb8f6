/*
 * Turns a packed driver message into an event for the instrument: 0x643C90 becomes status 0x90
 * with data bytes 0x3C and 0x64.
 */
#include "hosts/standalone/ports/win_midi_message.h"

bool win_midi_event_of(unsigned message, uintptr_t first_parameter, t_midi_event* event) {
  // A refused message leaves the event untouched.
  if (message != kWinMidiData || first_parameter == kMidiActiveSensing) return false;
  *event = t_midi_event{0, static_cast<uint8_t>(first_parameter & 0xFF),
                        static_cast<uint8_t>((first_parameter >> 8) & 0xFF),
                        static_cast<uint8_t>((first_parameter >> 16) & 0xFF)};
  return true;
}
