#include "vek/vek_legacy_bank.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Record(const std::string& tag, const std::string& payload) {
  return tag + " " + std::to_string(payload.size()) + " " + payload + "\n";
}

std::string Program(const std::string& name, const std::string& state) {
  return std::to_string(name.size()) + " " + name + "\n" + std::to_string(state.size()) + " " +
         state;
}

std::string Bank(int count, const std::string& records) {
  return "VEK1283027566 1 " + std::to_string(count) + "\n" + records + "end 0 ";
}

bool Read(VekLegacyBank& bank, const std::string& text) {
  return bank.Read(text.data(), text.size());
}

TEST(VekLegacyBank, ReadsTheWorkedExample) {
  const std::string state =
      "<vek-state><document><preset>Presets<separator/>Lead<separator/></preset>"
      "<preset_name>Lead</preset_name><preset_source>main_synth pm version 1\n{\n}\n"
      "</preset_source></document></vek-state>";
  const std::string payload = Program("Lead", state);
  ASSERT_EQ(payload.size(), 197u);
  VekLegacyBank bank;
  ASSERT_TRUE(Read(bank, Bank(1, Record("prog", payload))));
  EXPECT_EQ(bank.GetPrograms()[0].name, "Lead");
  EXPECT_EQ(bank.GetPrograms()[0].state, state);
  EXPECT_EQ(bank.GetPrograms()[1].name, "Untitled 2");
  EXPECT_EQ(bank.GetPrograms()[127].name, "Untitled 128");
  EXPECT_TRUE(bank.GetPrograms()[1].state.empty());
}

TEST(VekLegacyBank, SkipsOtherTagsAndProgramsBeyond128) {
  std::string records = Record("note", "any bytes { } end prog");
  for (int i = 0; i < 130; ++i) records += Record("prog", Program("P" + std::to_string(i), ""));
  VekLegacyBank bank;
  ASSERT_TRUE(Read(bank, Bank(130, records)));
  EXPECT_EQ(bank.GetPrograms().size(), 128u);
  EXPECT_EQ(bank.GetPrograms()[127].name, "P127");
}

TEST(VekLegacyBank, RefusesAFaultAnywhereAndKeepsItsPrograms) {
  const std::string prog = Record("prog", Program("Lead", "<vek-state/>"));
  const struct {
    std::string text;
    const char* why;
  } cases[] = {
      {Bank(3, prog + prog), "count 3 with 2 programs"},
      {Bank(1, prog + prog), "count 1 with 2 programs"},
      {Bank(-1, ""), "a negative count"},
      {"VEK1283027566 2 0\nend 0 ", "version 2"},
      {"VEK1283027567 1 0\nend 0 ", "another instrument's id"},
      {"VEK 1283027566 1 0\nend 0 ", "the id apart from VEK"},
      {"VEK1283027566 1 1\n" + prog, "no end"},
      {Bank(1, "prog 9999 short\n"), "a length beyond the text"},
      {Bank(1, "prog -4 abcd\n"), "a negative length"},
      {Bank(1, "prog 4  abcd\n"), "two blanks after the length"},
      {Bank(1, "prog x abcd\n"), "a length that is no number"},
      {Bank(1, Record("prog", "4 Lead")), "a program without its state"},
      {Bank(1, Record("prog", "9 Lead 0 ")), "a name longer than the record"},
  };
  for (const auto& c : cases) {
    VekLegacyBank bank;
    ASSERT_TRUE(Read(bank, Bank(1, Record("prog", Program("Kept", "")))));
    EXPECT_FALSE(Read(bank, c.text)) << c.why;
    EXPECT_EQ(bank.GetPrograms()[0].name, "Kept") << c.why;
  }
}

TEST(VekLegacyBank, ProgramRecordsAllowWhiteSpaceBeforeTheSecondLength) {
  VekLegacyProgram program;
  ASSERT_TRUE(vek_read_legacy_program("4 Lead \n\t 3 abc", 16, program));
  EXPECT_EQ(program.name, "Lead");
  EXPECT_EQ(program.state, "abc");
  ASSERT_TRUE(vek_read_legacy_program("0 0 ", 4, program));
  EXPECT_EQ(program.name, "");
  EXPECT_EQ(program.state, "");
  EXPECT_FALSE(vek_read_legacy_program("0 0", 3, program));
}

}  // namespace
