#include "tools/render/dense_material.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr double kBeat = 0.625;  // 96 beats a minute
constexpr double kBar = 4 * kBeat;
// Each note is let go a little before the next one on its key may start.
constexpr double kLegato = 0.92;

enum Channel { kBass = 0, kChords = 1, kMelody = 2 };

// One chord of the progression: its root (in the bass octave) and whether it is minor.
struct Harmony {
  int root;
  bool minor;
};
// I vi IV V iii ii V I in C.
constexpr Harmony kProgression[] = {{36, false}, {45, true}, {41, false}, {43, false},
                                    {40, true},  {38, true}, {43, false}, {36, false}};

struct Writer {
  MidiFile file;
  void Note(double start, double length, int note, int velocity, Channel channel) {
    const auto status = static_cast<uint8_t>(channel);
    file.events.push_back(MidiFileEvent{
        start, {static_cast<uint8_t>(0x90 | status), static_cast<uint8_t>(note),
                static_cast<uint8_t>(velocity)}, 3});
    file.events.push_back(MidiFileEvent{
        start + length * kLegato,
        {static_cast<uint8_t>(0x80 | status), static_cast<uint8_t>(note), 64}, 3});
  }
};

// The chord's tones from `lowest` up: `count` notes of root, third and fifth in turn.
std::vector<int> Voicing(const Harmony& h, int lowest, int count) {
  const int steps[3] = {0, h.minor ? 3 : 4, 7};
  std::vector<int> notes;
  for (int octave = -1; static_cast<int>(notes.size()) < count; ++octave) {
    for (int step : steps) {
      const int note = h.root + 12 * octave + step;
      if (note >= lowest && static_cast<int>(notes.size()) < count) notes.push_back(note);
    }
  }
  return notes;
}

// Block chords twice a bar, the root in the bass and a melody of chord tones on the beats.
void Chorale(Writer* w, double at, const Harmony& h, int velocity) {
  for (int half = 0; half < 2; ++half) {
    const double t = at + half * 2 * kBeat;
    w->Note(t, 2 * kBeat, h.root + (half ? 12 : 0), velocity + 6, kBass);
    for (int note : Voicing(h, 55, 4)) w->Note(t, 2 * kBeat, note, velocity, kChords);
  }
  const std::vector<int> tune = Voicing(h, 72, 4);
  for (int beat = 0; beat < 4; ++beat) {
    w->Note(at + beat * kBeat, kBeat, tune[(beat * 3) % 4], velocity + 12, kMelody);
  }
}

// A held chord under a walking bass in eighths and a melody running up and down in eighths.
void Lines(Writer* w, double at, const Harmony& h, int velocity, int bar) {
  for (int note : Voicing(h, 53, 3)) w->Note(at, kBar, note, velocity - 25, kChords);
  const int walk[8] = {0, 7, 12, 7, 0, 7, 12, 19};
  const std::vector<int> run = Voicing(h, 64 + 2 * (bar % 3), 8);
  for (int eighth = 0; eighth < 8; ++eighth) {
    const double t = at + eighth * kBeat / 2;
    w->Note(t, kBeat / 2, h.root + walk[eighth], velocity - 5, kBass);
    const int step = bar % 2 ? 7 - eighth : eighth;
    w->Note(t, kBeat / 2, run[static_cast<size_t>(step)], velocity + (eighth % 2 ? 0 : 8), kMelody);
  }
}

// Chords on every beat with the bass and the top doubled an octave apart.
void Forte(Writer* w, double at, const Harmony& h, int velocity) {
  for (int beat = 0; beat < 4; ++beat) {
    const double t = at + beat * kBeat;
    w->Note(t, kBeat, h.root, velocity, kBass);
    w->Note(t, kBeat, h.root + 12, velocity, kBass);
    for (int note : Voicing(h, 57, 4)) w->Note(t, kBeat, note, velocity - 4, kChords);
    const std::vector<int> top = Voicing(h, 76, 3);
    w->Note(t, kBeat, top[static_cast<size_t>(beat % 3)], velocity + 4, kMelody);
  }
}

// A whole-bar chord and a slow melody, softly.
void Soft(Writer* w, double at, const Harmony& h, int velocity) {
  w->Note(at, kBar, h.root + 12, velocity, kBass);
  for (int note : Voicing(h, 60, 3)) w->Note(at, kBar, note, velocity, kChords);
  const std::vector<int> tune = Voicing(h, 74, 3);
  w->Note(at, 2 * kBeat, tune[0], velocity + 10, kMelody);
  w->Note(at + 2 * kBeat, 2 * kBeat, tune[2], velocity + 10, kMelody);
}

}  // namespace

MidiFile dense_material() {
  Writer w;
  w.file.format = 0;
  w.file.track_count = 1;
  double at = 0;
  // Each section plays the progression once.
  for (int section = 0; section < 4; ++section) {
    for (int bar = 0; bar < 8; ++bar, at += kBar) {
      const Harmony& h = kProgression[bar];
      switch (section) {
        case 0: Chorale(&w, at, h, 72); break;
        case 1: Lines(&w, at, h, 92, bar); break;
        case 2: Forte(&w, at, h, 108); break;
        default: Soft(&w, at, h, 48); break;
      }
    }
  }
  // Note-offs first where a note ends as another starts, so that no new note is cut.
  std::stable_sort(w.file.events.begin(), w.file.events.end(),
                   [](const MidiFileEvent& a, const MidiFileEvent& b) {
                     if (a.seconds != b.seconds) return a.seconds < b.seconds;
                     return (a.bytes[0] & 0xF0) == 0x80 && (b.bytes[0] & 0xF0) == 0x90;
                   });
  w.file.duration_seconds = at;
  return w.file;
}
