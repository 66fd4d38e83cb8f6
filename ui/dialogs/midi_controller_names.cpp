/*
 * Converts between list positions and MIDI numbers for the controller and channel lists, and
 * builds the controller list's texts. Two special entries head the controller list, so continuous
 * controller n sits at index n + 2, and the conversions in both directions rely on that shift. The
 * text function goes through the index conversion rather than repeating it. No state is kept, and
 * a value outside a list gives -1, or an empty string where a text is asked for.
 */
#include "ui/dialogs/midi_controller_names.h"

namespace {

// The names after "<number> - "; null for a controller shown as its bare number.
const char* const kNames[128] = {
    "Bank Select (Coarse)", "Modulation Wheel (Coarse)", "Breath Controller (Coarse)", nullptr,
    "Foot Pedal (Coarse)", "Portamento Time (Coarse)", "Data Entry (Coarse)", "Volume (Coarse)",
    "Balance (Coarse)", nullptr, "Pan Position (Coarse)", "Expression (Coarse)",
    "Effect Control 1 (Coarse)", "Effect Control 2 (Coarse)", nullptr, nullptr,
    "General Purpose Slider 1", "General Purpose Slider 2", "General Purpose Slider 3",
    "General Purpose Slider 4", nullptr, nullptr, nullptr, nullptr,  // 20..23
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 24..31
    "Bank Select (Fine)", "Modulation Wheel (Fine)", "Breath Controller (Fine)", "",
    "Foot Pedal (Fine)", "Portamento Time (Fine)", "Data Entry (Fine)", "Volume (Fine)",
    "Balance (Fine)", nullptr, "Pan Position (Fine)", "Expression (Fine)",
    "Effect Control 1 (Fine);", "Effect Control 2 (Fine)", nullptr, nullptr,  // 44..47
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 48..55
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 56..63
    "Hold Pedal (on/off)", "Portamento (on/off)", "Sustento Pedal (on/off)",
    "Soft Pedal (on/off)", "Legato Pedal (on/off)", "Hold 2 Pedal (on/off)", "Sound Variation",
    "Sound Timbre", "Sound Release Time", "Sound Attack Time", "Sound Brightness",
    "Sound Control 6", "Sound Control 7", "Sound Control 8", "Sound Control 9",
    "Sound Control 10", "General Purpose Button 1", "General Purpose Button 2",
    "General Purpose Button 3", "General Purpose Button 4", nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr,  // 84..90
    "Effects Level", "Tremolo Level", "Chorus Level", "Celeste Level", "Phaser Level",
    "Data Button Increment", "Data Button Decrement", "Non-Registered Parameter (Fine)",
    "Non-Registered Parameter (Coarse)", "Registered Parameter (Fine)",
    "Registered Parameter (Coarse)", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr,  // 102..119
    "All Sound Off", "All Controllers Off", "Local Keyboard (on/off)", "All Notes Off",
    "Omni Mode Off", "Omni Mode On", "Mono Operation", "Poly Operation"};

}  // namespace

// Index 9 is controller 7 and gives "7 - Volume (Coarse)"; index 5 is controller 3, which has a
// null name, and gives just "3".
std::string midi_controller_entry_text(int index) {
  if (index == 0) return "Pitch Wheel";
  if (index == 1) return "Aftertouch";
  // Indexes 0 and 1 must have returned by now: their controller values, 129 and 128, lie past the
  // end of kNames.
  const int controller = midi_entry_to_controller(index);
  if (controller < 0) return std::string();
  const char* name = kNames[controller];
  return std::to_string(controller) + (name ? std::string(" - ") + name : std::string());
}

// Controller 7 gives index 9, and 127 gives 129, the last index of the list.
int midi_controller_to_entry(int controller) {
  if (controller == kMidiPitchWheelController) return 0;
  if (controller == kMidiAftertouchController) return 1;
  if (controller >= 0 && controller < 128) return controller + 2;
  return -1;
}

int midi_entry_to_controller(int index) {
  if (index == 0) return kMidiPitchWheelController;
  if (index == 1) return kMidiAftertouchController;
  // The upper bound keeps the result at 127 or below (index 129 gives 127), so the text function
  // can use it directly as an index into kNames.
  if (index >= 2 && index < kMidiControllerListEntries) return index - 2;
  return -1;
}

// Channels 1 to 16 are their own index because the default channel takes slot 0; 17 gives 0, while
// 0 and 18 give -1.
int midi_channel_to_entry(int channel) {
  if (channel == kMidiDefaultChannel) return 0;
  if (channel >= 1 && channel <= 16) return channel;
  return -1;
}

int midi_entry_to_channel(int index) {
  if (index == 0) return kMidiDefaultChannel;
  // Index 17 is refused even though 17 is a valid channel value: the default channel is reached
  // through index 0 alone.
  if (index >= 1 && index <= 16) return index;
  return -1;
}
