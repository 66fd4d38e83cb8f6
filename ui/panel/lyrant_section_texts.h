#pragma once
// What the section menus of the panel put back: for each command, the module and the block of
// "name value" lines it reads as module state (a voice module's copies read it too). One command,
// the body's, sets two modules.

#include <string>
#include <vector>

#include "modules/analog/graph/lyrant_synth.h"

struct LyrantSectionText {
  LyrantModule module;
  std::string text;  // "name value" lines padded as module state, ended by the "}" line
};

// The blocks of a section command, in the order they are applied; empty for any other number.
std::vector<LyrantSectionText> lyrant_section_texts(int command_id);

// The "name value" pairs (one string, separated by blanks) as module state lines.
std::string lyrant_state_lines(const char* pairs);
