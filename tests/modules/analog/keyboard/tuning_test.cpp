/*
 * Checks how tunings become a table with one pitch per note, measured in octaves, with note 60 at
 * zero in equal temperament. Scales arrive either as file text through Load or as base64 state
 * text through SetStateText, and both routes end in the same list of degrees in cents. Tests that
 * compare pitches first set a reference note and pitch, then read the table. Malformed files must
 * empty the scale, while damaged fields inside a decodable state text are bounded instead. The
 * last test carries a tuning through a parameter object as text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kiv/services/kiv_text_encoding.h"
#include "modules/analog/keyboard/tuning.h"
#include "modules/analog/keyboard/tuning_parameter.h"
#include "modules/analog/keyboard/tuning_scala.h"

namespace {

// The name is appended directly, so the macro has to end with a path separator.
std::string Fixture(const char* name) { return std::string(LYRANT_SCALA_FIXTURES) + name; }

bool LoadFixture(CTuningScala& scale, const char* name) {
  // Binary mode keeps CRLF line ends as they are in the fixture, so the parser itself has to cope
  // with them on every platform.
  std::ifstream stream(Fixture(name), std::ios::binary);
  // Without this check a missing fixture could pass for a refused one in the tests that expect
  // Load to fail.
  EXPECT_TRUE(stream.is_open()) << name;
  return scale.Load(stream, Fixture(name));
}

// The path does not have to exist: the text comes from the stream, and the path supplies the
// scale's name.
bool LoadText(CTuningScala& scale, const std::string& text, const std::string& path = "x.scl") {
  std::istringstream stream(text);
  return scale.Load(stream, path);
}

std::vector<float> Table(const CTuning& tuning) {
  std::vector<float> pitches(kTuningNoteCount);
  tuning.FillPitchTable(pitches.data());
  return pitches;
}

std::string Base64(const std::string& text) {
  std::string out;
  kiv_base64_encode(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out);
  return out;
}

// The pitch is (note - 60) / 12, so note 69 gives 9 / 12 and note 0 gives -5.
TEST(EqualTemperament, PutsNote69AtThreeQuartersOfAnOctave) {
  CTuningEqualTemperament tuning;
  const std::vector<float> pitches = Table(tuning);
  EXPECT_EQ(pitches[60], 0.0f);
  EXPECT_FLOAT_EQ(pitches[69], 0.75f);
  EXPECT_FLOAT_EQ(pitches[72], 1.0f);
  EXPECT_FLOAT_EQ(pitches[0], -5.0f);
  EXPECT_EQ(tuning.GetStateText(), "0");
  // Equal temperament has nothing to restore, so it accepts any text.
  EXPECT_TRUE(tuning.SetStateText("anything"));
  EXPECT_EQ(tuning.GetName(), "");
}

TEST(ScalaTuning, TwelveEqualCentsFileEqualsEqualTemperament) {
  CTuningScala scale;
  ASSERT_TRUE(LoadFixture(scale, "et12_cents.scl"));
  EXPECT_EQ(scale.GetName(), "et12_cents.scl");
  // This reference is the pitch equal temperament gives note 69; with another one the two tables
  // would differ by a constant.
  scale.SetReference(69, 0.75f);
  const std::vector<float> scala = Table(scale);
  const std::vector<float> equal = Table(CTuningEqualTemperament());
  for (int note = 0; note < kTuningNoteCount; ++note) EXPECT_NEAR(scala[note], equal[note], 1e-6) << note;
}

// What the format allows: comments anywhere, ratios and cents mixed, text after a value, tabs,
// CRLF line ends, 8-bit and UTF-8 descriptions, a byte order mark, non-octave periods.
TEST(ScalaTuning, ReadsTheFilesPeopleExchange) {
  struct Case {
    const char* file;
    int degrees;
    int degree;      // one degree to check
    double cents;    // its value
    double period;   // the last degree
  };
  // A ratio becomes cents as 1200 times its base-2 logarithm, so 3/2 is about 701.955.
  const double fifth = 1200 * std::log2(1.5);
  const double tritave = 1200 * std::log2(3.0);
  // Degrees need not rise: the first one of five_tritave.scl lies 50 cents below the start of the
  // scale.
  const Case cases[] = {
      {"just_mixed.scl", 12, 4, 386.314, 1200},
      {"just_mixed.scl", 12, 7, fifth, 1200},
      {"pythagorean_utf8.scl", 12, 1, 1200 * std::log2(256.0 / 243), 1200},
      {"bohlen_pierce_et.scl", 13, 1, tritave / 13, tritave},
      {"et53.scl", 53, 31, 1200.0 * 31 / 53, 1200},
      {"five_tritave.scl", 5, 1, -50, tritave},
      {"five_tritave.scl", 5, 2, 100, tritave},
      {"five_tritave.scl", 5, 4, 1200, tritave},
      {"empty.scl", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CTuningScala scale;
    ASSERT_TRUE(LoadFixture(scale, c.file)) << c.file;
    EXPECT_EQ(scale.GetDegreeCount(), c.degrees) << c.file;
    EXPECT_NEAR(scale.GetCents(c.degree), c.cents, 1e-3) << c.file;
    // The degree whose index equals the count is the period. For the empty scale that is degree 0,
    // at 0 cents.
    EXPECT_NEAR(scale.GetCents(c.degrees), c.period, 1e-3) << c.file;
  }
}

TEST(ScalaTuning, ReadsEachDegreeForm) {
  struct Case {
    const char* line;
    double cents;
  };
  // A decimal point makes a value cents and its absence makes it a ratio, so "2" is an octave but
  // "100." is 100 cents. A slash with nothing after it reads as a denominator of 1. The last ratio
  // is so close to 1 that it must come out as practically 0 cents.
  const Case cases[] = {
      {"3/2", 701.955},   {"2", 1200},      {"-50.0", -50},          {"100.", 100},
      {".5", 0.5},        {"5/", 1200 * std::log2(5.0)},             {"386.314 comment", 386.314},
      {"  7/4\t! x", 968.826}, {"1200.000000000000000000001", 1200}, {"2147483647/2147483646", 0.0},
  };
  for (const Case& c : cases) {
    CTuningScala scale;
    // The text holds a description line, the count of degrees and the single degree under test.
    ASSERT_TRUE(LoadText(scale, "d\n1\n" + std::string(c.line) + "\n")) << c.line;
    EXPECT_NEAR(scale.GetCents(1), c.cents, 1e-3) << c.line;
  }
}

TEST(ScalaTuning, RefusesMalformedFilesAndLeavesAnEmptyScale) {
  for (const char* file :
       {"bad_count.scl", "bad_degree_comment.scl", "bad_negative_ratio.scl", "bad_zero_ratio.scl",
        "bad_zero_denominator.scl", "bad_word.scl", "bad_too_few.scl", "bad_no_count.scl",
        "bad_too_many.scl"}) {
    CTuningScala scale;
    // A good scale is loaded first, so that the failed load has something to clear.
    ASSERT_TRUE(LoadFixture(scale, "et12_cents.scl"));
    EXPECT_FALSE(LoadFixture(scale, file)) << file;
    EXPECT_EQ(scale.GetDegreeCount(), 0) << file;
    EXPECT_EQ(scale.GetName(), "") << file;
  }
  CTuningScala scale;
  EXPECT_FALSE(LoadText(scale, ""));
  // A sign before the count is refused, even though two valid degrees follow.
  EXPECT_FALSE(LoadText(scale, "d\n+2\n1/1\n2/1\n"));
  // The value is 1e400, while a double ends near 1.8e308.
  EXPECT_FALSE(LoadText(scale, "d\n1\n1" + std::string(400, '0') + ".0\n"));  // not finite
  EXPECT_FALSE(LoadText(scale, "d\n1\n2000000.0\n"));  // beyond any tuning
}

TEST(ScalaTuning, AnchorsDegreeZeroOnTheReference) {
  CTuningScala scale;
  ASSERT_TRUE(LoadFixture(scale, "five_tritave.scl"));
  scale.SetReference(62, 0.25f);
  const std::vector<float> pitches = Table(scale);
  EXPECT_FLOAT_EQ(pitches[62], 0.25f);
  // The table is in octaves, so the cents are divided by 1200.
  EXPECT_NEAR(pitches[63] - pitches[62], -50 / 1200.0, 1e-6);
  // Five notes make one period, so notes five apart differ by log2(3), about 1.585 octaves. The
  // loop also covers notes below the reference, where the period has to be subtracted.
  for (int note = 0; note + 5 < kTuningNoteCount; ++note) {
    EXPECT_NEAR(pitches[note + 5] - pitches[note], std::log2(3.0), 1e-5) << note;
  }
}

TEST(ScalaTuning, EmptyScalePutsEveryNoteOnTheReferencePitch) {
  CTuningScala scale;
  ASSERT_TRUE(LoadFixture(scale, "empty.scl"));
  scale.SetReference(69, 0.75f);
  // With no degrees there is no period to step by, and a division by the degree count would be a
  // division by zero.
  for (float pitch : Table(scale)) EXPECT_EQ(pitch, 0.75f);
}

TEST(ScalaTuning, NamesTheScaleByTheLastPathComponent) {
  // Both kinds of slash separate components, whatever platform the test runs on.
  for (const char* path : {"C:\\Scala\\dir\\meantone.scl", "/home/u/meantone.scl", "meantone.scl"}) {
    CTuningScala scale;
    ASSERT_TRUE(LoadText(scale, "d\n0\n", path));
    EXPECT_EQ(scale.GetName(), "meantone.scl") << path;
  }
  // A name beyond the limit is cut at a character boundary.
  std::string long_name;
  for (int i = 0; i < 200; ++i) long_name += "\xC3\xA9";  // two bytes each
  CTuningScala scale;
  ASSERT_TRUE(LoadText(scale, "d\n0\n", "/x/" + long_name));
  // 254 bytes hold 127 whole characters; a cut at 255 would leave half of the next one.
  EXPECT_EQ(scale.GetName(), long_name.substr(0, 254));
}

TEST(ScalaTuning, StateTextRoundTrips) {
  CTuningScala scale;
  ASSERT_TRUE(LoadFixture(scale, "just_mixed.scl"));
  scale.SetReference(57, -0.25f);
  const std::string text = scale.GetStateText();

  CTuningScala copy;
  ASSERT_TRUE(copy.SetStateText(text));
  EXPECT_EQ(copy.GetName(), "just_mixed.scl");
  EXPECT_EQ(copy.GetReferenceNote(), 57);
  EXPECT_EQ(copy.GetReferencePitch(), -0.25f);
  ASSERT_EQ(copy.GetDegreeCount(), 12);
  const std::vector<float> a = Table(scale), b = Table(copy);
  // The state text holds rounded decimal numbers, so the restored pitches may differ slightly.
  for (int note = 0; note < kTuningNoteCount; ++note) EXPECT_NEAR(a[note], b[note], 2e-6) << note;
  // Writing the restored scale again must give the same text, so repeated saving does not make the
  // values drift.
  EXPECT_EQ(copy.GetStateText(), text);

  std::vector<uint8_t> decoded;
  ASSERT_TRUE(kiv_base64_decode(text, decoded));
  const std::string plain(decoded.begin(), decoded.end());
  // The name follows its length in bytes, 14 here, so it can contain spaces or line breaks. The
  // comparison stops after "-0." and leaves the number of decimals open.
  EXPECT_EQ(plain.substr(0, 35), "Version 2 \n14 just_mixed.scl\n57\n-0.");
  // A degree read as the ratio 3/2 is stored in cents.
  EXPECT_NE(plain.find("\n701.955\n"), std::string::npos);
}

TEST(ScalaTuning, ReadsTheOlderStateTextWithoutHead) {
  CTuningScala scale;
  // The older form holds the note, the pitch, the count and then the degrees, with no version and
  // no name.
  ASSERT_TRUE(scale.SetStateText(Base64("69 0.75 2 700 1200")));
  EXPECT_EQ(scale.GetReferenceNote(), 69);
  EXPECT_EQ(scale.GetDegreeCount(), 2);
  EXPECT_EQ(scale.GetName(), "");
  EXPECT_FALSE(scale.SetStateText("not base64!"));
  // A text that cannot be decoded also clears the scale that was loaded before.
  EXPECT_EQ(scale.GetDegreeCount(), 0);
}

// A state text is outside input: each field is bounded.
TEST(ScalaTuning, BoundsEveryStateField) {
  struct Case {
    std::string plain;
    int note;
    int degrees;
    const char* name;
  };
  // An oversized name length swallows the rest of the text, so note and degrees keep their
  // defaults of 60 and none; a negative length also ends there. Notes are clamped to 0 and 127. A
  // count that is too large yields just the degrees present, a negative one yields none, and
  // reading stops at the first value that is not a number, which leaves one degree in the seventh
  // case. A NaN pitch leaves no degrees.
  const Case cases[] = {
      {"Version 2 \n999999999 ab\n60\n0\n1\n1200\n", 60, 0, "ab\n60\n0\n1\n1200\n"},
      {"Version 2 \n-5 ab\n61\n0\n0\n", 60, 0, ""},
      {"Version 2 \n2 ab\n400\n0\n1\n1200\n", 127, 1, "ab"},
      {"Version 2 \n2 ab\n-7\n0\n1\n1200\n", 0, 1, "ab"},
      {"Version 2 \n2 ab\n60\n0\n99999999999\n1\n2\n", 60, 2, "ab"},
      {"Version 2 \n2 ab\n60\n0\n-3\n1\n2\n", 60, 0, "ab"},
      {"Version 2 \n2 ab\n60\n0\n5\n100\nx\n300\n", 60, 1, "ab"},
      {"Version 2 \n2 ab\n60\nnan\n1\n100\n", 60, 0, "ab"},
  };
  for (const Case& c : cases) {
    CTuningScala scale;
    // Bad fields are not an error: the call succeeds with whatever could be used.
    EXPECT_TRUE(scale.SetStateText(Base64(c.plain))) << c.plain;
    EXPECT_EQ(scale.GetReferenceNote(), c.note) << c.plain;
    EXPECT_EQ(scale.GetDegreeCount(), c.degrees) << c.plain;
    EXPECT_EQ(scale.GetName(), c.name) << c.plain;
    for (float pitch : Table(scale)) EXPECT_TRUE(std::isfinite(pitch));
  }
  // The count is bounded by the limit even when the text holds more.
  std::string plain = "60 0 5000";
  for (int i = 0; i < 5000; ++i) plain += " 1";
  CTuningScala scale;
  scale.SetStateText(Base64(plain));
  EXPECT_EQ(scale.GetDegreeCount(), CTuningScala::kMaxDegrees);
}

TEST(TuningParameter, CarriesTheTuningAsText) {
  CTuningScala scale;
  ASSERT_TRUE(LoadFixture(scale, "et53.scl"));
  TuningParameter parameter;
  parameter.Init(&scale, 19, "scala_scale");
  EXPECT_EQ(parameter.GetValueText(), scale.GetStateText());
  EXPECT_EQ(parameter.GetDisplayText(), "et53.scl");
  EXPECT_EQ(parameter.GetDisplayKind(), 1);
  // A tuning has no numeric position, so the parameter reports 0.
  EXPECT_EQ(parameter.GetPosition(), 0);

  CTuningScala other;
  TuningParameter other_parameter;
  other_parameter.Init(&other, 19, "scala_scale");
  // The parameter works on the object given to Init, so setting its text changes the other scale
  // itself.
  other_parameter.SetFromText(parameter.GetValueText());
  EXPECT_EQ(other.GetDegreeCount(), 53);

  // The caller owns the clone, which takes a new id and name but still shows the same tuning.
  std::unique_ptr<Parameter> clone(parameter.CloneAs(7, "copy"));
  EXPECT_EQ(clone->GetId(), 7);
  EXPECT_STREQ(clone->GetName(), "copy");
  EXPECT_EQ(clone->GetDisplayText(), "et53.scl");

  TuningParameter empty;
  // A parameter without a tuning gives the same text as equal temperament, "0", and setting a text
  // on it must simply return.
  empty.Init(nullptr, 19, "scala_scale");
  EXPECT_EQ(empty.GetValueText(), "0");
  EXPECT_EQ(empty.GetDisplayText(), "");
  empty.SetFromText("abc");
}

}  // namespace
