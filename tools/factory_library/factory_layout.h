#pragma once
// The layout file of the shipped library: one tree node per line (see library/factory/layout.txt).

#include <string>
#include <vector>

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
