// One of each control in one window: the picture a person can look at, and the order of every
// control's notifications, case by case.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "kiv/controls/kiv_active_rect_switcher.h"
#include "kiv/controls/kiv_bmp_button.h"
#include "kiv/controls/kiv_bmp_drop_down_list.h"
#include "kiv/controls/kiv_bmp_knob.h"
#include "kiv/controls/kiv_bmp_menu_button.h"
#include "kiv/controls/kiv_bmp_radio_button.h"
#include "kiv/controls/kiv_combo_box.h"
#include "kiv/controls/kiv_led.h"
#include "kiv/gui/kiv_menu.h"
#include "kiv/controls/kiv_notify_active_rect.h"
#include "kiv/gui/kiv_scroll_bar.h"
#include "kiv/controls/kiv_selector.h"
#include "kiv/controls/kiv_splitter.h"
#include "kiv/controls/kiv_static_text.h"
#include "kiv/controls/kiv_string_control.h"
#include "kiv/controls/kiv_text.h"
#include "kiv/controls/kiv_text_selector.h"
#include "kiv/controls/kiv_toolbar.h"
#include "kiv/controls/kiv_tree_view.h"
#include "kiv/controls/kiv_vu_meter.h"
#include "tests/kiv/controls/control_fixture.h"

namespace {

// Builds a single panel of controls and checks it by reading pixels, measuring native text and
// comparing notification codes. SetUp makes the sprite sheets first, then the controls that point
// at them, then sets values, repaints and clears the records, so a test starts from the same
// board. Actions call a control's handlers directly or go through window messages; the codes climb
// from parent to parent until a ProbeRect, the panel or the splitter's area, records them. The
// toolbar and tree row classes supply just the overrides the board needs.
class Toolbar : public KivToolbar {
 public:
  void ShowButtonMenu(KivActiveRect*) override {}
  void OnMessage(const KivMsg&) override {}
  // Hands the notification on to the toolbar's own parent. The notifying sprite area is a child of
  // the toolbar, and its case expects the codes at the panel.
  bool Notify(const KivNotification& notification) override { return NotifyParent(notification); }
};

// A row with fixed text. The child count serves only as a yes or no: whatever number is given,
// expanding adds the same three rows.
class Row : public KivTreeViewItem {
 public:
  Row(KivTreeView* tree, const char* text, int children = 0)
      : KivTreeViewItem(tree), text_(text), children_(children) {}
  void GetText(std::string& text) override { text = text_; }
  bool HasChildren() override { return children_ > 0; }
  // Rows with children use image 0, or 7 when selected; leaves use 3 and 11, so the picture shows
  // both kinds in both states.
  int GetImageIndex() override { return children_ ? 0 : 3; }
  int GetSelectedImageIndex() override { return children_ ? 7 : 11; }
  // Makes the children on demand. They take the default count of 0, so they are leaves and the
  // tree ends at this second level.
  void OnExpand() override {
    std::vector<KivTreeViewItem*> rows;
    for (const char* name : {"Pluck", "Bow", "Hammer"}) rows.push_back(new Row(GetTreeView(), name));
    GetTreeView()->InsertChildren(this, rows);
  }

 private:
  std::string text_;
  int children_;
};

// Every control of the toolkit on one panel of 640 x 480 pixels.
class BoardTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    window->Resize(KivSize(640, 480), false);
    panel.Resize(KivSize(640, 480), false);
    desktop::Pump();
    // One frame for each value 0..127, so the frame number read back from the screen equals the
    // knob's value.
    knob_frames.Make(KivSize(32, 32), 128);
    led_frames.Make(KivSize(8, 6), 2);
    selector_frames.Make(KivSize(16, 40), 5);
    caps.Make(KivSize(3, 12), 2);
    // One width per character in the same order: O is 8 wide, F 6, N and A 7, the space 4, the ten
    // digits 7. Adding a character needs a width at the same place.
    glyphs.Make("OFNA 0123456789", {8, 6, 7, 7, 4, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}, 12);
    tabs.Make(KivSize(30, 14), 2);
    buttons.Make(KivSize(24, 24), 4);
    meter.Make(KivSize(8, 40), 16);
    meter_back.Make(KivSize(20, 50), 1);
    list_frames.Make(KivSize(60, 18), 4);
    arrow.Make(KivSize(10, 8), 2);
    // The popup has to exist before the toolbar's menu button is given its address below.
    ASSERT_TRUE(menu.CreatePopup());
    ASSERT_TRUE(menu.InsertItem("Save", 50065, 0, 0, false));

    ASSERT_TRUE(toolbar.Create(nullptr, &panel, KivPoint(0, 0), KivSize(640, 29)));
    preset_label = toolbar.AddStaticText(KivPoint(9, 8), KivSize(60, 13), 0, "Preset:");
    ASSERT_NE(preset_label, nullptr);
    notify_rect = toolbar.AddNotifyRect(KivPoint(80, 5), &buttons.sprite);
    ASSERT_NE(notify_rect, nullptr);
    ASSERT_NE(toolbar.AddMenuButton(KivPoint(110, 5), &buttons.sprite, &menu), nullptr);

    ASSERT_TRUE(knob.Create(&panel, KivPoint(20, 40), 127, &knob_frames.sprite, &led_frames.sprite,
                            4, KivBmpKnob::kByVertical, 1, "knob", true, false, false));
    ASSERT_TRUE(selector.Create(&panel, KivPoint(70, 40), &selector_frames.sprite, 2, true,
                                "selector", true, false));
    // The text holds both entries end to end, three characters each: "OFF" for 0 and "ON " for 1.
    // The trailing space pads the second entry to full length.
    ASSERT_TRUE(text_selector.Create(&panel, KivPoint(100, 40), 1, &glyphs.alphabet, &caps.sprite,
                                     "OFFON ", 3, 3, "onoff", true, false));
    ASSERT_TRUE(toggle.Create(&panel, KivPoint(160, 40), KivBmpButton::kToggle, &buttons.sprite, 0,
                              4, "toggle"));
    ASSERT_TRUE(momentary.Create(&panel, KivPoint(190, 40), KivBmpButton::kMomentary,
                                 &buttons.sprite, 0, 5, "momentary"));
    ASSERT_TRUE(led.Create(&panel, KivPoint(220, 48), &led_frames.sprite, 6, "led", nullptr));
    ASSERT_TRUE(vu.Create(&panel, KivPoint(240, 40), 127, &meter_back.sprite, &meter.sprite, 7, 6,
                          5, "vu"));
    ASSERT_TRUE(list.Create(&panel, KivPoint(270, 40), 3, 40000, &list_frames.sprite,
                            &arrow.sprite, {"Low", "Band", "High", "Notch"}, 0, 8, "list",
                            nullptr));
    ASSERT_TRUE(label.Create(&panel, KivPoint(340, 40), 100, nullptr, nullptr, 0, false, "Cutoff",
                             0, 9));
    ASSERT_TRUE(bitmap_label.Create(&panel, KivPoint(340, 60), 100, &glyphs.alphabet, nullptr, 0,
                                    false, "A0123", 1, 10));
    ASSERT_TRUE(combo.Create(&panel, KivPoint(460, 40), KivSize(150, 120), 11, "combo"));
    combo.InsertItem(0, "Fl\xFBte", 1);
    combo.InsertItem(1, "Cello", 2);
    // With an item selected the closed box has a text, which the resolution test measures.
    combo.SelectItem(0, true);
    ASSERT_TRUE(field.Create(&panel, KivPoint(460, 70), KivSize(150, 22), 12, "Caf\xE9"));
    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, the final e would become part of the character code.
    ASSERT_TRUE(static_text.Create(&panel, KivPoint(460, 100), KivSize(150, 16), 13,
                                   "Stra\xDF" "e"));
    ASSERT_TRUE(scroll.Create(&panel, KivPoint(460, 125), 150, false, 14, "scroll", 100, 10));

    const KivPoint switcher_at(20, 110);
    const KivSize switcher_size(200, 100);
    ASSERT_TRUE(switcher.Create(&panel, &switcher_at, &switcher_size, 15));
    // The tabs are children of the switcher, not of the panel, so their notifications have to pass
    // through it. They are 14 pixels high, which leaves the pages starting at y = 16 clear of
    // them.
    ASSERT_TRUE(radio.Create(&switcher, KivPoint(0, 0), 2, &tabs.sprite, 2, false, 16, "tabs"));
    switcher.SetControl(&radio);
    for (int i = 0; i < 3; ++i) {
      pages[i] = std::make_unique<ProbeRect>(RGB(60 * i + 60, 160, 200 - 60 * i));
      ASSERT_TRUE(pages[i]->Make(&switcher, 0, 16, 200, 84, "page"));
      switcher.AddPage(pages[i].get());
    }
    // Without this the panel would not be expected to see the tabs' codes; the radio case relies
    // on it.
    switcher.SetPassOn(true);

    // The panes and the bar fill the area exactly: 97 + 6 + 97 = 200. The bar's centre is
    // therefore at 100, the position given to the splitter.
    ASSERT_TRUE(area.Make(&panel, 240, 110, 200, 100, "area"));
    ASSERT_TRUE(first.Make(&area, 0, 0, 97, 100, "first"));
    ASSERT_TRUE(second.Make(&area, 103, 0, 97, 100, "second"));
    ASSERT_TRUE(splitter.Create(&area, false, &first, &second, 100, KivPoint(0, 0),
                                KivSize(6, 100), 40, 40, 6, 17, "splitter"));

    ASSERT_TRUE(tree.Create(&panel, KivPoint(20, 230), KivSize(300, 230), 18, "tree", true, true,
                            true));
    std::vector<KivTreeViewItem*> rows = {new Row(&tree, "Strings", 1), new Row(&tree, "Preset 10"),
                                          new Row(&tree, "Preset 9"), new Row(&tree, "Bass")};
    tree.InsertChildren(nullptr, rows);
    tree.Expand(rows[0]);
    // Kept for the selection case; the fixture never deletes it.
    strings = rows[0];

    // Starting values the tests count on: the first test looks for these frames, and the text
    // selector must stand at 0 for its "same value" case.
    knob.SetValue(40);
    selector.SetValue(2);
    text_selector.SetValue(0);
    vu.SetValue(90);
    led.SetValue(1);
    list.SetValue(1);
    Repaint();
    // Comes last, so that nothing recorded while the board was built is counted in a test.
    Forget();
  }
  void TearDown() override {
    // Taken down by hand before the base fixture; the other members wait for their destructors,
    // which run after TearDown has returned.
    tree.Destroy();
    ControlTest::TearDown();
  }

  // Members are destroyed in reverse order, so the sheets, glyphs and menu declared ahead of the
  // controls outlive the controls that hold pointers to them.
  FrameSheet knob_frames, led_frames, selector_frames, caps, tabs, buttons, meter, meter_back,
      list_frames, arrow;
  GlyphSheet glyphs;
  KivMenu menu;
  Toolbar toolbar;
  // This and the next pointer are to objects the toolbar made; the fixture only borrows them.
  KivActiveRect* preset_label = nullptr;
  KivNotifyActiveRect* notify_rect = nullptr;
  KivBmpKnob knob;
  KivSelector selector;
  KivTextSelector text_selector;
  KivBmpButton toggle;
  KivBmpButton momentary;
  KivLed led;
  KivVuMeter vu;
  KivBmpDropDownList list;
  KivText label;
  KivText bitmap_label;
  KivComboBox combo;
  KivStringControl field;
  KivStaticText static_text;
  KivScrollBar scroll;
  KivActiveRectSwitcher switcher;
  KivBmpRadioButton radio;
  std::unique_ptr<ProbeRect> pages[3];
  ProbeRect area{RGB(0x40, 0x40, 0x40)};
  ProbeRect first{RGB(0xC0, 0x80, 0x80)};
  ProbeRect second{RGB(0x80, 0x80, 0xC0)};
  KivSplitter splitter;
  KivTreeView tree;
  KivTreeViewItem* strings = nullptr;
};

TEST_F(BoardTest, OneOfEachControlIsDrawnInOneWindow) {
  // The frame starts 8 pixels below the knob's top: LED height 6 plus gap 4, less 2. Adding 16
  // each way reaches the middle of the 32 x 32 frame.
  EXPECT_EQ(FrameAt(20 + 16, 40 + 8 + 16), 40) << "the knob's frame";
  EXPECT_EQ(FrameAt(70 + 8, 40 + 20), 2) << "the selector's frame";
  // Past the left cap, 3 pixels wide, and 2 pixels into the first glyph, at half the glyph height
  // of 12.
  EXPECT_EQ(At(100 + 3 + 2, 40 + 6), GlyphColour('O'));
  // The 8 x 40 meter sits at (6, 5) in its 20 x 50 background, which centres it; 4 and 20 more
  // reach its middle.
  EXPECT_EQ(FrameAt(240 + 6 + 4, 40 + 5 + 20), 11) << "the meter at 90 of 127";
  EXPECT_EQ(FrameAt(270 + 5, 40 + 9), 1) << "the list's item";
  EXPECT_EQ(At(100, 0), RGB(128, 128, 128)) << "the toolbar's line";
  const std::string path = desktop::SaveScreenshot(Handle(), "kiv_controls");
  EXPECT_FALSE(path.empty());
}

// The editor draws in pixels at every screen resolution, and the native controls' font is sized
// in pixels too: their text keeps within the rectangles the layout gives them however many dots
// per inch the screen has (the system's own font grows with them while sprites and rectangles
// do not). tools/wine/dpi runs this case at 144 and 192 dots per inch as well.
TEST_F(BoardTest, NoTextIsCutAtTheScreensResolution) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // When the variable is set, a run fails if the screen did not take that resolution, instead of
  // passing at the ordinary one. A value that is not a number reads as 0 and fails too.
  if (const char* expected = std::getenv("LYRANT_EXPECTED_DPI")) {
    ASSERT_EQ(dpi, std::atoi(expected)) << "the screen's resolution was not set";
  }
  // Where each control draws its text: a static its client area, an edit field its formatting
  // rectangle, a drop-down list its selection field.
  const auto text_area = [](HWND control) {
    RECT area = {};
    char kind[16] = {};
    GetClassNameA(control, kind, sizeof kind);
    if (lstrcmpiA(kind, "Edit") == 0) {
      SendMessageA(control, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    } else if (lstrcmpiA(kind, "ComboBox") == 0) {
      COMBOBOXINFO info = {};
      // Windows rejects the call unless the size is filled in. The rectangle would then stay zero,
      // and a text with any width would fail the check.
      info.cbSize = sizeof info;
      GetComboBoxInfo(control, &info);
      area = info.rcItem;
    } else {
      GetClientRect(control, &area);
    }
    return area;
  };
  // The casts give the braced list a single element type, which the loop needs to deduce it.
  for (KivActiveRect* control : {preset_label, static_cast<KivActiveRect*>(&field),
                                 static_cast<KivActiveRect*>(&static_text),
                                 static_cast<KivActiveRect*>(&combo)}) {
    HWND native = control->GetNativeWindow();
    ASSERT_NE(native, nullptr);
    wchar_t text[64] = {};
    GetWindowTextW(native, text, 64);
    HDC dc = GetDC(native);
    const auto font = reinterpret_cast<HFONT>(SendMessageA(native, WM_GETFONT, 0, 0));
    // A fresh device context holds the system font, so the control's own font must be selected or
    // the measured size would be of the wrong one. The old font goes back before the context is
    // released.
    HGDIOBJ old = SelectObject(dc, font);
    SIZE extent = {};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &extent);
    SelectObject(dc, old);
    ReleaseDC(native, dc);
    const RECT area = text_area(native);
    const std::string what =
        std::to_string(dpi) + " dpi, a text of " + std::to_string(lstrlenW(text)) + " characters";
    // An exact fit passes. The label "Preset:", for one, was laid out in 60 x 13 pixels.
    EXPECT_LE(extent.cx, area.right - area.left) << what;
    EXPECT_LE(extent.cy, area.bottom - area.top) << what;
  }
  EXPECT_FALSE(
      desktop::SaveScreenshot(Handle(), "kiv_controls_" + std::to_string(dpi) + "dpi").empty());
}

// Which codes, in which order, each control sends its parent for one action.
TEST_F(BoardTest, EachControlReportsInItsOrder) {
  // The parent is the rectangle whose records are compared: the panel, except for the splitter,
  // which reports to the area it divides.
  struct Case {
    const char* what;
    std::function<void()> act;
    ProbeRect* parent;
    CodeList codes;
  };
  // The cases share one board and run in this order, each starting from the values the last one
  // left. The text selector's "new value" is new only because the case before it leaves 0.
  const Case cases[] = {
      {"knob key", [&] { knob.OnKeyDown(kiv_key_up, 0); }, &panel, {0x1001, 0x300}},
      {"knob drag",
       [&] {
         // All 20 pixels come in one move, so there is one 0x1001, 0x300 pair however many steps
         // that spans.
         knob.OnLButtonDown(KivPoint(16, 30), 0);
         knob.OnMouseMove(KivPoint(16, 10), 0);
         knob.OnLButtonUp(KivPoint(16, 10), 0);
       },
       &panel,
       {0xA00, 0x1001, 0x300, 0x4005, 0xA01}},
      {"knob Ctrl key", [&] { knob.OnKeyDown(kiv_key_up, kiv_modifier_ctrl); }, &panel,
       {0x4001, 0x4003}},
      {"knob LED click", [&] { knob.GetLed()->OnLButtonDown(KivPoint(1, 1), 0); }, &panel,
       {0x1001, 0x300}},
      {"selector key", [&] { selector.OnKeyDown(kiv_key_down, 0); }, &panel, {0x300, 0x1001}},
      {"selector drag",
       [&] {
         // The selector sends 0x300 before 0x1001, the reverse of the knob, and has no 0x4005 at
         // the end of a drag.
         selector.OnLButtonDown(KivPoint(8, 30), 0);
         selector.OnMouseMove(KivPoint(8, 10), 0);
         selector.OnLButtonUp(KivPoint(8, 10), 0);
       },
       &panel,
       {0xA00, 0x300, 0x1001, 0xA01}},
      {"text selector, same value", [&] { text_selector.SetValueEx(0, true, false); }, &panel,
       {0x300}},
      {"text selector, new value", [&] { text_selector.SetValueEx(1, true, false); }, &panel,
       {0x300, 0x1001}},
      {"radio tab passed on by the switcher",
       [&] { radio.GetButton(1)->OnLButtonDown(KivPoint(1, 1), 0); }, &panel, {0x300, 0x1001}},
      {"toggle",
       [&] {
         toggle.OnLButtonDown(KivPoint(2, 2), 0);
         toggle.OnLButtonUp(KivPoint(2, 2), 0);
       },
       &panel,
       {0xA00, 0x400, 0x1001, 0xA01}},
      {"momentary",
       [&] {
         // One click gives 0x400 twice and no 0x1001, where the toggle gives one of each.
         momentary.OnLButtonDown(KivPoint(2, 2), 0);
         momentary.OnLButtonUp(KivPoint(2, 2), 0);
       },
       &panel,
       {0xA00, 0x400, 0x400, 0xA01}},
      {"LED", [&] { led.OnLButtonDown(KivPoint(1, 1), 0); }, &panel, {0x500}},
      {"drop-down list key", [&] { list.OnKeyDown(kiv_key_up, 0); }, &panel, {0x300, 0x1001}},
      {"notifying sprite area",
       [&] {
         notify_rect->OnLButtonDown(KivPoint(3, 3), 0);
         notify_rect->OnMouseMove(KivPoint(4, 4), 0);
         notify_rect->OnLButtonDblClk(KivPoint(4, 4), 0);
       },
       &panel,
       {0x1002, 0x1003, 0x1002}},
      {"splitter drag",
       [&] {
         splitter.OnLButtonDown(KivPoint(3, 50), 0);
         splitter.OnMouseMove(KivPoint(13, 50), 0);
         splitter.OnLButtonUp(KivPoint(3, 50), 0);
       },
       &area,
       {0x7001, 0x7001, 0x7000}},
      {"combo box selection",
       [&] {
         // Plays the part of the native box after a user's choice, since selecting from code sends
         // no CBN_SELCHANGE. The 11 must match the id given to Create.
         SendMessageA(Handle(), WM_COMMAND, MAKEWPARAM(11, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(combo.GetNativeWindow()));
       },
       &panel,
       {0x800}},
      {"edit field typing",
       [&] {
         // Typed text goes to the window with the focus, so the field takes it first.
         field.TakeKeyboardFocus();
         desktop::TypeText(L"!");
       },
       &panel,
       {0x8000}},
      {"scroll bar line",
       [&] {
         SendMessageA(Handle(), WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0),
                      reinterpret_cast<LPARAM>(scroll.GetNativeWindow()));
       },
       &panel,
       {0x101}},
      {"tree selection", [&] { tree.SelectItem(strings); }, &panel, {0x3000}},
  };
  for (const Case& c : cases) {
    // Cleared just before the action, so earlier codes cannot leak in; the pump after it lets
    // queued messages, such as typed characters, arrive before the comparison.
    c.parent->notified.clear();
    c.act();
    desktop::Pump(10);
    EXPECT_EQ(c.parent->notified, c.codes) << c.what;
  }

  // An animation: the first change starts an undo step, each tick merges, and only the knob
  // closes with its value.
  for (KivControl* control : {static_cast<KivControl*>(&knob), static_cast<KivControl*>(&selector)}) {
    Forget();
    const int32_t value = control->GetValue();
    // Goes down 3 where there is room, else up 2, so the target is never negative: 2 gives 4, and
    // 3 gives 0. Either way the value has several steps to walk.
    const int32_t target = value >= 3 ? value - 3 : value + 2;
    control->MoveTo(target, true);
    ASSERT_TRUE(desktop::PumpUntil([&] { return control->GetValue() == target; }));
    // Reaching the target is not the end: the closing notification may still be due, and reading
    // the codes at once could miss it.
    desktop::Pump(80);
    const CodeList codes = Codes();
    ASSERT_GE(codes.size(), 4u);
    // Animated, the selector also begins with 0x1001, although a key press makes it send 0x300
    // first.
    EXPECT_EQ(codes.front(), 0x1001u);
    EXPECT_EQ(panel.records.front().extra, 0);
    EXPECT_EQ(codes.back(), control == &knob ? 0x300u : 0x1001u) << control->GetName();
  }
}

}  // namespace
