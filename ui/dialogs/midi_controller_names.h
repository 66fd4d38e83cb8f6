#pragma once
// The controller list of the MIDI link editor: the pitch wheel, channel aftertouch, then the 128
// continuous controllers by number, each with its usual name when it has one.

#include <string>

constexpr int kMidiAftertouchController = 128;
constexpr int kMidiPitchWheelController = 129;
constexpr int kMidiControllerListEntries = 130;
constexpr int kMidiDefaultChannel = 17;  // the document's default channel
constexpr int kMidiChannelEntries = 17;

// The list's text at an index (0..129).
std::string midi_controller_entry_text(int index);
// Index and controller both ways; -1 for a value the list does not hold.
int midi_controller_to_entry(int controller);
int midi_entry_to_controller(int index);
// The channel list: index 0 "Default" (channel 17), then "1" to "16".
int midi_channel_to_entry(int channel);
int midi_entry_to_channel(int index);
