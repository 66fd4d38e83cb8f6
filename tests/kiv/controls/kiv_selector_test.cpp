// The stepped selectors, the radio button and the page switcher in a real window.

#include "kiv/controls/kiv_selector.h"

#include <gtest/gtest.h>

#include "kiv/controls/kiv_active_rect_switcher.h"
#include "kiv/controls/kiv_bmp_radio_button.h"
#include "kiv/controls/kiv_text_selector.h"
#include "tests/kiv/controls/control_fixture.h"

namespace {

constexpr int kX = 60;
constexpr int kY = 40;

// A vertical five-position switch of 16 x 40 frames.
class SelectorTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    frames.Make(KivSize(16, 40), 5);
  }
  FrameSheet frames;
};

TEST_F(SelectorTest, DragsInFifteenPixelStepsAndReportsValueBeforeChange) {
  KivSelector selector;
  ASSERT_TRUE(selector.Create(&panel, KivPoint(kX, kY), &frames.sprite, 3, true, "switch", false,
                              false));
  EXPECT_EQ(selector.GetMaximum(), 4) << "one position per frame";
  selector.SetValue(1);
  Repaint();
  EXPECT_EQ(FrameAt(kX + 8, kY + 20), 1);

  const int x = kX + 8;
  const int y = kY + 30;
  desktop::MouseMove(Handle(), x, y);
  desktop::LeftDown(Handle(), x, y);
  desktop::MouseMove(Handle(), x, y - 15);
  EXPECT_EQ(selector.GetValue(), 1) << "15 pixels: nothing";
  desktop::MouseMove(Handle(), x, y - 16);
  EXPECT_EQ(selector.GetValue(), 2) << "16 pixels up: one position up";
  desktop::MouseMove(Handle(), x, y - 16 - 40);
  EXPECT_EQ(selector.GetValue(), 4);
  desktop::LeftUp(Handle(), x, y - 56);
  EXPECT_EQ(Codes(), (CodeList{0xA00, 0x300, 0x1001, 0x300, 0x1001, 0xA01}));
  EXPECT_EQ(panel.records[2].value, 1);
  EXPECT_EQ(panel.records[2].extra, 0);
  EXPECT_EQ(panel.records[4].extra, 1);
  Repaint();
  EXPECT_EQ(FrameAt(kX + 8, kY + 20), 4);

  // At the top Up stays and says nothing; Page Down goes five positions down, clamped.
  Forget();
  desktop::KeyDown(VK_UP);
  desktop::KeyUp(VK_UP);
  EXPECT_EQ(selector.GetValue(), 4);
  EXPECT_TRUE(Codes().empty());
  desktop::KeyDown(VK_NEXT);
  desktop::KeyUp(VK_NEXT);
  EXPECT_EQ(selector.GetValue(), 0);
  EXPECT_EQ(Codes(), (CodeList{0x300, 0x1001}));
}

TEST_F(SelectorTest, PointerJumpsAnimationAndDefault) {
  KivSelector selector;
  ASSERT_TRUE(selector.Create(&panel, KivPoint(kX, kY), &frames.sprite, 3, true, "switch", false,
                              false));
  selector.SetValue(0);
  // The pointer's value is measured from the drag coordinate (0 before any press):
  // 4 - (y - 0) * 5 / 36.
  EXPECT_EQ(selector.ValueFromPoint(KivPoint(8, 10)), 3);
  EXPECT_EQ(selector.ValueFromPoint(KivPoint(8, 36)), -1);

  // Shift with a click jumps there (and starts no drag).
  Post(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, kX + 8, kY + 10);
  Post(WM_LBUTTONUP, MK_SHIFT, kX + 8, kY + 10);
  EXPECT_EQ(selector.GetValue(), 3);
  EXPECT_EQ(Codes(), (CodeList{0x300, 0x1001}));

  // The middle button animates there from the last drag coordinate; no closing 0x300.
  Forget();
  desktop::MouseMove(Handle(), kX + 8, kY + 20);
  desktop::LeftDown(Handle(), kX + 8, kY + 20);  // drag coordinate 20
  desktop::LeftUp(Handle(), kX + 8, kY + 20);
  Post(WM_MBUTTONDOWN, MK_MBUTTON, kX + 8, kY + 38);  // 4 - 18 * 5 / 36 = 2: from 3 down to 2
  Post(WM_MBUTTONUP, 0, kX + 8, kY + 38);
  ASSERT_TRUE(desktop::PumpUntil([&] { return selector.GetValue() == 2; }));
  desktop::Pump(60);
  EXPECT_EQ(Codes(), (CodeList{0xA00, 0xA01, 0x1001, 0x300, 0x1001}));
  EXPECT_EQ(panel.records[2].value, 3);
  EXPECT_EQ(panel.records[4].extra, 1);

  // A double click goes back to the default when there is one.
  EXPECT_FALSE(selector.OnLButtonDblClk(KivPoint(8, 8), 0));
  selector.SetDefaultValue(4);
  EXPECT_TRUE(selector.OnLButtonDblClk(KivPoint(8, 8), 0));
  EXPECT_EQ(selector.GetValue(), 4);

  // A selector 4 pixels high divides by 1, not by 0.
  FrameSheet flat;
  flat.Make(KivSize(16, 4), 3);
  KivSelector thin;
  ASSERT_TRUE(thin.Create(&panel, KivPoint(0, 0), &flat.sprite, 4, true, "thin", false, false));
  EXPECT_EQ(thin.ValueFromPoint(KivPoint(1, 1)), 2 - 3);
}

TEST_F(SelectorTest, HorizontalAndReversedSelectorsTurnTheirDirection) {
  FrameSheet wide;
  wide.Make(KivSize(40, 16), 5);
  KivSelector rising;
  KivSelector reversed;
  ASSERT_TRUE(rising.Create(&panel, KivPoint(10, 10), &wide.sprite, 1, false, "h", false, false));
  ASSERT_TRUE(reversed.Create(&panel, KivPoint(10, 40), &wide.sprite, 2, false, "r", false, true));
  rising.SetValue(2);
  reversed.SetValue(2);
  for (KivSelector* selector : {&rising, &reversed}) {
    selector->OnLButtonDown(KivPoint(10, 8), 0);
    selector->OnMouseMove(KivPoint(26, 8), 0);  // 16 pixels to the right
    selector->OnLButtonUp(KivPoint(26, 8), 0);
  }
  EXPECT_EQ(rising.GetValue(), 3) << "right raises";
  EXPECT_EQ(reversed.GetValue(), 1) << "reversed: right lowers";
  rising.OnKeyDown(kiv_key_right, 0);
  reversed.OnKeyDown(kiv_key_right, 0);
  EXPECT_EQ(rising.GetValue(), 4);
  EXPECT_EQ(reversed.GetValue(), 0);
}

TEST_F(SelectorTest, TextSelectorShowsFixedWidthItemsBetweenItsCaps) {
  GlyphSheet glyphs;
  glyphs.Make("OFN 0", {6, 4, 5, 3, 5}, 9);
  FrameSheet caps;
  caps.Make(KivSize(3, 9), 2);
  KivTextSelector text;
  ASSERT_FALSE(text.Create(&panel, KivPoint(kX, kY), 1, nullptr, nullptr, "OFFON ", 3, 9,
                           "none", true, false))
      << "no alphabet";
  ASSERT_TRUE(text.Create(&panel, KivPoint(kX, kY), 1, &glyphs.alphabet, &caps.sprite, "OFFON ", 3,
                          9, "onoff", true, false));
  EXPECT_EQ(text.GetSize(), KivSize(3 * 5 + 2 * 3, 9)) << "three glyphs '0' and the caps";
  text.SetValue(0);
  EXPECT_EQ(text.GetCurrentText(), "OFF");
  Repaint();
  EXPECT_EQ(FrameAt(kX + 1, kY + 4), 0) << "the left cap";
  EXPECT_EQ(At(kX + 3 + 2, kY + 4), GlyphColour('O'));
  EXPECT_EQ(At(kX + 3 + 6 + 1, kY + 4), GlyphColour('F'));
  EXPECT_EQ(At(kX + 3 + 6 + 4 + 1, kY + 4), GlyphColour('F'));
  EXPECT_EQ(FrameAt(kX + 3 + 14 + 1, kY + 4), 1) << "the right cap after the text";
  text.SetValue(1);
  EXPECT_EQ(text.GetCurrentText(), "ON ");
  Repaint();
  EXPECT_EQ(At(kX + 3 + 6 + 1, kY + 4), GlyphColour('N'));
  EXPECT_EQ(At(kX + 3 + 6 + 5 + 1, kY + 4), GlyphColour(' '));

  // Every notified set reports the value; only a change is an undoable change.
  text.SetValueEx(1, true, false);
  EXPECT_EQ(Codes(), (CodeList{0x300}));
  text.SetValueEx(0, true, false);
  EXPECT_EQ(Codes(), (CodeList{0x300, 0x300, 0x1001}));

  // Items text shorter than its items: the missing characters are empty.
  KivTextSelector short_items;
  ASSERT_TRUE(short_items.Create(&panel, KivPoint(0, 0), 3, &glyphs.alphabet, nullptr, "ONO", 2,
                                 9, "short", true, false));
  short_items.SetValue(1);
  EXPECT_EQ(short_items.GetCurrentText(), "O");
  short_items.SetValue(3);
  EXPECT_EQ(short_items.GetCurrentText(), "");
  Repaint();

  // A drag steps every 5 pixels; the reversed flag does not change the pointer's mapping.
  text.SetValue(0);
  Forget();
  text.OnLButtonDown(KivPoint(5, 8), 0);
  text.OnMouseMove(KivPoint(5, 2), 0);
  text.OnLButtonUp(KivPoint(5, 2), 0);
  EXPECT_EQ(text.GetValue(), 1);
  EXPECT_EQ(Codes(), (CodeList{0xA00, 0x300, 0x1001, 0xA01}));
  text.Destroy();
  EXPECT_EQ(text.GetCurrentText(), "");
}

TEST_F(SelectorTest, RadioButtonTabsSwitchThePages) {
  FrameSheet tabs;
  tabs.Make(KivSize(20, 10), 2);
  KivActiveRectSwitcher switcher;
  const KivPoint at(10, 10);
  const KivSize size(300, 200);
  EXPECT_FALSE(switcher.Create(&panel, &at, nullptr, 5));
  ASSERT_TRUE(switcher.Create(&panel, &at, &size, 5));
  KivBmpRadioButton radio;
  ASSERT_FALSE(radio.Create(&switcher, KivPoint(0, 0), 2, nullptr, 2, false, 6, "tabs"));
  ASSERT_TRUE(radio.Create(&switcher, KivPoint(0, 0), 2, &tabs.sprite, 2, false, 6, "tabs"));
  EXPECT_EQ(radio.GetSize(), KivSize(3 * 20 + 2 * 2, 10));
  EXPECT_EQ(radio.GetButton(2)->GetPosition(), KivPoint(44, 0));
  switcher.SetControl(&radio);
  ProbeRect pages[3] = {ProbeRect(RGB(200, 0, 0)), ProbeRect(RGB(0, 200, 0)),
                        ProbeRect(RGB(0, 0, 200))};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(pages[i].Make(&switcher, 0, 20, 300, 180, "page"));
    switcher.AddPage(&pages[i]);
  }
  EXPECT_TRUE(pages[0].IsVisible());
  EXPECT_FALSE(pages[1].IsVisible());
  Repaint();
  EXPECT_EQ(FrameAt(15, 15), 1) << "the lit tab";
  EXPECT_EQ(FrameAt(37, 15), 0);
  EXPECT_EQ(At(100, 100), RGB(200, 0, 0));

  // A click on the third tab selects it and shows its page; the switcher keeps the records.
  desktop::LeftClick(Handle(), 10 + 44 + 5, 15);
  EXPECT_EQ(radio.GetValue(), 2);
  EXPECT_TRUE(pages[2].IsVisible());
  EXPECT_FALSE(pages[0].IsVisible());
  Repaint();
  EXPECT_EQ(At(100, 100), RGB(0, 0, 200));
  EXPECT_EQ(FrameAt(10 + 44 + 5, 15), 1);
  EXPECT_EQ(FrameAt(15, 15), 0);
  EXPECT_TRUE(Codes().empty()) << "consumed by the switcher";
  switcher.SetPassOn(true);
  desktop::LeftClick(Handle(), 10 + 22 + 5, 15);
  EXPECT_EQ(switcher.GetValue(), 1);
  EXPECT_EQ(Codes(), (CodeList{0x300, 0x1001}));
  EXPECT_EQ(panel.records[1].value, 2);

  // Setting the value switches without a report; a page added for the current value shows.
  Forget();
  switcher.SetValue(0);
  EXPECT_TRUE(pages[0].IsVisible());
  EXPECT_TRUE(Codes().empty());
  KivActiveRectSwitcher second;
  ASSERT_TRUE(second.Create(&panel, &at, &size, 9));
  KivBmpRadioButton two;
  ASSERT_TRUE(two.Create(&second, KivPoint(0, 0), 1, &tabs.sprite, 0, true, 1, "two"));
  second.SetControl(&two);
  two.SetValue(1);
  ProbeRect first_page;
  ProbeRect second_page;
  ASSERT_TRUE(first_page.Make(&second, 0, 30, 10, 10, "a"));
  ASSERT_TRUE(second_page.Make(&second, 0, 30, 10, 10, "b"));
  second.AddPage(&first_page);
  second.AddPage(&second_page);
  EXPECT_FALSE(first_page.IsVisible());
  EXPECT_TRUE(second_page.IsVisible());

  // A taller sprite for one button moves the buttons after it.
  FrameSheet tall;
  tall.Make(KivSize(20, 16), 2);
  two.SetButtonSprite(0, &tall.sprite);
  EXPECT_EQ(two.GetButton(0)->GetSize(), KivSize(20, 16));
  EXPECT_EQ(two.GetButton(1)->GetPosition(), KivPoint(0, 16));
  EXPECT_EQ(two.GetSize(), KivSize(20, 20)) << "the radio button keeps its size";
  radio.Destroy();
  EXPECT_EQ(radio.GetButtonCount(), 0);
}

}  // namespace
