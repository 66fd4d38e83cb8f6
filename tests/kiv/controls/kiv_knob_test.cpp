// The bitmap knob and its LED in a real window: drags at the pixels-per-step rate grouped into
// one undo step, pointer gestures with Ctrl and Shift, keys, the double click back to the
// default, the middle button's animation, the frame drawn for the value, and the LED.

#include "kiv/controls/kiv_bmp_knob.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kiv/controls/kiv_led.h"
#include "tests/kiv/controls/control_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979;
constexpr int kKnobX = 40;
constexpr int kKnobY = 60;
constexpr int kKnobSize = 24;

class KnobTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    frames.Make(KivSize(kKnobSize, kKnobSize), 128);
  }
  // A vertical knob of 0..127 at (40, 60): 127 / 24 gives 5 pixels per step.
  void MakeKnob(KivBmpKnob& knob, const KivSprite* led = nullptr, bool inverted = false) {
    ASSERT_TRUE(knob.Create(&panel, KivPoint(kKnobX, kKnobY), 127, &frames.sprite, led, 4,
                            KivBmpKnob::kByVertical, 7, "knob", false, false, inverted));
  }
  FrameSheet frames;
};

TEST_F(KnobTest, VerticalDragStepsAtItsRateAndIsOneUndoStep) {
  KivBmpKnob knob;
  MakeKnob(knob);
  ASSERT_EQ(knob.GetPixelsPerStep(), 5);
  knob.SetValue(60);
  Repaint();
  EXPECT_EQ(FrameAt(kKnobX + 12, kKnobY + 12), 60) << "the frame of the value";
  EXPECT_TRUE(Codes().empty()) << "setting a value reports nothing";

  const int x = kKnobX + 12;
  const int y = kKnobY + 12;
  desktop::MouseMove(Handle(), x, y);
  desktop::LeftDown(Handle(), x, y);
  EXPECT_TRUE(knob.HasFocus());
  desktop::MouseMove(Handle(), x, y - 5);  // exactly one step's pixels: nothing
  EXPECT_EQ(knob.GetValue(), 60);
  desktop::MouseMove(Handle(), x, y - 6);  // one pixel more: one step up
  EXPECT_EQ(knob.GetValue(), 61);
  desktop::MouseMove(Handle(), x, y - 17);  // 11 more: two steps, the remainder dropped
  EXPECT_EQ(knob.GetValue(), 63);
  desktop::MouseMove(Handle(), x, y - 19);  // 2 from the last step: nothing
  EXPECT_EQ(knob.GetValue(), 63);
  desktop::MouseMove(Handle(), x, y + 40);  // far down, out of the window's knob
  EXPECT_EQ(knob.GetValue(), 52);
  desktop::LeftUp(Handle(), x, y + 40);
  EXPECT_EQ(window->GetCaptured(), nullptr);

  EXPECT_EQ(Codes(), (CodeList{0xA00, 0x1001, 0x300, 0x1001, 0x300, 0x1001, 0x300, 0x4005, 0xA01}));
  // The first change starts the undo step, the others merge into it.
  EXPECT_EQ(panel.records[1].value, 60);
  EXPECT_EQ(panel.records[1].extra, 0);
  EXPECT_EQ(panel.records[2].value, 61);
  EXPECT_EQ(panel.records[3].value, 61);
  EXPECT_EQ(panel.records[3].extra, 1);
  EXPECT_EQ(panel.records[6].value, 52);
  Repaint();
  EXPECT_EQ(FrameAt(kKnobX + 12, kKnobY + 12), 52);
}

TEST_F(KnobTest, KeysStepAndARunOfKeysIsOneUndoStep) {
  KivBmpKnob knob;
  MakeKnob(knob);
  knob.SetValue(10);
  desktop::LeftClick(Handle(), kKnobX + 12, kKnobY + 12);  // takes the focus
  Forget();
  for (int i = 0; i < 3; ++i) {
    desktop::KeyDown(VK_PRIOR);
    desktop::KeyUp(VK_PRIOR);
  }
  EXPECT_EQ(knob.GetValue(), 25) << "Page Up three times: +15";
  ASSERT_EQ(panel.records.size(), 6u);
  EXPECT_EQ(panel.records[0].extra, 0);
  EXPECT_EQ(panel.records[2].extra, 1);
  EXPECT_EQ(panel.records[4].extra, 1);
  desktop::KeyDown(VK_LEFT);
  desktop::KeyUp(VK_LEFT);
  EXPECT_EQ(knob.GetValue(), 24);

  // A press between key presses starts a new undo step (a press, not a double click).
  desktop::LeftClick(Handle(), kKnobX + 20, kKnobY + 20);
  Forget();
  desktop::KeyDown(VK_UP);
  desktop::KeyUp(VK_UP);
  EXPECT_EQ(knob.GetValue(), 25);
  ASSERT_FALSE(panel.records.empty());
  EXPECT_EQ(panel.records[0].code, 0x1001u);
  EXPECT_EQ(panel.records[0].extra, 0);

  // With Ctrl the knob reports the step instead of taking it.
  Forget();
  desktop::KeyDown(VK_CONTROL);
  desktop::KeyDown(VK_DOWN);
  desktop::KeyUp(VK_DOWN);
  desktop::KeyUp(VK_CONTROL);
  EXPECT_EQ(knob.GetValue(), 25);
  EXPECT_EQ(Codes(), (CodeList{0x4001, 0x4003}));
  EXPECT_EQ(panel.records[1].value, -1);

  // Other keys go up the chain.
  panel.keys.clear();
  desktop::KeyDown('A');
  desktop::KeyUp('A');
  ASSERT_EQ(panel.keys.size(), 1u);
  EXPECT_EQ(panel.keys[0].first, kiv_key_char('A'));
}

TEST_F(KnobTest, PointerGesturesWithCtrlAndShift) {
  KivBmpKnob knob;
  KivBmpKnob other;
  MakeKnob(knob);
  ASSERT_TRUE(other.Create(&panel, KivPoint(120, kKnobY), 127, &frames.sprite, nullptr, 0,
                           KivBmpKnob::kByVertical, 8, "other", false, false, false));
  knob.SetValue(50);
  const int x = kKnobX + 12;
  const int y = kKnobY + 12;

  // Ctrl: the press and every step are reported; the value changes too.
  Post(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, x, y);
  Post(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, x, y - 12);
  Post(WM_LBUTTONUP, MK_CONTROL, x, y - 12);
  EXPECT_EQ(Codes(), (CodeList{0x4001, 0xA00, 0x4003, 0x1001, 0x300, 0x4005, 0xA01}));
  EXPECT_EQ(Last(0x4003)->value, 2);
  EXPECT_EQ(knob.GetValue(), 52);

  // Shift: the value follows the pointer's place; over another control the knob names it.
  Forget();
  Post(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, x, kKnobY + 6);  // a quarter down: 3/4 of 127
  EXPECT_EQ(knob.GetValue(), 95);
  Post(WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, 130, kKnobY + 12);
  ASSERT_NE(Last(0x4000), nullptr);
  EXPECT_EQ(Last(0x4000)->extra, reinterpret_cast<intptr_t>(&other));
  Post(WM_LBUTTONUP, MK_SHIFT, 130, kKnobY + 12);

  // Ctrl+Shift: the press reports itself; a drag over the knob and over another control too.
  Forget();
  Post(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL | MK_SHIFT, x, y);
  Post(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL | MK_SHIFT, x, y + 1);
  Post(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL | MK_SHIFT, 130, y);
  Post(WM_LBUTTONUP, MK_CONTROL | MK_SHIFT, 130, y);
  const CodeList codes = Codes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), 0x4004u), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), 0x4007u), codes.end());
  ASSERT_NE(Last(0x4006), nullptr);
  EXPECT_EQ(Last(0x4006)->extra, reinterpret_cast<intptr_t>(&other));
  EXPECT_EQ(std::find(codes.begin(), codes.end(), 0x4002u), codes.end()) << "never sent";
}

TEST_F(KnobTest, DoubleClickGoesBackToTheDefaultValue) {
  KivBmpKnob knob;
  MakeKnob(knob);
  knob.SetValue(30);
  const int x = kKnobX + 12;
  const int y = kKnobY + 12;
  EXPECT_FALSE(knob.OnLButtonDblClk(KivPoint(12, 12), 0)) << "no default: not handled";
  knob.SetDefaultValue(300);
  EXPECT_FALSE(knob.OnLButtonDblClk(KivPoint(12, 12), 0)) << "a default outside the range";
  knob.SetDefaultValue(64);
  desktop::MouseMove(Handle(), x, y);
  desktop::LeftClick(Handle(), x, y);
  Forget();
  desktop::LeftDown(Handle(), x, y);  // the second click of a double click
  desktop::LeftUp(Handle(), x, y);
  EXPECT_EQ(knob.GetValue(), 64);
  EXPECT_EQ(Codes(), (CodeList{0x1001, 0x300}));
  EXPECT_EQ(panel.records[0].value, 30);
  EXPECT_EQ(panel.records[0].extra, 0);
}

TEST_F(KnobTest, MiddleButtonAnimatesAndTheKnobReportsTheEnd) {
  KivBmpKnob knob;
  MakeKnob(knob);
  knob.SetValue(30);
  // A point 3 pixels above the bottom stands for 3/24 of 127; the value walks there.
  Post(WM_MBUTTONDOWN, MK_MBUTTON, kKnobX + 12, kKnobY + 21);
  auto closing = [&] {
    int count = 0;
    for (const KivNotification& record : panel.records) {
      count += record.code == 0x300 && record.value == 15;
    }
    return count;
  };
  ASSERT_TRUE(desktop::PumpUntil([&] { return closing() == 2; }, 5000));
  EXPECT_EQ(knob.GetValue(), 15);
  ASSERT_GE(panel.records.size(), 3u);
  EXPECT_EQ(panel.records[0].code, 0x1001u);
  EXPECT_EQ(panel.records[0].value, 30);
  EXPECT_EQ(panel.records[0].extra, 0);
  EXPECT_EQ(panel.records[1].extra, 1) << "every tick merges";
  EXPECT_EQ(Codes().back(), 0x300u) << "the knob closes its animation with the value";
  Post(WM_MBUTTONUP, 0, kKnobX + 12, kKnobY + 21);

  // Any press stops an animation.
  knob.MoveTo(127, true);
  Post(WM_LBUTTONDOWN, MK_LBUTTON, kKnobX + 12, kKnobY + 12);
  Post(WM_LBUTTONUP, 0, kKnobX + 12, kKnobY + 12);
  const int32_t stopped = knob.GetValue();
  desktop::Pump(100);
  EXPECT_EQ(knob.GetValue(), stopped);
  EXPECT_LT(stopped, 127);
}

TEST_F(KnobTest, FramesFollowTheValueAndTheLedLightsAtTheCentre) {
  FrameSheet leds;
  leds.Make(KivSize(8, 6), 2);
  KivBmpKnob knob;
  MakeKnob(knob, &leds.sprite);
  EXPECT_EQ(knob.GetFrameTop(), 8) << "LED height 6, gap 4, less 2";
  EXPECT_EQ(knob.GetSize(), KivSize(kKnobSize, kKnobSize + 8));
  ASSERT_NE(knob.GetLed(), nullptr);
  EXPECT_EQ(knob.GetLed()->GetPosition(), KivPoint((kKnobSize - 8 + 1) / 2, 0));
  knob.SetValue(64);
  Repaint();
  EXPECT_EQ(FrameAt(kKnobX + 12, kKnobY + 2), 1) << "lit at the centre";
  EXPECT_EQ(FrameAt(kKnobX + 12, kKnobY + 8 + 12), 64);
  knob.SetValue(20);
  Repaint();
  EXPECT_EQ(FrameAt(kKnobX + 12, kKnobY + 2), 0);
  // A click on the LED sets the value just above the centre.
  Forget();
  desktop::LeftClick(Handle(), kKnobX + 12, kKnobY + 2);
  EXPECT_EQ(knob.GetValue(), 64);
  EXPECT_EQ(Codes(), (CodeList{0x1001, 0x300}));
  // A middle press above the frame (beside the LED) is not the knob's.
  EXPECT_FALSE(knob.OnMButtonDown(KivPoint(1, 2), 0));

  knob.Destroy();
  EXPECT_EQ(knob.GetLed(), nullptr);
  EXPECT_EQ(knob.GetPixelsPerStep(), 2);
  EXPECT_EQ(knob.GetTag(), 0);
}

TEST_F(KnobTest, FrameArithmeticAngleModeAndGuards) {
  // 64 frames over 0..127: the frame is half the value; inverted the sheet runs backwards.
  FrameSheet half;
  half.Make(KivSize(10, 10), 64);
  KivBmpKnob knob;
  ASSERT_TRUE(knob.Create(&panel, KivPoint(0, 0), 127, &half.sprite, nullptr, 0,
                          KivBmpKnob::kByAngle, 1, "half", false, false, false));
  knob.SetValue(101);
  EXPECT_EQ(knob.GetBackgroundSprite()->GetFrame(), 50);
  KivBmpKnob inverted;
  ASSERT_TRUE(inverted.Create(&panel, KivPoint(0, 0), 127, &half.sprite, nullptr, 0,
                              KivBmpKnob::kByAngle, 1, "inverted", false, false, true));
  inverted.SetValue(0);
  EXPECT_EQ(inverted.GetBackgroundSprite()->GetFrame(), 63);

  // By angle: 0 straight down, growing clockwise; with a dead angle the range shrinks.
  FrameSheet round;
  round.Make(KivSize(41, 41), 4, 4, 0.0);
  KivBmpKnob dial;
  ASSERT_TRUE(dial.Create(&panel, KivPoint(0, 0), 120, &round.sprite, nullptr, 0,
                          KivBmpKnob::kByAngle, 1, "dial", false, false, false));
  // 2 pi is taken as 6.28318530718, a hair short, and the result truncated: a quarter turn of
  // 120 is 29, three quarters 90.
  EXPECT_EQ(dial.ValueFromPoint(KivPoint(20, 40)), 0);
  EXPECT_EQ(dial.ValueFromPoint(KivPoint(0, 20)), 29);
  EXPECT_EQ(dial.ValueFromPoint(KivPoint(20, 0)), 59);
  EXPECT_EQ(dial.ValueFromPoint(KivPoint(40, 20)), 90);
  FrameSheet dead;
  dead.Make(KivSize(41, 41), 4, 4, kPi / 2);
  KivBmpKnob limited;
  ASSERT_TRUE(limited.Create(&panel, KivPoint(0, 0), 120, &dead.sprite, nullptr, 0,
                             KivBmpKnob::kByAngle, 1, "limited", false, false, false));
  EXPECT_EQ(limited.ValueFromPoint(KivPoint(20, 0)), 59) << "the top is still the middle";
  EXPECT_EQ(limited.ValueFromPoint(KivPoint(0, 20)), 0) << "the dead quarter is below 0";
  FrameSheet none;
  none.Make(KivSize(41, 41), 4, 4, kPi);
  KivBmpKnob stuck;
  ASSERT_TRUE(stuck.Create(&panel, KivPoint(0, 0), 120, &none.sprite, nullptr, 0,
                           KivBmpKnob::kByAngle, 1, "stuck", false, false, false));
  // No range left: the pointer's value is far out, but a number, and the knob keeps its range.
  stuck.SetValueEx(stuck.ValueFromPoint(KivPoint(0, 20)), false, false);
  EXPECT_EQ(stuck.GetValue(), 0);

  // Horizontal: the maximum lies at the left edge; the halve flag halves the step.
  KivBmpKnob across;
  ASSERT_TRUE(across.Create(&panel, KivPoint(0, 0), 127, &frames.sprite, nullptr, 0,
                            KivBmpKnob::kByHorizontal, 1, "across", false, true, false));
  EXPECT_EQ(across.GetPixelsPerStep(), 2);
  EXPECT_EQ(across.ValueFromPoint(KivPoint(0, 5)), 127);
  EXPECT_EQ(across.ValueFromPoint(KivPoint(23, 5)), 5);

  // A knob taller than its maximum still steps one value per pixel instead of dividing by 0.
  FrameSheet tall;
  tall.Make(KivSize(10, 200), 128);
  KivBmpKnob big;
  ASSERT_TRUE(big.Create(&panel, KivPoint(200, 10), 127, &tall.sprite, nullptr, 0,
                         KivBmpKnob::kByVertical, 1, "tall", false, false, false));
  EXPECT_EQ(big.GetPixelsPerStep(), 1);
  big.SetValue(10);
  EXPECT_TRUE(big.OnLButtonDown(KivPoint(5, 100), 0));
  EXPECT_TRUE(big.OnMouseMove(KivPoint(5, 95), 0));
  EXPECT_EQ(big.GetValue(), 15);
  big.OnLButtonUp(KivPoint(5, 95), 0);
}

TEST_F(KnobTest, AKnobDeletedByItsParentInsideANotificationStopsThere) {
  auto* knob = new KivBmpKnob;
  MakeKnob(*knob);
  knob->SetValue(40);
  panel.on_notify = [&](const KivNotification& record) {
    if (record.code == 0x1001 && knob) {
      delete knob;
      knob = nullptr;
    }
  };
  desktop::LeftClick(Handle(), kKnobX + 12, kKnobY + 12);
  desktop::KeyDown(VK_UP);
  desktop::KeyUp(VK_UP);
  EXPECT_EQ(knob, nullptr);
  EXPECT_EQ(Codes().back(), 0x1001u) << "no 0x300 from a deleted knob";
  panel.on_notify = nullptr;
}

}  // namespace
