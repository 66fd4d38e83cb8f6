/*
 * Tests UTF-8 conversion at two levels: functions that encode or decode one character and move the
 * caller's pointer, and the shared converter that handles whole strings and folds case. Malformed
 * bytes become '?' instead of stopping the conversion, and input that breaks off in the middle of
 * a character just ends it. No input may put a zero into the result. Expected bytes are those of
 * code page 1252.
 */
#include "kiv/services/kiv_utf8_converter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string AnsiToUtf8(const std::string& ansi) {
  std::string out = "stale";
  KivUTF8Converter::Instance().AnsiToUtf8(ansi, out);
  return out;
}

std::string Utf8ToAnsi(const std::string& utf8) {
  std::string out = "stale";
  KivUTF8Converter::Instance().Utf8ToAnsi(utf8, out);
  return out;
}

std::string Encode(char16_t unit) {
  char buffer[4] = {};
  char* out = buffer;
  // The encoder advances the pointer it is given and also returns the count, and the two must
  // agree. A 16-bit unit needs at most three bytes, so the buffer has room.
  const int count = kiv_utf8_encode_char(unit, out);
  EXPECT_EQ(out - buffer, count);
  return std::string(buffer, count);
}

TEST(KivUtf8EncodeChar, WritesOneToThreeBytes) {
  EXPECT_EQ(Encode(u'A'), "A");
  EXPECT_EQ(Encode(0x7F), "\x7F");
  EXPECT_EQ(Encode(0xE9), "\xC3\xA9");
  // 0x7FF is the last value that fits two bytes, as 0x7F is the last for one.
  EXPECT_EQ(Encode(0x7FF), "\xDF\xBF");
  EXPECT_EQ(Encode(0x20AC), "\xE2\x82\xAC");
  EXPECT_EQ(Encode(0xD800), "\xED\xA0\x80");  // a lone surrogate, by itself
}

TEST(KivUtf8DecodeChar, DecodesValidSequencesAndRefusesTheRest) {
  struct Case {
    std::string bytes;
    int result;
    char16_t unit;
    int consumed;
  };
  // An invalid sequence uses up just its first byte, so decoding can go on at the next one. A
  // truncated one uses up nothing and leaves the unit at 0. U+10000 is refused because its low 16
  // bits are 0, which would end a string early.
  const Case cases[] = {
      {"A", 1, u'A', 1},
      {"\xC3\xA9", 2, 0xE9, 2},
      {"\xE2\x82\xAC", 3, 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 4, 0xF600, 4},  // U+1F600 keeps its low 16 bits
      {"\x80", kKivUtf8Invalid, u'?', 1},  // continuation byte as lead
      {"\xF8\x80\x80\x80\x80", kKivUtf8Invalid, u'?', 1},
      {"\xC0\x80", kKivUtf8Invalid, u'?', 1},  // overlong zero
      {"\xC1\xBF", kKivUtf8Invalid, u'?', 1},  // overlong '?'
      {"\xE0\x80\x80", kKivUtf8Invalid, u'?', 1},
      {"\xF0\x80\x80\x80", kKivUtf8Invalid, u'?', 1},
      {"\xF0\x90\x80\x80", kKivUtf8Invalid, u'?', 1},  // U+10000 would give a zero unit
      {"\xC1\x40", kKivUtf8Invalid, u'?', 1},           // bad continuation byte
      {"\xE2\x82", kKivUtf8Truncated, 0, 0},
      {"\xC3", kKivUtf8Truncated, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const char* in = c.bytes.data();
    char16_t unit = 0;
    EXPECT_EQ(kiv_utf8_decode_char(in, c.bytes.data() + c.bytes.size(), unit), c.result);
    EXPECT_EQ(unit, c.unit);
    EXPECT_EQ(in - c.bytes.data(), c.consumed);
  }
}

TEST(KivUTF8Converter, ConvertsWesternTextBothWays) {
  EXPECT_EQ(AnsiToUtf8("\xE9"), "\xC3\xA9");
  EXPECT_EQ(Utf8ToAnsi("\xC3\xA9"), "\xE9");
  // Byte 0x80 is U+20AC in this code page, not U+0080, so copying the byte value would be wrong.
  EXPECT_EQ(AnsiToUtf8("\x80"), "\xE2\x82\xAC");  // the euro sign of code page 1252
  EXPECT_EQ(Utf8ToAnsi("\xE2\x82\xAC"), "\x80");
  const std::string ansi = "Caf\xE9 na\xEFve \x80 5";
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(ansi)), ansi);
}

TEST(KivUTF8Converter, EmptyAndUnconvertibleInput) {
  EXPECT_EQ(AnsiToUtf8(""), "");
  EXPECT_EQ(Utf8ToAnsi(""), "");
  EXPECT_EQ(Utf8ToAnsi("\x80"), "?");
  EXPECT_EQ(Utf8ToAnsi("\xE4\xB8\xAD"), "?");  // U+4E2D has no place in the code page
  EXPECT_EQ(Utf8ToAnsi("ab\xE2\x82"), "ab");   // cut short: ends without reading past
  // A zero ends the input even though the string goes on; the explicit length is what keeps "cd"
  // in it.
  EXPECT_EQ(Utf8ToAnsi(std::string("ab\0cd", 5)), "ab");
}

TEST(KivUTF8Converter, NeverYieldsAnEmbeddedZero) {
  // The literals are split before "b" because a hex escape would otherwise take it in as another
  // digit.
  for (const std::string& input :
       {std::string("a\xC0\x80" "b"), std::string("a\xC1\x40" "b"), std::string("a\xF0\x90\x80\x80" "b")}) {
    const std::string ansi = Utf8ToAnsi(input);
    EXPECT_EQ(ansi.find('\0'), std::string::npos) << testing::PrintToString(input);
    EXPECT_EQ(ansi.front(), 'a');
    // Finding 'b' at the end also rules out a result that was cut at a zero.
    EXPECT_EQ(ansi.back(), 'b');
  }
}

TEST(KivUTF8Converter, AnsiToLowerUtf8FoldsTheListedCapitalsOnly) {
  std::string out;
  KivUTF8Converter::Instance().AnsiToLowerUtf8("\xC9T\xC9", out);
  EXPECT_EQ(out, AnsiToUtf8("\xE9t\xE9"));
  KivUTF8Converter::Instance().AnsiToLowerUtf8("\xC5" "B", out);
  EXPECT_EQ(out, AnsiToUtf8("\xC5" "b"));
  // Of these five capitals only the last three are folded; \xC6 and \xD8 stay as they are, like
  // \xC5 above.
  KivUTF8Converter::Instance().AnsiToLowerUtf8("\xC6\xD8\xD1\xC7\xDC", out);
  EXPECT_EQ(out, AnsiToUtf8("\xC6\xD8\xF1\xE7\xFC"));
}

// Names stored by the code page's folding and names folded from UTF-8 must meet in one key;
// characters the code page lacks keep their own form.
TEST(KivUTF8Converter, FoldUtf8GivesTheCodePageKeyAndKeepsEveryOtherCharacter) {
  const KivUTF8Converter& converter = KivUTF8Converter::Instance();
  for (const std::string ansi :
       {"\xC9T\xC9 Caf\xC9", "\xC5" "B\xC6\xD8\xD1\xC7\xDC", "Z\x8A\x9F\xFF"}) {
    std::string key;
    converter.AnsiToLowerUtf8(ansi, key);
    std::string folded;
    // Folding after the conversion has to give the same bytes as folding in the code page before
    // it.
    converter.FoldUtf8(AnsiToUtf8(ansi), folded);
    EXPECT_EQ(folded, key) << ansi;
  }
  std::string folded;
  // The four-byte character must come through whole, not cut to 16 bits. The stray \xC3 bytes
  // stay, and the 'A' after the first one is still folded.
  converter.FoldUtf8("\xCE\xA9mega \xE6\x97\xA5 \xF0\x9F\x8E\xBB VIOLIN \xC3" "A\xC3", folded);
  EXPECT_EQ(folded, "\xCE\xA9mega \xE6\x97\xA5 \xF0\x9F\x8E\xBB violin \xC3" "a\xC3");
}

}  // namespace
