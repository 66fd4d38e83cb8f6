#pragma once
// A chord sequence for renders of the whole instrument: overlapping chords of up to six notes
// over four octaves, with the sustain pedal, pitch bends and the modulation wheel, so every
// voice of a synth sounds at once and voices are stolen and reused.

#include <algorithm>
#include <cstdint>

#include "tools/render/midi_file.h"

inline MidiFile chord_sequence(double seconds) {
  MidiFile file;
  auto add = [&](double at, int status, int data1, int data2) {
    file.events.push_back(MidiFileEvent{at, {static_cast<uint8_t>(status),
                                             static_cast<uint8_t>(data1),
                                             static_cast<uint8_t>(data2)}, 3});
  };
  static const int kChords[4][6] = {{36, 48, 55, 60, 64, 67},
                                    {41, 53, 60, 65, 69, 72},
                                    {43, 55, 62, 67, 71, 74},
                                    {38, 50, 57, 62, 65, 81}};
  int step = 0;
  for (double at = 0; at + 0.5 < seconds; at += 0.5, ++step) {
    const int* chord = kChords[step % 4];
    const int octave = 12 * (step / 4 % 3);
    for (int n = 0; n < 6; ++n) {
      add(at + 0.01 * n, 0x90, chord[n] + octave, 60 + 10 * n);
      add(at + 0.9, 0x80, chord[n] + octave, 64);  // overlaps the next chord
    }
    add(at, 0xB0, 64, step % 2 ? 127 : 0);                       // sustain pedal
    add(at + 0.25, 0xE0, 0, 64 + 20 * ((step % 3) - 1));          // pitch bend
    add(at + 0.3, 0xB0, 1, (step * 17) % 128);                    // modulation wheel
  }
  add(std::max(0.0, seconds - 0.5), 0xB0, 64, 0);
  std::stable_sort(file.events.begin(), file.events.end(),
                   [](const MidiFileEvent& a, const MidiFileEvent& b) { return a.seconds < b.seconds; });
  file.format = 0;
  file.track_count = 1;
  file.duration_seconds = file.events.empty() ? seconds : file.events.back().seconds;
  return file;
}
