#pragma once
// Writes a list of timed channel messages as a standard MIDI file, for tests that hand files to
// the render tool: the render tool's own writer (midi_file.h).

#include <string>

#include "tools/render/midi_file.h"

inline bool write_midi_file(const std::string& path, const MidiFile& midi) {
  std::string error;
  return midi_file_write(path, midi, &error);
}
