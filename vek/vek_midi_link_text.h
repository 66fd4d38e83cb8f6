#pragma once
// The text form of a document's MIDI links, as the library stores a MIDI link map and as the
// state document carries links that are not in the library:
//
//   { pm
//     String_And_Excitators 44 1 64 0 1
//   }
//
// "{ <name>" opens the next component of a module path from the synth's root, "}" closes it, and
// a link line names the linked module (the last path component), the parameter id, the MIDI
// channel (1..16, 17 for omni), the controller (0..129, 128 pressure, 129 pitch bend) and the
// minimum and maximum (fractions of the control range). Blocks indent by two blanks.
//
// The text comes from library rows, exchange files and host chunks: every number is checked
// here, before anything reaches the engine, and numbers are read and written in the "C" rules
// whatever the process's locale.

#include <string>
#include <vector>

#include "modular/midi_links.h"

struct VekMidiLinkEntry {
  std::vector<std::string> path;  // instance names from the root down, the linked module last
  int parameter_id = 0;
  int channel = 0;
  int controller = 0;
  float minimum = 0.0f;
  float maximum = 0.0f;
};

// Reads the text's links in order into `links` (emptied first). False at the first fault: a "{"
// without a name, a "}" with no block open, a link line with a missing or malformed field, a
// parameter id outside 0..65535, a channel outside 1..17, a controller outside 0..129 or a range
// value that is not finite. The links read before the fault stay in the list. A text of white
// space only reads as no links.
bool vek_read_midi_link_text(const std::string& text, std::vector<VekMidiLinkEntry>& links);

// The text of the links in the order given (the synth lists them by channel, then controller):
// consecutive links share the blocks of their common path.
std::string vek_write_midi_link_text(const std::vector<t_midi_link_export>& links);
