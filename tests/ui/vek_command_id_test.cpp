// The command numbers: the fixed ones are distinct and in order, and the two ranges (program list,
// section menus) are commands too.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "ui/commands/vek_command_id.h"

namespace {

TEST(VekCommandId, FixedCommandsAreDistinctAndKnown) {
  EXPECT_TRUE(std::is_sorted(std::begin(kVekFixedCommands), std::end(kVekFixedCommands)));
  EXPECT_EQ(std::adjacent_find(std::begin(kVekFixedCommands), std::end(kVekFixedCommands)),
            std::end(kVekFixedCommands));
  for (VekCommandId id : kVekFixedCommands) EXPECT_TRUE(vek_is_command_id(id)) << id;
  EXPECT_EQ(kVekFixedCommands[0], ID_FILE_OPEN_PRESET);
  EXPECT_EQ(kVekFixedCommands[kVekFixedCommandCount - 1], ID_PROGRAMS_SAVE_ALL);
}

TEST(VekCommandId, RangesAndTheirEdges) {
  const struct {
    int id;
    bool command;
  } cases[] = {{32600, false}, {32601, true}, {32728, true}, {32729, false},
               {32999, false}, {33000, true}, {33280, true}, {33281, false},
               {50000, false}, {50005, true}, {50006, false}, {50480, true}, {0, false}};
  for (const auto& c : cases) EXPECT_EQ(vek_is_command_id(c.id), c.command) << c.id;
}

}  // namespace
