#pragma once
// The layout file of the shipped library: one tree node per line (see library/factory/layout.txt),
// and its default program bank beside it (library/factory/bank.txt).

#include <string>
#include <utility>
#include <vector>

// A line of a factory text file: its number and its fields, split at "|" and trimmed.
using FactoryEntry = std::pair<int, std::vector<std::string>>;
// The lines that are neither empty nor comments ("#").
std::vector<FactoryEntry> factory_text_entries(const std::string& text);

struct FactoryNode {
  std::string kind;     // root, module-folder, instrument-folder, instrument, imports-folder,
                        // folder, preset, midi-link
  std::string path;     // names from the root, joined by "/"
  std::string file;     // the item's text, relative to the layout's folder (may be empty)
  bool is_default = false;
  int line = 0;
};

// Reads the layout; false with a message naming the line on a malformed entry.
bool read_factory_layout(const std::string& text, std::vector<FactoryNode>& nodes,
                         std::string& error);

// One program of the default bank: a MIDI program number as musicians count it (1..128) and
// the layout path of the preset it plays.
struct FactoryProgram {
  int number = 0;
  std::string preset_path;
  int line = 0;
};

// Reads the bank; false with a message naming the line on a malformed entry or a number given
// twice.
bool read_factory_bank(const std::string& text, std::vector<FactoryProgram>& programs,
                       std::string& error);
