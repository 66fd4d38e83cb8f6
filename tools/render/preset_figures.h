#pragma once
// A preset measured as a musician hears it, at the instrument's output (after the body and the
// effects), offline as a host renders:
// - the phrase of "./lyrant run" (builtin_phrase.h) on 32 voices at 44.1 kHz: peak, offset,
//   samples that are no number, and how long the sound rings after the last key is released;
// - one note near middle C (reference_note) at velocity 100 held for six seconds at 44.1 kHz:
//   its onset, attack, decay and brightness, and how far its level swings while held;
// - for a preset with a ping-pong echo, the same note struck short at 44.1 kHz: how far its first
//   echoes rise over what sounds before each, and how far each stands to its side;
// - at each measured rate:
//   - every note of the entry's range alone at velocity 100, held for a second: its pitch from
//     0.2 s on (in two windows, 0.2-0.6 s and 0.6-1 s, while the note sounds within 50 dB of its
//     loudest and above -120 dBFS; the window farther off counts) against the played note, in
//     equal temperament at A 440 or in the Scala scale the preset carries, and its stereo
//     balance over the second;
//   - a chord of eight notes from MIDI 36 to 67 at velocity 127: its peak before the output's
//     limiter;
//   - dense music (dense_material.h) on 32 voices: its integrated loudness.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/render/factory_manifest.h"
#include "tools/render/sound_figures.h"

// The sample rates a preset is measured at.
inline const std::vector<int>& measured_rates() {
  static const std::vector<int> rates = {44100, 48000, 96000};
  return rates;
}

struct NoteFigures {
  int note = 0;
  double expected_hz = 0;
  bool pitched = false;    // it still sounded at 0.2 s, and each window found a periodic tone
  double cents = 0;        // against expected: the window farther off
  double balance_db = 0;   // the right channel's level against the left's
};

struct RateFigures {
  int rate = 44100;
  std::vector<NoteFigures> notes;
  double chord_peak_db = -200;  // before the output's limiter
  double loudness_lufs = -200;  // of the dense music
};

struct PresetFigures {
  double peak_db = -200;      // the phrase's largest sample
  double offset_db = -200;    // the larger mean of the two channels over the whole render
  int64_t nonfinite = 0;      // samples that are NaN or infinite, in and before the output
  double tail_s = 0;          // from the last note-off until the output stays below -60 dBFS
  int reference_note = 60;
  NoteShape shape;            // of the reference note
  double brightness_hz = 0;   // spectral centroid of its first half second
  double swing_db = 0;        // its level's largest swing within half a second while held
  // The first echoes of a short note (ping-pong echo presets): the least any rises over what
  // sounds just before it, and the least any stands to its side when they alternate sides (0
  // when two neighbours lean the same way).
  double echo_rise_db = 0;
  double echo_side_db = 0;
  std::vector<RateFigures> rates;
};

// What to measure: the rates, every how many notes of the range (its ends always), and whether
// the dense music's loudness (the longest render by far).
struct MeasureScope {
  std::vector<int> rates = measured_rates();
  int note_step = 1;
  bool loudness = true;
};

// The frequency each note of the preset is meant to sound at: equal temperament at A 440, or,
// when the preset text selects a Scala scale, that scale's pitch. False when the text selects a
// scale it does not carry.
bool intended_frequencies(const std::string& preset_text, double frequencies[128]);

// The parts of the measurement at one rate, each false with one line: every `note_step`th note of
// the entry's range (its ends always) alone; the loud chord's peak before the limiter; the dense
// music's loudness.
bool measure_notes(const std::string& preset_text, const ManifestEntry& entry, int rate,
                   int note_step, std::vector<NoteFigures>* notes, std::string* error);
bool measure_chord_peak(const std::string& preset_text, int rate, double* peak_db,
                        std::string* error);
bool measure_loudness(const std::string& preset_text, int rate, double* lufs, std::string* error);

// Renders and measures the preset with the notes of its manifest entry. False with one line.
bool measure_preset(const std::string& preset_text, const ManifestEntry& entry,
                    PresetFigures* figures, std::string* error,
                    const MeasureScope& scope = MeasureScope{});
