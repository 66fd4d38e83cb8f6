// Buttons, LEDs, meters, texts, drop-down lists and menu buttons in a real window.

#include "kiv/controls/kiv_bmp_button.h"

#include <gtest/gtest.h>

#include "kiv/controls/kiv_bmp_drop_down_list.h"
#include "kiv/controls/kiv_bmp_menu_button.h"
#include "kiv/gui/kiv_keys_to_host.h"
#include "kiv/controls/kiv_led.h"
#include "kiv/gui/kiv_menu.h"
#include "kiv/controls/kiv_text.h"
#include "kiv/controls/kiv_vu_meter.h"
#include "tests/kiv/controls/control_fixture.h"
#include "tests/support/scripted_interaction.h"

namespace {

// Sets kiv_keys_to_host for the scope.
class KeysToHost {
 public:
  // The flag is global, so the old value is kept and put back by the destructor, even when a
  // failed ASSERT leaves the test early.
  explicit KeysToHost(bool value) : previous_(kiv_keys_to_host) { kiv_keys_to_host = value; }
  ~KeysToHost() { kiv_keys_to_host = previous_; }

 private:
  bool previous_;
};

void Press(WORD key) {
  desktop::KeyDown(key);
  desktop::KeyUp(key);
}

class ButtonTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    // Six frames, each telling its number by its colour, so a test can read from the screen which
    // frame a button shows.
    frames.Make(KivSize(20, 20), 6);
  }
  FrameSheet frames;
};

TEST_F(ButtonTest, ToggleGoesThroughItsStatesAndRecordsOneChange) {
  KivBmpButton toggle;
  ASSERT_TRUE(toggle.Create(&panel, KivPoint(20, 20), KivBmpButton::kToggle, &frames.sprite, 2, 5,
                            "toggle"));
  Repaint();
  EXPECT_EQ(FrameAt(30, 30), 2) << "the first frame";
  desktop::MouseMove(Handle(), 30, 30);
  desktop::LeftDown(Handle(), 30, 30);
  // Holding the button is a state of its own; the value changes at the release, which is what lets
  // a press be called off.
  EXPECT_EQ(toggle.GetState(), KivBmpButton::kPressedOff);
  Repaint();
  EXPECT_EQ(FrameAt(30, 30), 3) << "held, it shows the state it will take";
  desktop::LeftUp(Handle(), 30, 30);
  EXPECT_EQ(toggle.GetState(), KivBmpButton::kOn);
  EXPECT_EQ(toggle.GetValue(), 1);
  // 0xA00 and 0xA01 bracket the press. Between them 0x400 carries the new value and 0x1001 the old
  // one, so both are known to whoever records the change.
  EXPECT_EQ(Codes(), (CodeList{0xA00, 0x400, 0x1001, 0xA01}));
  EXPECT_EQ(panel.records[1].value, 1);
  EXPECT_EQ(panel.records[2].value, 0) << "the previous value";

  // Pressed again and released outside: back to on, silently.
  Forget();
  desktop::LeftDown(Handle(), 30, 30);
  EXPECT_EQ(toggle.GetState(), KivBmpButton::kPressedOn);
  desktop::MouseMove(Handle(), 80, 30);
  desktop::LeftUp(Handle(), 80, 30);
  EXPECT_EQ(toggle.GetState(), KivBmpButton::kOn);
  // The bracket is sent even when nothing changed, so whoever heard the press begin also hears it
  // end.
  EXPECT_EQ(Codes(), (CodeList{0xA00, 0xA01}));
  // Released to the left of the button is outside too.
  Forget();
  desktop::MouseMove(Handle(), 30, 30);
  desktop::LeftDown(Handle(), 30, 30);
  // Relative to the button this is x = 5 - 20 = -15, which a test against the right edge alone
  // would take for inside.
  desktop::MouseMove(Handle(), 5, 30);
  desktop::LeftUp(Handle(), 5, 30);
  EXPECT_EQ(toggle.GetState(), KivBmpButton::kOn);
  EXPECT_EQ(Codes(), (CodeList{0xA00, 0xA01}));

  // The three-frame toggle shows pressed in both held states.
  KivBmpButton three;
  ASSERT_TRUE(three.Create(&panel, KivPoint(60, 60), KivBmpButton::kToggleThreeFrames,
                           &frames.sprite, 0, 6, "three"));
  // Counting from frame 0, off shows 0, both held states show 1 and on shows 2.
  three.SetState(KivBmpButton::kPressedOff, false, true);
  EXPECT_EQ(three.GetBackgroundSprite()->GetFrame(), 1);
  three.SetState(KivBmpButton::kOn, false, true);
  EXPECT_EQ(three.GetBackgroundSprite()->GetFrame(), 2);
  three.SetState(KivBmpButton::kPressedOn, false, true);
  EXPECT_EQ(three.GetBackgroundSprite()->GetFrame(), 1);
}

TEST_F(ButtonTest, MomentaryAndPressOnlyButtonsAndTheSpaceKey) {
  KivBmpButton momentary;
  KivBmpButton press_only;
  ASSERT_TRUE(momentary.Create(&panel, KivPoint(20, 20), KivBmpButton::kMomentary, &frames.sprite,
                               0, 1, "momentary"));
  ASSERT_TRUE(press_only.Create(&panel, KivPoint(60, 20), KivBmpButton::kPressOnly,
                                &frames.sprite, 0, 2, "press"));
  // Press and release each report a value, 1 and then 0, and no 0x1001 follows.
  desktop::LeftClick(Handle(), 30, 30);
  EXPECT_EQ(Codes(), (CodeList{0xA00, 0x400, 0x400, 0xA01})) << "never an undoable change";
  EXPECT_EQ(panel.records[1].value, 1);
  EXPECT_EQ(panel.records[2].value, 0);
  Forget();
  desktop::LeftClick(Handle(), 70, 30);
  // The release does not turn it off, so there is a single value report; the SetValue below plays
  // the owner's part.
  EXPECT_EQ(press_only.GetState(), KivBmpButton::kOn) << "its owner turns it off";
  EXPECT_EQ(Codes(), (CodeList{0xA00, 0x400, 0xA01}));
  press_only.SetValue(0);

  // The standalone program: Space presses the focused button.
  Forget();
  {
    KeysToHost standalone(false);
    momentary.TakeFocus();
    // Down and up are sent apart here, so the state in between can be checked.
    desktop::KeyDown(VK_SPACE);
    EXPECT_EQ(momentary.GetState(), KivBmpButton::kOn);
    desktop::KeyUp(VK_SPACE);
    EXPECT_EQ(momentary.GetState(), KivBmpButton::kOff);
    EXPECT_EQ(Codes(), (CodeList{0x400})) << "on silently, off with a report";
  }
  // A plug-in: the host keeps the Space key; it goes up the chain.
  {
    KeysToHost plugin(true);
    // The button still has the focus from the block above, so the key reaches it first and goes on
    // to the panel.
    panel.keys.clear();
    Press(VK_SPACE);
    EXPECT_EQ(momentary.GetState(), KivBmpButton::kOff);
    ASSERT_EQ(panel.keys.size(), 1u);
    EXPECT_EQ(panel.keys[0].first, kiv_key_space);
  }
  // The button can still be asked for its value once it is destroyed.
  momentary.Destroy();
  EXPECT_EQ(momentary.GetValue(), 0);
}

TEST_F(ButtonTest, LedsAndMetersShowTheirLevels) {
  FrameSheet ten;
  ten.Make(KivSize(6, 6), 10);
  KivLed plain;
  KivLed stepped;
  ASSERT_TRUE(plain.Create(&panel, KivPoint(10, 10), &ten.sprite, 1, "plain", nullptr));
  // Without a table a value is a frame number, so ten frames give a maximum of 9.
  EXPECT_EQ(plain.GetMaximum(), 9);
  // With a table the range is 0 to 127 and the entry pins value 64 to frame 5, with even steps on
  // either side. Value 32 gives 32 * 5 / 64 = 2.5, shown as 2; value 96 gives 5 + 32 * 4 / 63,
  // shown as 7. The 500 is held at the last frame.
  const std::vector<KivLedThreshold> table = {{64, 5}};
  ASSERT_TRUE(stepped.Create(&panel, KivPoint(20, 10), &ten.sprite, 2, "stepped", &table));
  EXPECT_EQ(stepped.GetMaximum(), 127);
  const struct {
    int32_t value;
    int32_t frame;
  } levels[] = {{0, 0}, {32, 2}, {64, 5}, {96, 7}, {127, 9}, {500, 9}};
  for (const auto& level : levels) {
    stepped.SetValue(level.value);
    EXPECT_EQ(stepped.GetBackgroundSprite()->GetFrame(), level.frame) << level.value;
  }
  plain.SetValue(4);
  Repaint();
  EXPECT_EQ(FrameAt(12, 12), 4);
  EXPECT_EQ(FrameAt(22, 12), 9);
  desktop::LeftClick(Handle(), 12, 12);
  EXPECT_EQ(Codes(), (CodeList{0x500}));
  // The click reports 1 and not the level of 4 that the LED shows.
  EXPECT_EQ(panel.records[0].value, 1);

  // A meter of 16 frames over 0..127 at an offset on a background; it repaints only the meter
  // and only when the frame changes.
  class CountingMeter : public KivVuMeter {
   public:
    // Notes the area it is asked to paint and then paints as usual, so both the calls and the
    // pixels can be checked.
    void Paint(const KivRectangle& area) override {
      painted.push_back(area);
      KivVuMeter::Paint(area);
    }
    std::vector<KivRectangle> painted;
  };
  FrameSheet meter;
  meter.Make(KivSize(8, 30), 16);
  FrameSheet back;
  back.Make(KivSize(20, 40), 1);
  CountingMeter vu;
  ASSERT_TRUE(vu.Create(&panel, KivPoint(100, 100), 127, &back.sprite, &meter.sprite, 3, 6, 5, "vu"));
  EXPECT_EQ(vu.GetSize(), KivSize(20, 40));
  vu.SetValue(64);
  Repaint();
  EXPECT_EQ(vu.GetMeterSprite()->GetFrame(), 8);
  // The control's corner, plus the meter's offset of 6 and 5, plus a point well inside its 8 by 30
  // frame.
  EXPECT_EQ(FrameAt(100 + 6 + 4, 100 + 5 + 10), 8);
  EXPECT_EQ(FrameAt(100 + 2, 100 + 2), 0) << "the background around it";
  vu.painted.clear();
  vu.SetValue(65);  // still frame 8
  // UpdateWindow paints just what is already invalid. Repaint would invalidate the whole window
  // and hide whether the meter had asked for it.
  UpdateWindow(Handle());
  EXPECT_TRUE(vu.painted.empty());
  vu.SetValue(127);
  UpdateWindow(Handle());
  ASSERT_EQ(vu.painted.size(), 1u);
  // In the control's own coordinates: from the offset (6, 5) to 6 + 8 and 5 + 30, the meter
  // without its background.
  EXPECT_EQ(vu.painted[0], KivRectangle(6, 5, 14, 35));
  EXPECT_EQ(FrameAt(100 + 6 + 4, 100 + 5 + 10), 15);

  KivVuMeter bare;
  ASSERT_TRUE(bare.Create(&panel, KivPoint(150, 100), 127, nullptr, &meter.sprite, 4, 6, 5, "bare"));
  EXPECT_EQ(bare.GetSize(), KivSize(8, 30));
  // With no background to be placed on, the offset of 6 and 5 is dropped and the control is as
  // large as the meter.
  EXPECT_EQ(bare.GetMeterOffset(), KivPoint(0, 0));
}

TEST_F(ButtonTest, TextsShowTableEntriesOrNumbersInEitherFont) {
  const char* const names[] = {"Saw", "Pulse", "Sine"};
  KivText text;
  // The table has three names, so 7 and -1 fall outside it and are shown as numbers instead.
  ASSERT_TRUE(text.Create(&panel, KivPoint(10, 150), 80, nullptr, names, 3, false, "Wave", 0, 1));
  EXPECT_GT(text.GetSize().height, 0) << "the system font's height";
  text.SetValue(1);
  EXPECT_STREQ(text.GetName(), "Pulse");
  text.SetValue(7);
  EXPECT_STREQ(text.GetName(), "7");
  text.SetValue(-1);
  EXPECT_STREQ(text.GetName(), "-1");
  EXPECT_EQ(text.GetValue(), -1) << "the value itself does not change";

  GlyphSheet glyphs;
  // The widths all differ, so a glyph placed by a wrong width would miss the pixels read below.
  glyphs.Make("aeCf", {3, 4, 5, 2}, 7);
  KivText bitmap;
  EXPECT_FALSE(bitmap.Create(&panel, KivPoint(10, 180), 60, &glyphs.alphabet, nullptr, 0, true,
                             "x", 0, 2))
      << "the bitmap font is never vertical";
  // The literal is split because C is a hex digit and would otherwise be read as part of the
  // escape before it.
  ASSERT_TRUE(bitmap.Create(&panel, KivPoint(10, 180), 60, &glyphs.alphabet, nullptr, 0, false,
                            "\xE0\xE9" "C", 1, 2));
  EXPECT_EQ(bitmap.GetSize(), KivSize(60, 7));
  Repaint();
  // "a" (from a grave), "e" (from e acute), "C", each followed by one pixel of spacing.
  EXPECT_EQ(At(11, 183), GlyphColour('a'));
  // The "a" takes 3 pixels and one of spacing, so "e" starts at 14; it takes 4 and one more, so
  // "C" starts at 19. Each is read one pixel in.
  EXPECT_EQ(At(10 + 4 + 1, 183), GlyphColour('e'));
  EXPECT_EQ(At(10 + 4 + 5 + 1, 183), GlyphColour('C'));

  const struct {
    int in;
    int out;
  } folds[] = {{0xC0, 'a'}, {0xE4, 'a'}, {0xC7, 'c'}, {0xE8, 'e'}, {0xC9, 'e'}, {0xCE, 'i'},
               {0xF6, 'o'}, {0xDC, 'u'}, {0xFF, 'y'}, {0xE1, 0xE1}, {0xF1, 0xF1}, {0xD1, 0xD1},
               {'Q', 'Q'}, {0xDF, 0xDF}};
  for (const auto& fold : folds) EXPECT_EQ(KivText::FoldAccent(fold.in), fold.out) << fold.in;
}

TEST_F(ButtonTest, DropDownListOpensThroughTheHookAndTakesTheChoice) {
  ScriptedInteraction script;
  FrameSheet arrow;
  arrow.Make(KivSize(8, 6), 2);
  KivBmpDropDownList list;
  const std::vector<std::string> items = {"Low", "Band", "High", "Notch"};
  // The items answer to commands from 40000 upward, so 40002 is "High" and gives the value 2.
  ASSERT_TRUE(list.Create(&panel, KivPoint(100, 50), 3, 40000, &frames.sprite, &arrow.sprite,
                          items, 5, 9, "filter", nullptr));
  ASSERT_NE(list.GetArrowButton(), nullptr);
  // An 8 by 6 arrow in a 20 by 20 list: against the right edge at 20 - 8 = 12, and centred in
  // height at (20 - 6) / 2 = 7.
  EXPECT_EQ(list.GetArrowButton()->GetPosition(), KivPoint(12, 7));
  Repaint();
  EXPECT_EQ(FrameAt(102, 52), 5) << "the initial frame";

  // The answer has to be set up before the click, because the menu is opened while the click is
  // being handled.
  script.ChooseFromMenu(40002);
  desktop::LeftClick(Handle(), 103, 53);
  ASSERT_EQ(script.menus.size(), 1u);
  POINT corner = {100, 50};
  // Menus are placed in screen coordinates, so the list's corner is converted before it is
  // compared.
  ClientToScreen(Handle(), &corner);
  EXPECT_EQ(script.menus[0].x, corner.x) << "at the list's top-left corner";
  EXPECT_EQ(script.menus[0].y, corner.y);
  // The choice may arrive as a posted message, so the test pumps until the value changes before it
  // looks at the reports.
  ASSERT_TRUE(desktop::PumpUntil([&] { return list.GetValue() == 2; }));
  EXPECT_EQ(Codes(), (CodeList{0x300, 0x1001}));
  EXPECT_EQ(panel.records[1].value, 0);
  Repaint();
  EXPECT_EQ(FrameAt(102, 52), 2);

  // The list answers its own commands; the current item is the checked one.
  std::string label;
  bool checkable = false;
  bool checked = false;
  EXPECT_TRUE(list.QueryCommand(40002, label, checkable, checked));
  EXPECT_TRUE(checkable && checked);
  EXPECT_TRUE(list.QueryCommand(40003, label, checkable, checked));
  EXPECT_FALSE(checkable);
  // Four items use 40000 to 40003, so this is the first number that belongs to someone else.
  list.DoCommand(40004);  // past the items: not its own, it goes up the chain
  EXPECT_EQ(list.GetValue(), 2);
  ASSERT_FALSE(root.done.empty());
  EXPECT_EQ(root.done.back(), 40004);

  // The arrow button opens it too.
  script.ChooseFromMenu(40003);
  // The middle of the arrow: the list's corner, the arrow's place in it and half its size.
  desktop::LeftClick(Handle(), 100 + 12 + 4, 50 + 7 + 3);
  ASSERT_TRUE(desktop::PumpUntil([&] { return list.GetValue() == 3; }));
  EXPECT_EQ(script.menus.size(), 2u);
  // The arrow does not stay pressed once the menu is gone.
  EXPECT_EQ(list.GetArrowButton()->GetState(), KivBmpButton::kOff);

  // Keys: Page Up clamps at the last item; Space opens it unless the host keeps the keys.
  list.SetValue(2);
  list.TakeFocus();
  Press(VK_PRIOR);
  EXPECT_EQ(list.GetValue(), 3);
  {
    KeysToHost standalone(false);
    Press(VK_SPACE);
    EXPECT_EQ(script.menus.size(), 3u);
  }
  {
    KeysToHost plugin(true);
    panel.keys.clear();
    // Called directly because the return value matters: false tells the caller that the key was
    // not used, so the host can have it.
    EXPECT_FALSE(list.OnKeyDown(kiv_key_space, 0));
    EXPECT_TRUE(panel.keys.empty()) << "refused, not passed up";
  }
  EXPECT_TRUE(list.SelectByText("Band"));
  EXPECT_EQ(list.GetValue(), 1);
  // The text must match in case too.
  EXPECT_FALSE(list.SelectByText("band"));
}

TEST_F(ButtonTest, MenuButtonShowsItsMenuBelowItself) {
  ScriptedInteraction script;
  KivMenu menu;
  ASSERT_TRUE(menu.CreatePopup());
  ASSERT_TRUE(menu.InsertItem("Save", 50065, 0, 0, false));
  KivBmpMenuButton button;
  const KivPoint at(150, 20);
  // A menu button without a menu is refused at creation, so an open one can count on having it.
  EXPECT_FALSE(button.Create(&panel, &at, &frames.sprite, nullptr, 4));
  ASSERT_TRUE(button.Create(&panel, &at, &frames.sprite, &menu, 4));
  int frame_while_open = -1;
  // Runs while the menu is open, the one moment at which the pressed frame can be seen; by the
  // time the click returns it is back to 0.
  script.on_menu = [&](void*) { frame_while_open = button.GetBackgroundSprite()->GetFrame(); };
  script.ChooseFromMenu(50065);
  // Makes the panel accept the command, so that the choice ends there and is noted in its list. It
  // has to be in place before the click.
  panel.commands[50065] = {true, "", false, false};
  desktop::LeftClick(Handle(), 155, 25);
  ASSERT_EQ(script.menus.size(), 1u);
  // The button's top at 20 plus its height of 20, so the menu opens directly beneath it.
  POINT below = {150, 40};
  ClientToScreen(Handle(), &below);
  EXPECT_EQ(script.menus[0].y, below.y);
  EXPECT_EQ(frame_while_open, 1);
  EXPECT_EQ(button.GetBackgroundSprite()->GetFrame(), 0);
  ASSERT_TRUE(desktop::PumpUntil([&] { return !panel.done.empty(); }));
  EXPECT_EQ(panel.done[0], 50065) << "the chosen command reached the focus holder's chain";
}

}  // namespace
