#pragma once
// The factory presets of the shipped library (the build's Database/OriginalDatabase.qdb), read
// through the library's own classes: the render tool plays them by name.

#include <string>
#include <vector>

struct FactoryPreset {
  std::string name;  // its node's name in the library tree
  std::string text;  // the state text of the whole instrument
};

struct FactoryPresets {
  std::vector<FactoryPreset> presets;  // in the library's order
  std::string default_name;            // the instrument's default preset
  const FactoryPreset* Find(const std::string& name) const;
  // "Default", "Hammer 1", ... joined by ", ".
  std::string Names() const;
};

// Reads the presets of the library's instrument (patch 1). False with one line.
bool read_factory_presets(const std::string& library_path, FactoryPresets* out,
                          std::string* error);
