// Any bytes as a MIDI file: the reader never reads outside them, and what it accepts is in
// time order with well-formed channel messages.
#include <cmath>
#include <cstdlib>
#include <string>

#include "tools/render/midi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MidiFile file;
  std::string error;
  if (!midi_file_parse(data, size, &file, &error)) {
    if (error.empty() || !file.events.empty()) abort();
    return 0;
  }
  double last = 0;
  for (const MidiFileEvent& event : file.events) {
    if (!(event.seconds >= last) || !std::isfinite(event.seconds)) abort();
    if (!(event.bytes[0] & 0x80) || event.bytes[0] >= 0xF0) abort();
    if (event.size != ((event.bytes[0] & 0xE0) == 0xC0 ? 2 : 3)) abort();
    for (int i = 1; i < event.size; ++i)
      if (event.bytes[i] & 0x80) abort();
    last = event.seconds;
  }
  if (file.duration_seconds < last) abort();
  return 0;
}
