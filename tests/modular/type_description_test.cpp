/*
 * Feeds short description texts to type_description_scan and checks the result code and the parse
 * it fills. A WIDTH line sets the width, widget lines append entries with a code, a name, five
 * numbers and a list of items, and a few other keywords set fields of the parse itself. The tests
 * go from one knob through failing texts, number limits and item rules to sequencer kinds, and end
 * with the keyword lookup that needs no scan.
 */
#include "modular/type_description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Scan {
  int result;
  t_type_description_parse parse;
};

// Returns the result together with the parse, so a test can check the code first and then read the
// entries from the same object.
Scan ScanText(const char* text) {
  Scan scan;
  scan.result = type_description_scan(&scan.parse, text);
  return scan;
}

TEST(TypeDescription, WidthAndOneKnob) {
  // The same text with and without its final newline: the end of the text must complete a line
  // just as a newline does, so both give one entry.
  for (const char* text : {"WIDTH 200\nKNOB cutoff 10, 20, 30, 40, 1\n",
                           "WIDTH 200\nKNOB cutoff 10, 20, 30, 40, 1"}) {
    Scan scan = ScanText(text);
    ASSERT_EQ(scan.result, type_description_ok) << text;
    EXPECT_EQ(scan.parse.width, 200);
    ASSERT_EQ(scan.parse.entries.size(), 1u);
    const t_type_description_entry& knob = scan.parse.entries[0];
    EXPECT_EQ(knob.widget_code, 123);
    EXPECT_EQ(knob.name, "cutoff");
    EXPECT_EQ(std::vector<int>(knob.numbers, knob.numbers + 5),
              (std::vector<int>{10, 20, 30, 40, 1}));
    EXPECT_TRUE(knob.items.empty());
  }
}

TEST(TypeDescription, Results) {
  struct Case {
    const char* text;
    int result;
  };
  // Two groups need care when the scanner changes. A text that reads well but lacks a positive
  // width or a complete entry counts as empty, not as an error. A newline right after WIDTH is a
  // bad character, while "WIDTH \n 200" passes, because the blank has already ended the keyword.
  const Case cases[] = {
      {nullptr, type_description_empty},
      {"", type_description_empty},
      {"WIDTH 200\n", type_description_empty},  // no entry
      {"LED 1, 2, 3, 4, 5\n", type_description_empty},  // no width
      {"WIDTH -3\nLED 1, 2, 3, 4, 5\n", type_description_empty},
      {"WIDTH 200\nKNOB cutoff 10, 20, 30", type_description_empty},  // partial line dropped
      {"WIDTH\n200\nLED 1,2,3,4,5\n", type_description_bad_character},  // keyword needs a blank
      {"WIDTH 200 #x\nLED 1,2,3,4,5\n", type_description_bad_character},
      {"WIDTH 200\nLED 1,2,3,4,5, 1.5\n", type_description_bad_character},
      {"WIDTH 200\nLED 1,2,3,4,5 x\n", type_description_bad_character},
      {"WIDTH 200\nBLINKER 1,2,3,4,5\n", type_description_bad_character},
      {"WIDTH 200\n/ LED 1,2,3,4,5\n", type_description_bad_character},
      {"WIDTH 200\nLABEL \"open\n\"\n", type_description_bad_character},
      {"  # comment\n% comment\n  // comment\n\n\tWIDTH 200\nLED 1,2,3,4,5\n",
       type_description_ok},
      // A line still waiting for a token goes on on the next line.
      {"WIDTH \n 200\nKNOB\tx\n1,\n2 ,3\n,4,\n5\n", type_description_ok},
      {"WIDTH 200\r\nLED ;; ; 1,2,3,4,5\r\n", type_description_ok},
      {"WIDTH 99999999999999999999\nLED 1,2,3,4,5\n", type_description_ok},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh parse, so a width or an entry from one text can't make the next one
    // pass.
    t_type_description_parse parse;
    EXPECT_EQ(type_description_scan(&parse, c.text), c.result) << (c.text ? c.text : "null");
  }
}

TEST(TypeDescription, NumbersSaturateAndTakeSigns) {
  Scan scan = ScanText("WIDTH 99999999999999999999\nLED +1, -2, -99999999999, 4, 5\n");
  ASSERT_EQ(scan.result, type_description_ok);
  // Twenty nines stop at the largest 32-bit int instead of wrapping round.
  EXPECT_EQ(scan.parse.width, 2147483647);
  const int* numbers = scan.parse.entries[0].numbers;
  EXPECT_EQ(numbers[0], 1);
  EXPECT_EQ(numbers[1], -2);
  // The lowest int is written as a subtraction because 2147483648 alone doesn't fit an int, so it
  // can't be negated as one.
  EXPECT_EQ(numbers[2], -2147483647 - 1);
}

TEST(TypeDescription, ItemsAndLabels) {
  Scan scan = ScanText(
      "WIDTH 10\n"
      "SELECTOR sel-1 1, 2, 3, 4, 5, word, \"quoted text\", , +12, -7, !, \"\"\n"
      "LABEL \"Cut off\", a\n"
      "STYLED_LABEL bold Title\n"
      "DYNAMIC_LABEL value, 9, b\n"
      "DYNAMIC_STYLED_LABEL small \"x y\", -4\n"
      "ACCEPT_FILE_DROP 3\n");
  ASSERT_EQ(scan.result, type_description_ok);
  // Seven lines give only five entries: WIDTH and ACCEPT_FILE_DROP set fields of the parse.
  ASSERT_EQ(scan.parse.entries.size(), 5u);
  const auto& selector = scan.parse.entries[0];
  EXPECT_EQ(selector.widget_code, 126);
  EXPECT_EQ(selector.name, "sel-1");
  // The values 1 to 5 fill the numbers, and what follows them becomes items. Numbers in item
  // position are stored as text, +12 without its sign and -7 with it.
  EXPECT_EQ(selector.items,
            (std::vector<std::string>{"word", "quoted text", "", "12", "-7", "!", ""}));
  const auto& label = scan.parse.entries[1];
  EXPECT_EQ(label.widget_code, 116);
  EXPECT_EQ(label.items, (std::vector<std::string>{"Cut off", "a"}));
  // This LABEL line has no number of its own, so the fifth place reads -1 rather than the 5 of the
  // SELECTOR line.
  EXPECT_EQ(label.numbers[4], -1);
  EXPECT_EQ(label.numbers[0], 0);
  EXPECT_EQ(label.numbers[2], 3);  // numbers 3 and 4 carry over from the line before
  EXPECT_EQ(label.numbers[3], 4);
  EXPECT_EQ(scan.parse.entries[2].items, (std::vector<std::string>{"bold", "Title"}));
  EXPECT_EQ(scan.parse.entries[3].items, (std::vector<std::string>{"value", "b"}));
  // The 9 between two items goes to the fifth number and not into the item list, which holds just
  // "value" and "b".
  EXPECT_EQ(scan.parse.entries[3].numbers[4], 9);
  EXPECT_EQ(scan.parse.entries[4].widget_code, 122);
  EXPECT_EQ(scan.parse.entries[4].items, (std::vector<std::string>{"small", "x y"}));
  EXPECT_EQ(scan.parse.entries[4].numbers[4], -4);
  EXPECT_EQ(scan.parse.accepts_file_drop, 1);
  EXPECT_EQ(scan.parse.file_drop_value, 3);
}

TEST(TypeDescription, SequencerKinds) {
  struct Case {
    const char* line;
    int kind;
    bool with_songs;
  };
  // An unknown kind is no scan error: it leaves kind 0 and no songs. The name must match to the
  // end of the line, so one trailing blank turns kind 1 into 0.
  const Case cases[] = {
      {"IS_A_SEQUENCER_OF_TYPE dual_gate_with_songs\n", 1, true},
      {"IS_A_SEQUENCER_OF_TYPE dual_gate_with_songs \n", 0, false},
      {"IS_A_SEQUENCER_OF_TYPE single_gate\n", 2, false},
      {"IS_A_SEQUENCER_OF_TYPE control_voltage_with_songs\n", 3, true},
      {"IS_A_SEQUENCER_OF_TYPE full_blown_single_gate_control_voltage_with_songs\n", 4, true},
      {"IS_A_SEQUENCER_OF_TYPE drum\n", 0, false},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("WIDTH 1\nLED 1,2,3,4,5\n") + c.line;
    Scan scan = ScanText(text.c_str());
    ASSERT_EQ(scan.result, type_description_ok) << c.line;
    EXPECT_EQ(scan.parse.sequencer_kind, c.kind) << c.line;
    EXPECT_EQ(scan.parse.with_songs, c.with_songs) << c.line;
  }
}

TEST(TypeDescription, KeywordCodes) {
  // The lookup is case-sensitive, so "knob" gives 0. WIDTH also gives 0: the scanner accepts it,
  // but it names no widget.
  const std::pair<const char*, int> cases[] = {
      {"KEYBOARD", 1},       {"SEQ_SONG_EDIT_SCROLL", 97}, {"PINK_AREA", 106},
      {"SELECTOR", 126},     {"VU_METER_PEAK_2004", 86},   {"GUITAR_CHORD_END", 115},
      {"MEDIUM_BLUE_KNOB_2004", 4}, {"knob", 0},            {"WIDTH", 0}};
  for (const auto& [keyword, code] : cases) {
    EXPECT_EQ(type_description_widget_code(keyword), code) << keyword;
  }
}

}  // namespace
