#pragma once
// Writes a list of timed channel messages as a standard MIDI file (format 0, one track, 120
// beats a minute at 1000 ticks a beat: one tick is half a millisecond), for tests that hand
// files to the render tool.

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tools/render/midi_file.h"

inline std::vector<uint8_t> midi_file_bytes(const std::vector<MidiFileEvent>& events,
                                            double end_seconds) {
  std::vector<uint8_t> track;
  auto variable = [&](uint32_t value) {
    uint8_t bytes[4];
    int count = 0;
    do {
      bytes[count++] = static_cast<uint8_t>(value & 0x7F);
      value >>= 7;
    } while (value != 0);
    while (count-- > 0) track.push_back(static_cast<uint8_t>(bytes[count] | (count ? 0x80 : 0)));
  };
  uint32_t last = 0;
  auto tick_of = [](double seconds) { return static_cast<uint32_t>(std::lround(seconds * 2000)); };
  for (const MidiFileEvent& event : events) {
    const uint32_t tick = tick_of(event.seconds);
    variable(tick - last);
    last = tick;
    track.insert(track.end(), event.bytes, event.bytes + event.size);
  }
  variable(tick_of(end_seconds) > last ? tick_of(end_seconds) - last : 0);
  track.insert(track.end(), {0xFF, 0x2F, 0x00});
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xE8,
                               'M', 'T', 'r', 'k'};
  const uint32_t size = static_cast<uint32_t>(track.size());
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(size >> shift));
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

inline bool write_midi_file(const std::string& path, const MidiFile& midi) {
  const std::vector<uint8_t> bytes = midi_file_bytes(midi.events, midi.duration_seconds);
  std::ofstream stream(path, std::ios::binary);
  stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(stream);
}
