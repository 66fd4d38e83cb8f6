/*
 * Pins the static table that describes the instrument's automation parameters to a host. Two
 * helpers turn its raw form into vectors: one splits a name at its newlines, the other walks a
 * null-terminated array of value names. The first two tests check chosen entries by index, so a
 * moved entry shows up, and the last one loops over the whole table for rules that each entry must
 * keep.
 */
#include "vek/lyrant_automation_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Splits a name into its forms, longest first in the entries tested here: "Output
// Volume\nVolume\nVol" gives three strings. A text without a newline gives one.
std::vector<std::string> Forms(const char* name) {
  std::vector<std::string> forms;
  std::string text = name;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    forms.push_back(text.substr(start, end - start));
  }
  // What follows the last newline has no newline of its own to end it, so the loop leaves it for
  // this line.
  forms.push_back(text.substr(start));
  return forms;
}

std::vector<std::string> Values(const char* const* values) {
  std::vector<std::string> names;
  // A null array gives an empty vector, just like an array that starts with its null end mark.
  for (; values && *values; ++values) names.push_back(*values);
  return names;
}

TEST(LyrantAutomationTable, EntriesInHostOrder) {
  const LyrantAutomationEntry& first = kLyrantAutomationTable[0];
  EXPECT_STREQ(first.module, "Clock");
  EXPECT_EQ(first.parameter_id, 2);
  EXPECT_EQ(first.kind, LyrantAutomationEntry::kContinuous);
  EXPECT_EQ(first.minimum, 0);
  EXPECT_EQ(first.maximum, 127);
  EXPECT_EQ(first.default_value, 119);
  EXPECT_EQ(Forms(first.name),
            (std::vector<std::string>{"Clock Tempo Coarse", "Clk Coar", "ClCr", "CCr"}));
  EXPECT_EQ(kLyrantAutomationTable[1].maximum, 9);
  EXPECT_EQ(Forms(kLyrantAutomationTable[175].name)[0], "Distortion Level");
  EXPECT_EQ(Forms(kLyrantAutomationTable[19].name),
            (std::vector<std::string>{"Output Volume", "Volume", "Vol"}));
  EXPECT_EQ(kLyrantAutomationTable[110].default_value, 127);
  EXPECT_EQ(kLyrantAutomationTable[43].maximum, 15);
  EXPECT_EQ(kLyrantAutomationTable[43].default_value, 15);
}

TEST(LyrantAutomationTable, ListsSwitchesAndReservedEntries) {
  EXPECT_EQ(Values(kLyrantAutomationTable[22].values),
            (std::vector<std::string>{"-3", "-2", "-1", "0", "1", "2", "3"}));
  // A list's value is an index into its names: seven names give 0 to 6, and index 3 stands for
  // "0".
  EXPECT_EQ(kLyrantAutomationTable[22].maximum, 6);
  EXPECT_EQ(Values(kLyrantAutomationTable[79].values),
            (std::vector<std::string>{"Bow", "Hammer 1", "Hammer 2", "Plectrum"}));
  const std::vector<std::string> sync = Values(kLyrantAutomationTable[6].values);
  ASSERT_EQ(sync.size(), 25u);
  EXPECT_EQ(sync.front(), "Off");
  EXPECT_EQ(sync[13], "1d (Dotted Quarter Note)");
  EXPECT_EQ(sync.back(), "1/8t");
  for (size_t index : {6, 11, 60, 128}) {
    // Compares the pointers, not the texts: these entries have to share one array.
    EXPECT_EQ(kLyrantAutomationTable[index].values, kLyrantAutomationTable[6].values) << index;
  }
  EXPECT_EQ(Values(kLyrantAutomationTable[166].values).front(), "Timy");

  const LyrantAutomationEntry& effects = kLyrantAutomationTable[3];
  // The entry addresses the module as a whole and not one of its parameters, hence the special id.
  EXPECT_EQ(effects.parameter_id, LyrantAutomationEntry::kWholeModule);
  EXPECT_EQ(effects.kind, LyrantAutomationEntry::kSwitch);
  EXPECT_EQ(effects.default_value, 1);
  EXPECT_EQ(kLyrantAutomationTable[41].default_value, 0);  // "S off"

  // The reserved entries are scattered through the table, but their ids run on without a gap from
  // 272 to 276.
  const std::vector<std::pair<size_t, int>> reserved = {
      {5, 272}, {10, 273}, {15, 274}, {165, 275}, {172, 276}};
  for (const auto& [index, id] : reserved) {
    EXPECT_STREQ(kLyrantAutomationTable[index].name, "Reserved\nN/A") << index;
    EXPECT_EQ(kLyrantAutomationTable[index].parameter_id, id) << index;
  }
}

TEST(LyrantAutomationTable, EveryEntryIsWellFormed) {
  std::set<std::pair<std::string, int>> keys;
  for (size_t i = 0; i < kLyrantAutomationCount; ++i) {
    const LyrantAutomationEntry& entry = kLyrantAutomationTable[i];
    // An insert reports false when the pair is already there. The same parameter id may occur in
    // different modules, but not twice in one.
    EXPECT_TRUE(keys.insert({entry.module, entry.parameter_id}).second) << "duplicate " << i;
    const std::vector<std::string> forms = Forms(entry.name);
    // A long form and at least one shorter form for narrow displays.
    EXPECT_GE(forms.size(), 2u) << i;
    EXPECT_LE(entry.minimum, entry.default_value) << i;
    EXPECT_LE(entry.default_value, entry.maximum) << i;
    switch (entry.kind) {
      case LyrantAutomationEntry::kList:
        // Values run from 0 to the maximum, so a maximum of 6 needs seven names; one fewer would
        // leave the top value unnamed.
        EXPECT_EQ(static_cast<int>(Values(entry.values).size()), entry.maximum + 1) << i;
        break;
      case LyrantAutomationEntry::kSwitch:
        EXPECT_EQ(entry.maximum, 1) << i;
        EXPECT_EQ(entry.values, nullptr) << i;
        break;
      case LyrantAutomationEntry::kContinuous:
        EXPECT_EQ(entry.values, nullptr) << i;
        break;
    }
  }
}

}  // namespace
