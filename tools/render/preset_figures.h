#pragma once
// A preset measured as a musician hears it, through the instrument offline (44.1 kHz, as the
// render tool plays):
// - the phrase of "./lyrant run" (builtin_phrase.h) on 32 voices: peak, loudness, offset,
//   samples that are no number, and how long the sound rings after the last key is released;
// - one note near middle C (reference_note) at velocity 100 held for six seconds: its onset,
//   attack, decay and brightness;
// - each note of pitch_notes alone at velocity 100: the pitch of its voice (before the body and
//   the effects, which colour a tone but cannot move its pitch, while their resonances and echoes
//   would mislead the measurement) against the played note, in equal temperament at A 440 or in
//   the Scala scale the preset carries.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/render/factory_manifest.h"
#include "tools/render/sound_figures.h"

struct NotePitch {
  int note = 0;
  double expected_hz = 0;
  double measured_hz = 0;  // 0: no periodic tone was found
  double cents = 0;        // measured against expected
};

struct PresetFigures {
  double peak_db = -200;      // the phrase's largest sample
  double loudness_db = -200;  // RMS of both channels from the first note-on to the last note-off
  double offset_db = -200;    // the larger mean of the two channels over the whole render
  int64_t nonfinite = 0;      // samples that are NaN or infinite, in and before the output
  double tail_s = 0;          // from the last note-off until the output stays below -60 dBFS
  int reference_note = 60;
  NoteShape shape;            // of the reference note
  double brightness_hz = 0;   // spectral centroid of its first half second
  std::vector<NotePitch> pitches;
};

// The frequency each note of the preset is meant to sound at: equal temperament at A 440, or,
// when the preset text selects a Scala scale, that scale's pitch. False when the text selects a
// scale it does not carry.
bool intended_frequencies(const std::string& preset_text, double frequencies[128]);

// Renders and measures the preset with the notes of its manifest entry. False with one line.
bool measure_preset(const std::string& preset_text, const ManifestEntry& entry,
                    PresetFigures* figures, std::string* error);
