#pragma once
// The manifest of the factory sounds (library/factory/manifest.txt): one line per preset text
// saying what the sound is meant to do, which the measuring tools and the tests read.
//
//   file | family | notes | attack ms | decay s | brightness | tuning | tail s
//
// file: the preset text, relative to the manifest's folder; family: its folder's kind (bowed,
// struck, plucked, synth); notes: the lowest and highest MIDI note it is meant for ("28-67");
// attack: the range of the time from note-on until the note comes within 3 dB of its loudest
// ("5-40"); decay: the range of the time from the note's loudest moment until it has fallen
// 20 dB while the key stays down ("0.5-3"), "held" for a sound that does not fall that far
// while held, or "N-held" for one that takes at least N seconds or does not fall that far at
// all; brightness: the class of the note's spectral centroid (dark, warm, bright, brilliant);
// tuning: equal (every note within 3 cents of equal temperament at A 440), bow (the same within
// the bow's limit), scale (the same against the Scala scale the preset carries) or free (not
// meant to sound at the played pitch); tail: the longest time the sound may ring on after the
// last key is released, until it stays below -60 dB of full scale.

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
  int line = 0;
};

// Reads the manifest; false with a message naming the line on a malformed entry.
bool read_factory_manifest(const std::string& text, std::vector<ManifestEntry>* entries,
                           std::string* error);

// Reads the manifest at `path` and the layout beside it ("layout.txt"), and gives each preset
// of the layout its entry by the preset's name (the last part of its node's path). False with
// one line when either cannot be read, or when an entry names a file no preset of the layout has.
bool read_factory_manifest_by_name(const std::string& path,
                                   std::map<std::string, ManifestEntry>* by_name,
                                   std::string* error);

// The class of a spectral centroid measured on a note near middle C: dark, warm, bright or
// brilliant.
const char* brightness_class(double centroid_hz);

// The note whose onset, attack, decay and brightness are measured: middle C, or the nearest
// note of the entry's range.
int reference_note(const ManifestEntry& entry);

// The notes whose pitch is measured: the ends of the entry's range and every C between them.
std::vector<int> pitch_notes(const ManifestEntry& entry);
