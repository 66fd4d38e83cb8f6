#include "kiv/gui/kiv_window_rules.h"

#include <gtest/gtest.h>

#include "kiv/gui/kiv_key_translation.h"

namespace {

TEST(KivTranslateKey, NamedKeysLettersAndDigits) {
  struct Case {
    unsigned virtual_key;
    KivKeyCode code;
  } cases[] = {
      {0x08, kiv_key_back},      {0x20, kiv_key_space},  {0x6B, kiv_key_pad_plus},
      {0xBB, kiv_key_plus},      {0x6D, kiv_key_minus},  {0xBD, kiv_key_minus},
      {'A', kiv_key_char('A')},  {'Z', kiv_key_char('Z')}, {'0', kiv_key_char('0')},
      {0x70, kiv_key_none},      // F1 is never delivered
      {'a', kiv_key_none},       // virtual keys have no lower-case letters
      {0xDE, kiv_key_quote},     {0x2E, kiv_key_delete},
  };
  for (const Case& c : cases) EXPECT_EQ(kiv_translate_key(c.virtual_key), c.code) << c.virtual_key;
}

TEST(KivWindowRules, WheelScrollsTenPixelsPerNotch) {
  EXPECT_EQ(kiv_wheel_distance(120, false), 10);
  EXPECT_EQ(kiv_wheel_distance(60, false), 5);
  EXPECT_EQ(kiv_wheel_distance(11, false), 0);
  EXPECT_EQ(kiv_wheel_distance(-240, false), -20);
  EXPECT_EQ(kiv_wheel_distance(120, true), -10);
}

TEST(KivWindowRules, SizingKeepsTheMinimumAndTheDesktop) {
  const KivSize frame(8, 30);
  const KivSize desktop(1280, 1024);
  struct Case {
    int edge;
    KivRectangle proposed, limited;
  } cases[] = {
      {1, {500, 0, 700, 400}, {400, 0, 700, 400}},      // left edge: right stays, 300 wide
      {2, {500, 0, 700, 400}, {500, 0, 800, 400}},      // right edge: left stays
      {8, {0, 0, 100, 50}, {0, 0, 300, 200}},           // bottom-right corner
      {4, {0, 0, 100, 50}, {-200, -150, 100, 50}},      // top-left corner
      {6, {0, 0, 400, 1200}, {0, 0, 400, 1054}},        // taller than desktop and frame
      {2, {0, 0, 1400, 300}, {0, 0, 1288, 300}},        // wider
      {3, {0, 0, 400, 300}, {0, 0, 400, 300}},          // large enough: unchanged
  };
  for (const Case& c : cases) {
    KivRectangle r = c.proposed;
    kiv_limit_sizing(c.edge, frame, desktop, &r);
    EXPECT_EQ(r, c.limited) << c.edge;
  }
}

TEST(KivWindowRules, ScrollCodesMoveWithinTheBar) {
  // Codes: 0 line up, 1 line down, 2 page up, 3 page down, 4 and 5 the thumb, 8 end scroll.
  EXPECT_EQ(kiv_scroll_position(0, 25, 0, 500, 100, 0, 200), 15);
  EXPECT_EQ(kiv_scroll_position(0, 4, 0, 500, 100, 0, 200), 0);
  EXPECT_EQ(kiv_scroll_position(1, 295, 0, 500, 100, 0, 200), 300);
  EXPECT_EQ(kiv_scroll_position(1, 0, 0, 500, 100, 0, 200), 10);
  EXPECT_EQ(kiv_scroll_position(3, 350, 0, 500, 100, 0, 200), 401);  // the last page
  EXPECT_EQ(kiv_scroll_position(2, 50, 0, 500, 100, 0, 200), 0);
  EXPECT_EQ(kiv_scroll_position(5, 0, 0, 500, 100, 123, 200), 123);
  EXPECT_EQ(kiv_scroll_position(8, 77, 0, 500, 100, 0, 200), 77);
  EXPECT_EQ(kiv_scroll_position(3, 0, 0, 50, 100, 0, 200), 0) << "content shorter than a page";
}

}  // namespace
