#pragma once
// The manifest of the factory sounds (library/factory/manifest.txt): one line per preset text
// saying what the sound is meant to do, and lines comparing two presets whose names promise a
// difference; the measuring tools and the tests read it.
//
// file | family | notes | attack ms | decay s | brightness | tuning | tail s | image [| character]
//
// file: the preset text, relative to the manifest's folder; family: its folder's kind (bowed,
// struck, plucked, synth); notes: the lowest and highest MIDI note it is meant for ("28-67");
// attack: the range of the time from note-on until the note comes within 3 dB of the level it
// holds (NoteShape in sound_figures.h) ("5-40"); decay: the range of the time from the note's
// loudest moment until it has fallen 20 dB while the key stays down ("0.5-3"), "held" for a
// sound that does not fall that far while held, or "N-held" for one that takes at least N
// seconds or does not fall that far at all; brightness: the class of the note's spectral
// centroid (dark, warm, bright, brilliant); tuning: equal (every note within 3 cents of equal
// temperament at A 440), bow (the same within the bow's limit), scale (the same against the
// Scala scale the preset carries) or free (not meant to sound at the played pitch; the line's
// character must say why); tail: the longest time the sound may ring on after the last key is
// released, until it stays below -60 dB of full scale;
// image: solo (one instrument in one place: every note near the middle) or spread (an ensemble
// or a wide instrument, which may move across the field with the register, smoothly);
// character: words for what the sound does on purpose: "tremolo" (a held note's level swings),
// "arpeggio" (a held key plays a pattern), "ping-pong" (its echoes stand clear of the reverb
// and alternate sides), and why a free tuning is free ("arpeggio", "inharmonic", "prepared",
// "rattle").
//
//   file | shorter than | file     the first's decay is clearly shorter than the second's
//   file | as long as | file       the first's decay is not clearly shorter than the second's
//   file | brighter than | file    the first's brightness is clearly above the second's

#include <map>
#include <string>
#include <vector>

struct ManifestEntry {
  std::string file;
  std::string family;
  int lowest_note = 36;
  int highest_note = 84;
  double attack_min_ms = 0;
  double attack_max_ms = 100;
  double decay_min_s = 0;
  double decay_max_s = 0;  // with held_allowed, no upper limit
  bool held_allowed = false;
  std::string brightness;
  std::string tuning;
  double tail_max_s = 0;
  std::string image = "spread";
  std::vector<std::string> character;
  int line = 0;

  bool Has(const std::string& word) const;
};

// Two presets whose names promise a difference, by their names in the library.
struct ManifestComparison {
  std::string preset;
  std::string relation;  // "shorter than", "as long as", "brighter than"
  std::string other;
  int line = 0;
};

struct FactoryManifest {
  std::map<std::string, ManifestEntry> by_name;  // each preset of the layout by its name
  std::vector<ManifestComparison> comparisons;
};

// Reads the manifest's lines; false with a message naming the line on a malformed one.
// Comparisons keep their files in `preset` and `other`.
bool read_factory_manifest(const std::string& text, std::vector<ManifestEntry>* entries,
                           std::vector<ManifestComparison>* comparisons, std::string* error);

// Reads the manifest at `path` and the layout beside it ("layout.txt"), and gives each preset
// of the layout its entry by the preset's name (the last part of its node's path). False with
// one line when either cannot be read, or when a line names a file no preset of the layout has.
bool read_factory_manifest_by_name(const std::string& path, FactoryManifest* manifest,
                                   std::string* error);

// The class of a spectral centroid measured on a note near middle C: dark, warm, bright or
// brilliant.
const char* brightness_class(double centroid_hz);

// The note whose onset, attack, decay and brightness are measured: middle C, or the nearest
// note of the entry's range.
int reference_note(const ManifestEntry& entry);
