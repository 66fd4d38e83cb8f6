#pragma once
// The instrument's host-automatable parameters, in the order that fixes their host indices:
// hosts store automation and project values by index, so the table is part of the plug-in's
// outside interface and entries are never reordered.

#include <cstddef>

struct LyrantAutomationEntry {
  enum Kind { kContinuous = 1, kList = 2, kSwitch = 3 };
  // The parameter id that addresses a module as a whole (its on/off state).
  static constexpr int kWholeModule = 65535;

  const char* module;  // instance name of the module in the instrument's graph
  int parameter_id;
  Kind kind;
  int minimum;  // continuous: the range; a switch 0..1; a list 0..values - 1
  int maximum;
  int default_value;  // a position; for a list the index of its default value
  // The name forms, longest first, joined by line feeds: the full name, at most 8, 4 and 3
  // characters (hosts are given the longest that fits).
  const char* name;
  // A list's value names in order, ended by null; null for the other kinds.
  const char* const* values;
};

constexpr size_t kLyrantAutomationCount = 176;
extern const LyrantAutomationEntry kLyrantAutomationTable[kLyrantAutomationCount];
