/*
 * Pins down how parameters convert between a position from 0 to 127, a value within limits and
 * text. Setting a position derives the value through the type's curve, and setting a value derives
 * the position, so many tests go one way and then back. Several results depend on state left by
 * the call before, because setting the position a parameter already has changes nothing. The
 * remaining tests cover rounding, clamping, input that is not finite, locale and cloning.
 */
#include "modular/parameter_t.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <memory>

namespace {

// Position 64 is treated as the exact middle, 0.5, where plain division would give 64 / 127 =
// 0.5039.
TEST(Parameter, LinearMidpointIsExact) {
  LinearFloatParameter p;
  p.Init(1, 0, 1, 0, "x", display_plain);
  p.SetPosition(64);
  EXPECT_EQ(p.GetValue(), 0.5f);
  p.SetValue(0.5f);
  EXPECT_EQ(p.GetPosition(), 64);  // not trunc(0.5 * 127 + 0.4) = 63

  // Float positions very close to 64 count as the middle too: 0.00005 away still does, 0.0002 away
  // is divided by 127 as usual.
  p.SetPositionFloat(63.99995f);
  EXPECT_EQ(p.GetNormalized(), 0.5f);
  p.SetPositionFloat(63.9998f);
  EXPECT_FLOAT_EQ(p.GetNormalized(), 63.9998f / 127);
}

// In the power curves everything from 64 up to 65 counts as the middle: 64.7 gives 0.5 * 0.5 =
// 0.25, while the position itself stays 64.7.
TEST(Parameter, PowerDriversMidpointCoversWholePosition) {
  SquareFloatParameter square;
  square.Init(1, 0, 1, 0, "s", display_plain);
  square.SetPositionFloat(64.7f);
  EXPECT_EQ(square.GetNormalized(), 0.25f);
  EXPECT_EQ(square.GetValue(), 0.25f);
  EXPECT_EQ(square.GetPositionFloat(), 64.7f);
  EXPECT_EQ(square.GetPosition(), 64);
  // Going back from the value yields plain 64, as the fraction cannot be recovered from 0.25.
  square.SetValue(0.25f);
  EXPECT_EQ(square.GetPositionFloat(), 64);

  CubeFloatParameter cube;
  cube.Init(1, 0, 1, 0, "c", display_plain);
  cube.SetPosition(64);
  // The middle raised to the third power; the fourth gives 0.0625 below.
  EXPECT_EQ(cube.GetValue(), 0.125f);
  QuadFloatParameter quad;
  quad.Init(1, 0, 1, 0, "q", display_plain);
  quad.SetPosition(64);
  EXPECT_EQ(quad.GetValue(), 0.0625f);
  quad.SetPosition(127);
  EXPECT_EQ(quad.GetValue(), 1.0f);
  quad.SetValue(0.0625f);
  EXPECT_EQ(quad.GetPosition(), 64);
}

// The value is min * (max / min) ^ (position / 127). Position 64 has no special middle here: the
// result is 833.78, not the 812.4 that an exponent of 0.5 would give.
TEST(Parameter, ExponentialCurve) {
  ExponentialFloatParameter p;
  p.Init(1, 30, 22000, 30, "f", display_hertz);
  EXPECT_EQ(p.GetPosition(), 0);
  p.SetPosition(127);
  EXPECT_FLOAT_EQ(p.GetValue(), 22000);
  p.SetPosition(64);
  EXPECT_FLOAT_EQ(p.GetValue(), 30 * std::pow(22000.0 / 30, 64.0 / 127));
  EXPECT_NEAR(p.GetValue(), 833.78, 0.01);
  p.SetPosition(0);
  EXPECT_FLOAT_EQ(p.GetValue(), 30);
  // Writing a value back to its own parameter must not shift the position through rounding.
  p.SetValue(p.GetValue());
  EXPECT_EQ(p.GetPosition(), 0);
}

// The lower limit is 0.05, yet moving to position 0 gives exactly 0. Init leaves the parameter at
// position 0 with 0.05, so the two states share a position and differ in value.
TEST(Parameter, ExponentialWithExactZero) {
  ExponentialFloatZeroParameter p;
  p.Init(1, 0.05f, 5, 0.05f, "d", display_seconds);
  EXPECT_EQ(p.GetPosition(), 0);
  EXPECT_FLOAT_EQ(p.GetValue(), 0.05f);
  p.SetPosition(0);  // the position is unchanged: nothing happens
  EXPECT_FLOAT_EQ(p.GetValue(), 0.05f);

  // The detour through 10 makes the return to 0 a real change.
  p.SetPosition(10);
  p.SetPosition(0);
  EXPECT_EQ(p.GetValue(), 0.0f);
  // One step up the normal curve resumes: 0.05 * 100 ^ (1 / 127) is about 0.0518.
  p.SetPosition(1);
  EXPECT_FLOAT_EQ(p.GetValue(), 0.05 * std::pow(100.0, 1.0 / 127));

  // An amount saved as off reloads as off, at position 0.
  p.SetValue(0);
  EXPECT_EQ(p.GetValue(), 0.0f);
  EXPECT_EQ(p.GetPosition(), 0);
  p.SetFromText(p.GetValueText());
  EXPECT_EQ(p.GetValue(), 0.0f);
  // Anything else still clamps to the limits.
  p.SetValue(0.001f);
  EXPECT_FLOAT_EQ(p.GetValue(), 0.05f);
}

// The range spans 127, so a position is one step, except at the middle: 64 gives 377 + 63.5 =
// 440.5, which becomes 440, and 65 gives 442. No position yields 441, but SetValue can store it,
// at position 64.
TEST(Parameter, IntegerSteps) {
  IntParameter tuning;
  tuning.Init(1, 377, 504, 440, "tuning", display_plain);
  EXPECT_EQ(tuning.GetPosition(), 63);
  EXPECT_EQ(tuning.GetValue(), 440);
  struct Case {
    int position;
    float value;
  };
  for (Case c : {Case{64, 440}, Case{65, 442}, Case{63, 440}, Case{0, 377}, Case{127, 504}}) {
    tuning.SetPosition(c.position);
    EXPECT_EQ(tuning.GetValue(), c.value) << "position " << c.position;
  }
  tuning.SetValue(441);
  EXPECT_EQ(tuning.GetPosition(), 64);
  EXPECT_EQ(tuning.GetValue(), 441);
  tuning.SetValue(377 + 63);
  EXPECT_EQ(tuning.GetPosition(), 63);
}

// Halves round toward zero: 2.5 becomes 2 and -2.5 becomes -2. Huge inputs have to be limited
// before they become integers, since converting 1e30 to int is undefined in C++.
TEST(Parameter, IntegerRoundingAndBounds) {
  IntParameter p;
  p.Init(1, -10, 10, 0, "i", display_position);
  struct Case {
    float in;
    float out;
  };
  for (Case c : {Case{2.5f, 2}, Case{2.6f, 3}, Case{-2.5f, -2}, Case{-2.6f, -3}, Case{1e30f, 10},
                 Case{-1e30f, -10}}) {
    p.SetValue(c.in);
    EXPECT_EQ(p.GetValue(), c.out) << c.in;
  }

  IntParameter selector;
  // For this selector the position is the entry number, so the highest position is 3 rather than
  // 127.
  selector.Init(1, 0, 3, 0, "sel", display_position);
  selector.SetValue(1000);
  EXPECT_EQ(selector.GetValue(), 3);
  // Returns to the first entry, so that position 200 must move the parameter to reach 3.
  selector.SetValue(0);
  selector.SetPosition(200);
  EXPECT_EQ(selector.GetPosition(), 3);
  EXPECT_EQ(selector.GetValue(), 3);
  // Negative positions stop at 0: a selector never reads below its first entry.
  selector.SetPosition(-5);
  EXPECT_EQ(selector.GetPosition(), 0);
  EXPECT_EQ(selector.GetValue(), 0);
  // A fractional position rounds to the nearest entry, here 3.
  selector.SetPositionFloat(2.6f);
  EXPECT_EQ(selector.GetValue(), 3);
  selector.SetPositionFloat(-40.f);
  EXPECT_EQ(selector.GetValue(), 0);
  selector.SetPositionFloat(1e30f);
  EXPECT_EQ(selector.GetValue(), 3);
}

// The first limit is the larger number, so clamping has to order the two before comparing. 0 lies
// beyond the -0.01 end and lands on position 0; -1 lies beyond -0.63 and lands on 127.
TEST(Parameter, ReversedRangeMapsDownward) {
  LinearFloatParameter p;
  p.Init(1, -0.01f, -0.63f, -0.01f, "r", display_plain);
  EXPECT_EQ(p.GetPosition(), 0);
  EXPECT_FLOAT_EQ(p.GetValue(), -0.01f);
  p.SetPosition(127);
  EXPECT_FLOAT_EQ(p.GetValue(), -0.63f);
  p.SetValue(0);
  EXPECT_FLOAT_EQ(p.GetValue(), -0.01f);
  EXPECT_EQ(p.GetPosition(), 0);
  p.SetValue(-1);
  EXPECT_FLOAT_EQ(p.GetValue(), -0.63f);
  EXPECT_EQ(p.GetPosition(), 127);
}

// Position 10 alone would map to 10.0. Repeating the current position therefore must not recompute
// the value, or the stored 10.3 would be lost.
TEST(Parameter, SamePositionKeepsValueBetweenPositions) {
  LinearFloatParameter p;
  p.Init(1, 0, 127, 0, "x", display_plain);
  p.SetValue(10.3f);
  EXPECT_EQ(p.GetPosition(), 10);
  p.SetPosition(10);
  EXPECT_FLOAT_EQ(p.GetValue(), 10.3f);
  p.SetPosition(11);
  EXPECT_FLOAT_EQ(p.GetValue(), 11);
}

TEST(Parameter, ValueText) {
  LinearFloatParameter p;
  // Limits wide enough that no case is clamped. The text keeps six significant digits, so 1234567
  // loses its last one.
  p.Init(1, -1e7f, 1e7f, 0, "x", display_plain);
  struct Case {
    float value;
    const char* text;
  };
  for (Case c : {Case{0.5f, "0.5"}, Case{440, "440"}, Case{0.0001234f, "0.0001234"},
                 Case{1234567, "1.23457e+06"}, Case{-2.25f, "-2.25"}, Case{0, "0"}}) {
    p.SetValue(c.value);
    EXPECT_EQ(p.GetValueText(), c.text);
  }
}

// Leading blanks are skipped and reading stops at the first character that does not fit, so "
// -3e1xyz" is -30. Text without a number counts as 0, and the result is then clamped: 1e5 becomes
// 100.
TEST(Parameter, SetFromTextReadsAsAtofAndRefusesNonFinite) {
  LinearFloatParameter p;
  p.Init(1, -100, 100, 7, "x", display_plain);
  struct Case {
    const char* text;
    float value;
  };
  for (Case c : {Case{"12.5", 12.5f}, Case{"  -3e1xyz", -30}, Case{"+4", 4}, Case{".5", 0.5f},
                 Case{"0x10", 16}, Case{"1e5", 100}, Case{"-1e9", -100}, Case{"abc", 0},
                 Case{"", 0}, Case{"--1", 0}}) {
    // Starting from 7 separates text read as 0 from text that is refused, which leaves 7 in place.
    p.SetValue(7);
    p.SetFromText(c.text);
    EXPECT_EQ(p.GetValue(), c.value) << c.text;
  }
  // 1e999 is spelled as a number but is too large for a double, so it is refused along with the
  // infinities.
  for (const char* refused : {"nan", "NAN(1)", "-nan", "inf", "-infinity", "1e999"}) {
    p.SetValue(7);
    p.SetFromText(refused);
    EXPECT_EQ(p.GetValue(), 7) << refused;
  }
}

// NaN compares false with both limits, so clamping alone might let it through.
TEST(Parameter, NonFiniteFloatPositionsAreIgnored) {
  LinearFloatParameter p;
  p.Init(1, 0, 1, 0.5f, "x", display_plain);
  for (float position : {NAN, INFINITY, -INFINITY}) {
    p.SetPositionFloat(position);
    EXPECT_EQ(p.GetPositionFloat(), 64.0f);
    EXPECT_EQ(p.GetValue(), 0.5f);
  }
}

TEST(Parameter, FloatPositionsPastTheEndsStayInRange) {
  ExponentialFloatParameter cutoff;
  cutoff.Init(1, 30, 22000, 440, "cutoff", display_plain);
  const struct {
    float position;
    float value;
  } cases[] = {{200.0f, 22000.0f}, {-3.5f, 30.0f}, {127.0f, 22000.0f}};
  for (const auto& c : cases) {
    // Returning to 64 before each call makes it a real move, so the integer call cannot pass on
    // what the float call left behind.
    cutoff.SetPositionFloat(64);
    cutoff.SetPositionFloat(c.position);
    // The tolerance is relative to the value, since the curve is computed in floating point and
    // may miss a limit by a rounding error.
    EXPECT_NEAR(cutoff.GetValue(), c.value, c.value * 1e-5) << c.position;
    cutoff.SetPositionFloat(64);
    cutoff.SetPosition(static_cast<int>(c.position));
    EXPECT_NEAR(cutoff.GetValue(), c.value, c.value * 1e-5) << c.position;
  }
}

// A locale that writes numbers the way many hosts set it: comma decimals and grouping.
struct CommaNumpunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // Groups of three digits: with this locale 1234.25 would be written "1.234,25".
  std::string do_grouping() const override { return "\3"; }
};

TEST(Parameter, TextsIgnoreTheGlobalLocale) {
  // The locale object takes ownership of the facet, so nothing here deletes it. The old locale is
  // put back at the end for the tests that follow.
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
  LinearFloatParameter p;
  p.Init(1, 0, 100000, 0, "x", display_plain);
  p.SetValue(1234.25f);
  EXPECT_EQ(p.GetValueText(), "1234.25");
  EXPECT_EQ(p.GetDisplayText(), "1234");
  p.SetFromText("0.25");
  EXPECT_EQ(p.GetValue(), 0.25f);
  EXPECT_EQ(p.GetDisplayText(), "0.25");
  std::locale::global(previous);
}

// Both copies are made while the value is 440; moving the original to 127 afterwards must not
// reach them. The caller owns what Clone and CloneAs return.
TEST(Parameter, ClonesAreIndependentCopies) {
  ExponentialFloatParameter p;
  p.Init(5, 30, 22000, 440, "cutoff", display_hertz);
  std::unique_ptr<Parameter> copy(p.Clone());
  std::unique_ptr<Parameter> renamed(p.CloneAs(9, "other"));
  p.SetPosition(127);
  EXPECT_EQ(copy->GetId(), 5);
  EXPECT_STREQ(copy->GetName(), "cutoff");
  EXPECT_FLOAT_EQ(copy->GetValue(), 440);
  EXPECT_EQ(copy->GetDisplayKind(), display_hertz);
  EXPECT_EQ(renamed->GetId(), 9);
  EXPECT_STREQ(renamed->GetName(), "other");
  // The renamed copy keeps the limits and the curve: position 64 gives the same 833.78 as in
  // ExponentialCurve.
  renamed->SetPosition(64);
  EXPECT_NEAR(renamed->GetValue(), 30 * std::pow(22000.0 / 30, 64.0 / 127), 0.01);
  EXPECT_EQ(renamed->GetDisplayValue(), renamed->GetValue());

  LinearFloatParameter unnamed;
  // A null name reads back as an empty string, so callers of GetName need no null check in this
  // case.
  unnamed.Init(1, 0, 1, 0, nullptr, display_plain);
  EXPECT_STREQ(unnamed.GetName(), "");
}

}  // namespace
