/*
 * Checks small text helpers (XML escaping, percent encoding, Base64, splitting, name comparison,
 * C-heap copies, integer reading) and the attribute map filled from a parser's flat list of names
 * and values. Many helpers deliver through an output argument, and several tests put stale content
 * there first, so a helper that appends or returns early on empty input is caught. The single-byte
 * accents in the literals take code page 1252 as the ANSI code page.
 */
#include "kiv/services/kiv_text_encoding.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "kiv/services/kiv_attribute_map.h"

namespace {

std::string Escape(const std::string& text) {
  std::string out = "stale";
  kiv_xml_escape(text, out);
  return out;
}

TEST(KivXmlEscape, ReplacesTheFiveEntitiesOnce) {
  EXPECT_EQ(Escape("a&b<c>d'e\"f"), "a&amp;b&lt;c&gt;d&apos;e&quot;f");
  // Existing entities are not recognised: the ampersand is escaped again, so escaping twice
  // changes the text.
  EXPECT_EQ(Escape("&amp;"), "&amp;amp;");
  EXPECT_EQ(Escape(""), "");
  EXPECT_EQ(Escape("caf\xE9"), "caf\xE9");
}

TEST(KivPercentEncode, EncodesControlsBlanksHighBytesAndPercent) {
  std::string out;
  // The flag tells whether the bytes are already UTF-8. With false they are converted from the
  // code page first, so the one byte E9 becomes C3 A9 and then two escapes.
  kiv_percent_encode("a b%c~!", true, out);
  EXPECT_EQ(out, "a%20b%25c~!");
  kiv_percent_encode("\xE9", false, out);  // code page 1252 e-acute, to UTF-8 first
  EXPECT_EQ(out, "%C3%A9");
  kiv_percent_encode("\xC3\xA9\t", true, out);
  EXPECT_EQ(out, "%C3%A9%09");
  kiv_percent_encode("\x80", false, out);  // the euro sign: three UTF-8 bytes
  EXPECT_EQ(out, "%E2%82%AC");
}

TEST(KivBase64, EncodesWithPadding) {
  // The last case needs the explicit length, or the string would end before its zero byte. FF FE
  // 00 splits into the six-bit values 63, 63, 56 and 0, which give "//4A".
  const std::pair<std::string, std::string> cases[] = {
      {"Man", "TWFu"}, {"Ma", "TWE="}, {"M", "TQ=="}, {"", ""}, {"foobar", "Zm9vYmFy"},
      {std::string("\xFF\xFE\x00", 3), "//4A"}};
  for (const auto& [plain, encoded] : cases) {
    std::string out = "stale";
    kiv_base64_encode(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), out);
    EXPECT_EQ(out, encoded);
    std::vector<uint8_t> decoded;
    ASSERT_TRUE(kiv_base64_decode(encoded, decoded)) << encoded;
    EXPECT_EQ(std::string(decoded.begin(), decoded.end()), plain);
  }
}

TEST(KivBase64, RoundTripsEveryByteValue) {
  std::vector<uint8_t> bytes;
  // Since 7 is odd, i * 7 runs through all 256 byte values in each block of 256, and i / 256
  // shifts the next block. 1000 bytes are 333 groups and one byte over, so the padded end is
  // covered too.
  for (int i = 0; i < 1000; ++i) bytes.push_back(uint8_t(i * 7 + i / 256));
  std::string text;
  kiv_base64_encode(bytes.data(), bytes.size(), text);
  std::vector<uint8_t> decoded;
  ASSERT_TRUE(kiv_base64_decode(text, decoded));
  EXPECT_EQ(decoded, bytes);
}

TEST(KivBase64, DecodingRefusesBadInput) {
  std::vector<uint8_t> out;
  EXPECT_FALSE(kiv_base64_decode("abc", out));
  EXPECT_FALSE(kiv_base64_decode("TW!u", out));
  EXPECT_FALSE(kiv_base64_decode("TWFu TWFu", out));
  // Eight characters, so the length is acceptable and only the line break can cause the refusal.
  EXPECT_FALSE(kiv_base64_decode("TWFuTW\nu", out));
}

TEST(KivBase64, AnEqualsSignInsideEndsTheDecoding) {
  // "TQ==" ends the decoding in its group; the rest stays 0 and the length counts the whole
  // text (two groups, nothing taken off since the text does not end in '=').
  std::vector<uint8_t> out;
  ASSERT_TRUE(kiv_base64_decode("TQ==TWFu", out));
  EXPECT_EQ(out, (std::vector<uint8_t>{'M', 0, 0, 0, 0, 0}));
  // Two groups make 6 bytes, less 2 for the closing "==", so 4. Only 'M' and 'a' are decoded
  // before the first '=' stops the work.
  ASSERT_TRUE(kiv_base64_decode("TWE=TQ==", out));
  EXPECT_EQ(out, (std::vector<uint8_t>{'M', 'a', 0, 0}));
  ASSERT_TRUE(kiv_base64_decode("=!!!", out));  // decoding ended before the bad characters
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0}));
  ASSERT_TRUE(kiv_base64_decode("", out));
  EXPECT_TRUE(out.empty());
}

// Four commas give five fields, empty ones included. Empty text is the exception: it gives no
// field rather than one empty one.
TEST(KivSplit, CountsEmptyFields) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {",a,,b,", {"", "a", "", "b", ""}}, {"", {}}, {"a", {"a"}}, {",", {"", ""}}};
  for (const auto& [text, fields] : cases) {
    std::vector<std::string> out = {"stale"};
    kiv_split(text, ',', out);
    EXPECT_EQ(out, fields) << text;
  }
}

TEST(KivCollateCompare, SortsNamesAlphabetically) {
  // Plain byte order would put "Banana" first, because 'B' (0x42) is below 'a' (0x61).
  EXPECT_EQ(kiv_collate_compare("apple", "Banana"), -1);
  EXPECT_EQ(kiv_collate_compare("Banana", "apple"), 1);
  EXPECT_EQ(kiv_collate_compare("Pad", "Pad"), 0);
  EXPECT_EQ(kiv_collate_compare("Pad", "Pad 2"), -1);
}

TEST(KivStrdup, CopiesOntoTheCHeap) {
  EXPECT_EQ(kiv_strdup(nullptr), nullptr);
  char* copy = kiv_strdup("name");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "name");
  std::free(copy);
}

TEST(KivAtoi, ReadsLeadingDigitsWithoutOverflow) {
  EXPECT_EQ(kiv_atoi("12abc"), 12);
  EXPECT_EQ(kiv_atoi("  -7"), -7);
  EXPECT_EQ(kiv_atoi("x1"), 0);
  // Values outside the range of int are clamped to its nearest limit.
  EXPECT_EQ(kiv_atoi("99999999999999999999"), INT_MAX);
  EXPECT_EQ(kiv_atoi("-99999999999"), INT_MIN);
}

TEST(KivAttributeMap, TakesTheParserListFirstValueWins) {
  // Names and values alternate up to a null name. "a" occurs twice, so four pairs leave three
  // entries.
  const char* attributes[] = {"a", "1", "name", "Caf\xC3\xA9", "a", "2", "flag", "TRUE", nullptr};
  KivAttributeMap map;
  map.Assign(attributes);
  EXPECT_EQ(map.Size(), 3u);
  EXPECT_EQ(map.GetInt("a", 5), 1);
  EXPECT_EQ(map.GetString("name", ""), "Caf\xE9");  // converted to the ANSI code page
  KivAttributeMap utf8 = KivAttributeMap::KeepingUtf8();
  utf8.Assign(attributes);
  EXPECT_EQ(utf8.GetString("name", ""), "Caf\xC3\xA9");
  EXPECT_EQ(map.GetString("missing", "def"), "def");
  // Asking with both defaults shows that the answer is the default and not a reading of the value.
  EXPECT_TRUE(map.GetBool("flag", true));
  EXPECT_FALSE(map.GetBool("flag", false));  // "TRUE" is not "true": the default

  // "cut" has a null value, which ends the reading there, so the pair "x", "y" behind it is not
  // taken.
  const char* second[] = {"on", "true", "off", "false", "n", "12abc", "cut", nullptr, "x", "y", nullptr};
  map.Assign(second);  // empties the map first; stops at a null value
  EXPECT_FALSE(map.Has("a"));
  EXPECT_FALSE(map.Has("cut"));
  EXPECT_FALSE(map.Has("x"));
  EXPECT_TRUE(map.GetBool("on", false));
  EXPECT_FALSE(map.GetBool("off", true));
  EXPECT_EQ(map.GetInt("n", 0), 12);
  EXPECT_EQ(map.GetInt("missing", -3), -3);
}

}  // namespace
