#include "tools/render/builtin_phrase.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace {

void Note(MidiFile* file, double start, double length, int note, int velocity) {
  file->events.push_back(MidiFileEvent{start, {0x90, static_cast<uint8_t>(note),
                                               static_cast<uint8_t>(velocity)}, 3});
  file->events.push_back(MidiFileEvent{start + length, {0x80, static_cast<uint8_t>(note), 64}, 3});
}

}  // namespace

MidiFile builtin_phrase() {
  MidiFile file;
  file.format = 0;
  file.track_count = 1;
  // Single notes over four octaves, soft to loud.
  double at = 0;
  int velocity = 50;
  for (int note : {36, 48, 60, 72, 84}) {
    Note(&file, at, 0.35, note, velocity);
    at += 0.4;
    velocity += 15;
  }
  // A legato line: each note starts before the last one ends.
  for (int note : {60, 62, 64, 65, 67, 69, 71, 72}) {
    Note(&file, at, 0.2, note, 90);
    at += 0.17;
  }
  at += 0.2;
  // A held chord.
  for (int note : {48, 55, 60, 64, 67}) Note(&file, at, 1.5, note, 100);
  at += 1.6;
  // Staccato repeated notes.
  for (int i = 0; i < 6; ++i) Note(&file, at + 0.12 * i, 0.05, 67 + (i % 2) * 5, 110);
  at += 0.8;
  std::stable_sort(file.events.begin(), file.events.end(),
                   [](const MidiFileEvent& a, const MidiFileEvent& b) { return a.seconds < b.seconds; });
  file.duration_seconds = at;
  return file;
}
