/*
 * Checks the helpers that judge, rewrite and generate names. They work on bytes and not on decoded
 * text, so the tests feed them bytes above 127 as well. The rewriting helpers change the caller's
 * string in place, which is why the table-driven tests copy each entry first. The last two tests
 * belong together: one checks the shape of freshly generated prefixes, the other how a fixed
 * prefix of that shape is recognised and removed.
 */
#include "kiv/services/kiv_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(KivNames, IsIdentifier) {
  EXPECT_TRUE(kiv_is_identifier("gain_2"));
  EXPECT_TRUE(kiv_is_identifier("_x"));
  EXPECT_FALSE(kiv_is_identifier("2gain"));
  EXPECT_FALSE(kiv_is_identifier("gain 2"));
  EXPECT_FALSE(kiv_is_identifier(""));
  EXPECT_FALSE(kiv_is_identifier("caf\xE9"));
}

TEST(KivNames, MakeIdentifierKeepsLettersAndLaterDigits) {
  // Each unusable byte becomes one underscore: in "2 voices!" the leading digit, the blank and the
  // exclamation mark give "__voices_". Empty text grows to "_", since an identifier cannot be
  // empty.
  const std::pair<std::string, std::string> cases[] = {
      {"2 voices!", "__voices_"}, {"", "_"},           {"_", "_"},
      {"gain2", "gain2"},         {"caf\xE9", "caf_"}, {"a-b.c", "a_b_c"},
  };
  for (const auto& [in, expected] : cases) {
    std::string text = in;
    kiv_make_identifier(text);
    EXPECT_EQ(text, expected) << in;
    EXPECT_TRUE(kiv_is_identifier(text));
  }
}

TEST(KivNames, ReservedNamesFoldCaseAndBlanks) {
  EXPECT_TRUE(kiv_is_reserved_name("Proto Hom"));
  EXPECT_TRUE(kiv_is_reserved_name("MODULE"));
  EXPECT_TRUE(kiv_is_reserved_name("power"));
  EXPECT_FALSE(kiv_is_reserved_name("modules"));
  EXPECT_FALSE(kiv_is_reserved_name(""));
}

TEST(KivNames, InPlaceFolding) {
  std::string text = "A b_C\xC9";
  kiv_to_lower_ascii(text);
  EXPECT_EQ(text, "a b_c\xC9");
  kiv_spaces_to_underscores(text);
  EXPECT_EQ(text, "a_b_c\xC9");
  kiv_underscores_to_spaces(text);
  EXPECT_EQ(text, "a b c\xC9");
}

TEST(KivNames, Trim) {
  const std::pair<std::string, std::string> cases[] = {
      {" \t\n\v\f\rname x \r\n", "name x"}, {" \t ", ""}, {"", ""}, {"x", "x"}};
  for (const auto& [in, expected] : cases) {
    std::string text = in;
    kiv_trim(text);
    EXPECT_EQ(text, expected);
  }
}

TEST(KivNames, UuidPrefixIsUniqueAndWellFormed) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    const std::string prefix = kiv_make_uuid_prefix();
    ASSERT_EQ(prefix.size(), kKivUuidPrefixLength);
    EXPECT_TRUE(kiv_has_uuid_prefix(prefix));
    EXPECT_EQ(prefix.find('-'), std::string::npos);
    for (size_t i = 0; i < prefix.size(); ++i) {
      const char c = prefix[i];
      // A leading underscore is followed by groups of 8, 4, 4, 4 and 12 hex digits, so separators
      // fall at 9, 14, 19 and 24.
      if (i == 0 || i == 9 || i == 14 || i == 19 || i == 24) {
        EXPECT_EQ(c, '_');
      } else {
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << prefix;
      }
    }
    seen.insert(prefix);
  }
  EXPECT_EQ(seen.size(), 20u);
}

TEST(KivNames, HasAndStripUuidPrefix) {
  const std::string prefix = "_0f8fad5b_d9cb_469f_a165_70867728950e";
  EXPECT_TRUE(kiv_has_uuid_prefix(prefix));
  EXPECT_EQ(kiv_strip_uuid_prefix(prefix), "");
  EXPECT_EQ(kiv_strip_uuid_prefix(prefix + "Warm Pad"), "Warm Pad");
  EXPECT_FALSE(kiv_has_uuid_prefix(prefix.substr(0, 36)));
  EXPECT_FALSE(kiv_has_uuid_prefix("Warm Pad"));
  std::string dashed = prefix;
  // Index 14 is the separator before the third group; one wrong separator is enough for stripping
  // to leave the whole text alone.
  dashed[14] = '-';
  EXPECT_FALSE(kiv_has_uuid_prefix(dashed));
  EXPECT_EQ(kiv_strip_uuid_prefix(dashed + "x"), dashed + "x");
}

}  // namespace
