#pragma once
// The objects the state reader builds from a vek-state document: documents with the library
// paths and texts they name, the performance of a version-2 state and the program bank. Texts
// are held in the local code page (converted from UTF-8 once, by the reader); library paths stay
// in UTF-8, the form the library looks names up in.

#include <bitset>
#include <memory>
#include <string>
#include <vector>

#include "vek/vek_midi_program.h"

class VekXmlState {
 public:
  virtual ~VekXmlState() = default;
};

// A path of library tree names from below the root down to a node.
class XmlPath : public VekXmlState {
 public:
  std::vector<std::string> names;  // completed names (UTF-8)
  std::string current;             // the name being read
};

class XmlDocument : public VekXmlState {
 public:
  int version = 1;
  bool player = true;  // "builder" is the only other state
  std::unique_ptr<XmlPath> patch;
  std::unique_ptr<XmlPath> preset;
  std::unique_ptr<XmlPath> midilink;
  std::string patch_source;
  std::string preset_source;
  std::string midilink_source;
  std::string locked_data;
  std::string preset_name;
  std::string midilink_name;
  // Changes a host had made that the synth's state text did not hold yet: one "module
  // parameter position" line each.
  std::string host_changes;
  // Whether the document carried the element at all (an empty text is still a text).
  bool has_midilink_source = false;
  bool has_locked_data = false;
};

class XmlPerformanceState : public VekXmlState {
 public:
  std::unique_ptr<XmlPath> path;
  int polyphony = 4;
  bool player = true;
  std::string name;
  std::string preset_name;
  std::string preset_data;
  std::string midilink_data;
};

class XmlVekMidiBank : public VekXmlState {
 public:
  static constexpr int kProgramCount = 128;

  XmlVekMidiBank() : programs(kProgramCount) {}

  std::vector<VekMidiProgram> programs;
  std::bitset<kProgramCount> present;  // programs the text held
  int current_program = 1;             // as read; the bank checks its range
};
