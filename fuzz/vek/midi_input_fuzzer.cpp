// MIDI from hosts and drivers, and the saved MIDI port list from the registry, through the MIDI
// input manager: any bytes at any offsets, blocks of any start and length, channel and omni
// changes. Every event the block takes lies within the block and no note list overflows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/vek/headless_ports.h"
#include "vek/audio_port_manager/midi_input_port_manager.h"

namespace {

bool ignore_notification(MidiPortNotify* notify, void*) {
  if (notify->type < kMidiNotifyProgramChange || notify->type > kMidiNotifyReset) std::abort();
  return true;
}

void check_block(const MidiContext* context, int start, int length) {
  for (int slot = 0; slot < kMidiChannelSlots; ++slot) {
    const MidiChannelState* state = midi_context_get_channel(context, slot);
    if (!state) continue;
    if (state->note_count < 0 || state->note_count > kMidiNoteCapacity) std::abort();
    for (int i = 0; i < state->note_count; ++i) {
      const int offset = state->notes[i].offset;
      if (offset != 0 && (offset < start || offset >= start + length)) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t line_end = input.find('\n');
  HeadlessPortFactory factory;
  factory.midi_port_count = 8;
  factory.has_saved_list = true;
  factory.saved_list = input.substr(0, line_end);
  CMidiInputPortManager manager;
  if (!manager.Init(&factory, &ignore_notification, nullptr)) return 0;
  manager.RestorePorts();
  manager.OpenPort(0);
  CMidiInputPort* port = manager.GetPort(manager.GetOpenPortCount() - 1);

  size_t at = line_end == std::string::npos ? size : line_end + 1;
  for (; at + 6 <= size; at += 6) {
    const uint8_t* record = data + at;
    switch (record[0] % 4) {
      case 0:
        port->PostEvent(t_midi_event{static_cast<int16_t>(record[1] | record[2] << 8), record[3],
                                     record[4], record[5]});
        break;
      case 1: {
        const int start = record[1] % 32;
        const int length = static_cast<int16_t>(record[2] | record[3] << 8) % 4096;
        manager.ProcessEvents(start, length);
        if (length > 0) check_block(manager.GetMidiContext(), start, length);
        manager.ClearBlockEvents();
        break;
      }
      case 2:
        manager.SetMidiChannel(static_cast<int8_t>(record[1]));
        manager.SetOmni(record[2] & 1);
        break;
      default:
        manager.AllNotesOff();
        break;
    }
  }
  manager.Shutdown();
  return 0;
}
