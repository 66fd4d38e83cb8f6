#pragma once
// The values the panel shows for a new instrument: the instrument is built as the application
// builds it and reports every parameter, as it does to an editor that opens.

#include <map>
#include <string>
#include <utility>

struct PanelDefaults {
  // By (module id, parameter id): the integer reports.
  std::map<std::pair<int, int>, int> values;
  std::map<std::pair<int, int>, std::string> texts;
  // The synth's id of each fixed module, by its index in LyrantModule.
  int module_ids[64] = {};
};

// Throws when the instrument cannot be built.
PanelDefaults read_panel_defaults();
