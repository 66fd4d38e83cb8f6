// The toolbar with its children, the splitter between two panes, the control pane and the
// notifying sprite area, in a real window.

#include "kiv/controls/kiv_toolbar.h"

#include <gtest/gtest.h>

#include "kiv/controls/kiv_bmp_menu_button.h"
#include "kiv/controls/kiv_control_pane.h"
#include "kiv/gui/kiv_menu.h"
#include "kiv/controls/kiv_notify_active_rect.h"
#include "kiv/controls/kiv_splitter.h"
#include "kiv/controls/kiv_static_text.h"
#include "tests/kiv/controls/control_fixture.h"

namespace {

// A toolbar of a label, a button that reports presses and a menu button, laid out left to
// right; it records the presses that reach it.
class TestToolbar : public KivToolbar {
 public:
  // Places each child 9 pixels after the end of the one before: the button at 9 + 60 + 9 = 78, the
  // menu button at 78 + 19 + 9 = 106. The toolbar must be created, and sprite and menu set, before
  // this is called.
  bool Build() override {
    label = AddStaticText(KivPoint(9, 8), KivSize(60, 13), 0, "Preset:");
    button = AddNotifyRect(KivPoint(label->GetPosition().x + label->GetSize().width + 9, 5), sprite);
    const KivPoint after(button->GetPosition().x + button->GetSize().width + 9, 5);
    menu_button = AddMenuButton(after, sprite, menu);
    return label && button && menu_button;
  }
  void ShowButtonMenu(KivActiveRect*) override {}
  void OnMessage(const KivMsg&) override {}
  // Records the press and takes it; a click on the label ends up here too, with the point already
  // in the toolbar's coordinates.
  bool OnLButtonDown(const KivPoint& point, KivModifiers modifiers) override {
    presses.push_back(point);
    return true;
  }
  // A non-zero value is read as the address of a KivPoint. The point is copied during the call,
  // because the test looks at it only after the sender has returned. A zero value adds no point,
  // so indexes in points and notified can differ.
  bool Notify(const KivNotification& notification) override {
    notified.push_back(notification);
    if (notification.value) points.push_back(*reinterpret_cast<const KivPoint*>(notification.value));
    return true;
  }

  // Borrowed from the test, which sets both before Build().
  const KivSprite* sprite = nullptr;
  KivMenu* menu = nullptr;
  // Filled by Build(). The toolbar owns these children and deletes them in Destroy(), so the
  // pointers must not be used after it.
  KivActiveRect* label = nullptr;
  KivNotifyActiveRect* button = nullptr;
  KivBmpMenuButton* menu_button = nullptr;
  std::vector<KivPoint> presses;
  std::vector<KivNotification> notified;
  std::vector<KivPoint> points;
};

TEST_F(ControlTest, ToolbarLaysOutOwnsAndPaintsItsChildren) {
  FrameSheet frames;
  frames.Make(KivSize(19, 20), 2);
  KivMenu menu;
  ASSERT_TRUE(menu.CreatePopup());
  // Declared after the sprite sheet and the menu it borrows, so it is destroyed before them.
  TestToolbar toolbar;
  toolbar.sprite = &frames.sprite;
  toolbar.menu = &menu;
  // The owner, here the test itself, is separate from the parent window area, the panel.
  ASSERT_TRUE(toolbar.Create(this, &panel, KivPoint(0, 0), KivSize(kWidth, 29)));
  EXPECT_EQ(toolbar.GetOwner(), this);
  ASSERT_TRUE(toolbar.Build());
  EXPECT_EQ(toolbar.GetOwnedChildren().GetCount(), 3);
  EXPECT_EQ(toolbar.button->GetPosition(), KivPoint(78, 5));
  EXPECT_EQ(toolbar.menu_button->GetPosition(), KivPoint(106, 5));
  EXPECT_EQ(toolbar.button->GetSize(), KivSize(19, 20));
  EXPECT_EQ(toolbar.menu_button->GetUserId(), -1);
  Repaint();
  const COLORREF grey = RGB(128, 128, 128);
  EXPECT_EQ(At(200, 0), grey) << "the line along the top";
  EXPECT_EQ(At(200, 28), grey) << "and along the bottom";
  EXPECT_EQ(At(200, 14), GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(FrameAt(80, 10), 0);

  // A press on the sprite area reports the point and the modifiers; so does a move over it.
  Post(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 83, 12);
  Post(WM_LBUTTONUP, 0, 83, 12);
  ASSERT_FALSE(toolbar.notified.empty());
  EXPECT_EQ(toolbar.notified[0].code, 0x1002u);
  EXPECT_EQ(toolbar.notified[0].extra, kiv_modifier_ctrl);
  // In the button's own coordinates: (83 - 78, 12 - 5).
  EXPECT_EQ(toolbar.points[0], KivPoint(5, 7));
  Post(WM_MOUSEMOVE, 0, 84, 13);
  // Looks at the last record, so the check does not depend on how many notifications the press and
  // release produced.
  EXPECT_EQ(toolbar.notified.back().code, 0x1003u);

  // A click on the label counts as a press of the toolbar at the label's centre.
  desktop::LeftClick(Handle(), 15, 12);
  ASSERT_EQ(toolbar.presses.size(), 1u);
  // Half of the label's height of 13 is rounded down to 6, which gives (39, 14) whatever point of
  // the label was clicked.
  EXPECT_EQ(toolbar.presses[0], KivPoint(9 + 30, 8 + 6));

  toolbar.Destroy();
  EXPECT_EQ(toolbar.GetOwnedChildren().GetCount(), 0);
  EXPECT_EQ(toolbar.GetChildCount(), 0) << "every child was deleted";
  EXPECT_EQ(toolbar.GetOwner(), nullptr);
  // The same object can be created again after Destroy(), this time without an owner.
  ASSERT_TRUE(toolbar.Create(nullptr, &panel, KivPoint(0, 0), KivSize(kWidth, 29)));
  ASSERT_NE(toolbar.AddStaticText(KivPoint(1, 1), KivSize(20, 10), 0, "x"), nullptr);
  EXPECT_EQ(toolbar.GetOwnedChildren().GetCount(), 1) << "a new array";
}

// A vertical bar between two panes in a parent 600 pixels wide.
class SplitterTest : public ControlTest {
 protected:
  // The base class makes the window and the panel, so it runs first; both are then widened to 640
  // so that the parent of 600 fits.
  void SetUp() override {
    ControlTest::SetUp();
    window->Resize(KivSize(640, 240), false);
    panel.Resize(KivSize(640, 240), false);
    desktop::Pump();
    ASSERT_TRUE(parent.Make(&panel, 0, 0, 600, 200, "parent"));
    // The panes leave 297 to 303 free for the bar: 6 pixels centred on the split position 300.
    ASSERT_TRUE(left.Make(&parent, 0, 0, 297, 200, "left"));
    ASSERT_TRUE(right.Make(&parent, 303, 0, 297, 200, "right"));
    // The bar does not keep the point (0, 0) and the width 10 given here: it takes its place from
    // the split position 300 and its width from the 6. 100 and 150 are the minimum widths of the
    // first and second pane.
    ASSERT_TRUE(splitter.Create(&parent, false, &left, &right, 300, KivPoint(0, 0),
                                KivSize(10, 200), 100, 150, 6, 3, "split"));
  }
  // Moves in a single jump along the row y = 100. The x values are the parent's as well, since the
  // parent starts at 0, and from must lie on the bar or the press misses it.
  void Drag(int from, int to) {
    desktop::MouseMove(Handle(), from, 100);
    desktop::LeftDown(Handle(), from, 100);
    desktop::MouseMove(Handle(), to, 100);
    desktop::LeftUp(Handle(), to, 100);
  }

  ProbeRect parent{RGB(0x30, 0x30, 0x30)};
  ProbeRect left{RGB(0xA0, 0x20, 0x20)};
  ProbeRect right{RGB(0x20, 0x20, 0xA0)};
  // Declared after the parent and the panes it moves, so it is destroyed first.
  KivSplitter splitter;
};

TEST_F(SplitterTest, BarMovesWithTheMouseAndKeepsItsLimits) {
  EXPECT_EQ(splitter.GetPosition(), KivPoint(297, 0));
  EXPECT_EQ(splitter.GetSize(), KivSize(6, 200));
  EXPECT_EQ(splitter.GetSplitPosition(), 300);

  Drag(300, 50);
  EXPECT_EQ(splitter.GetSplitPosition(), 100) << "the first pane's minimum";
  // The bar reaches 3 pixels to each side of the split position: the first pane ends at 100 - 3
  // and the second starts at 100 + 3, leaving 600 - 103 = 497.
  EXPECT_EQ(left.GetSize().width, 97);
  EXPECT_EQ(right.GetPosition().x, 103);
  EXPECT_EQ(right.GetSize().width, 497);
  // The splitter reports to its parent: each step, then the whole movement.
  EXPECT_EQ(parent.notified, (CodeList{0x7001, 0x7001, 0x7000}));
  ASSERT_EQ(parent.records.size(), 3u);
  // Only the sum of the two steps is checked, 100 - 300 = -200; how the movement divides between
  // them is left open.
  EXPECT_EQ(parent.records[0].value + parent.records[1].value, -200);
  EXPECT_EQ(parent.records[2].value, -200);
  EXPECT_EQ(parent.records[2].extra, 0);

  Drag(100, 500);
  // 600 - 150 = 450, although the mouse went on to 500.
  EXPECT_EQ(splitter.GetSplitPosition(), 450) << "the second pane keeps its minimum";
  EXPECT_EQ(right.GetSize().width, 600 - 453);

  // Much nearer the edge than the 50 above, which stopped at the minimum: 20 hides the first pane,
  // and the second starts right after the bar at 6.
  Drag(450, 20);
  EXPECT_EQ(splitter.GetSplitPosition(), 0);
  EXPECT_EQ(splitter.GetPosition().x, 0);
  EXPECT_FALSE(left.IsVisible());
  EXPECT_EQ(splitter.GetVisibility(), KivSplitter::kSecondShown);
  EXPECT_EQ(right.GetPosition().x, 6);

  // Grabs the bar, now at 0 to 6, by its middle. With the second pane hidden the split position is
  // the parent's full width, 600, while the bar itself starts at 600 - 6.
  Drag(3, 590);
  EXPECT_EQ(splitter.GetSplitPosition(), 600);
  EXPECT_EQ(splitter.GetPosition().x, 594);
  EXPECT_TRUE(left.IsVisible());
  EXPECT_FALSE(right.IsVisible());
  EXPECT_EQ(left.GetSize().width, 594);
  Repaint();
  EXPECT_EQ(At(596, 100), GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(At(594, 100), RGB(128, 128, 128)) << "the bar's edge";

  // A disabled splitter does not move.
  splitter.SetPosition(300, true);
  // The bar was first put back to 300, so the drag does start on it and only the disabled state
  // can hold it there.
  splitter.Enable(false);
  Drag(300, 200);
  EXPECT_EQ(splitter.GetSplitPosition(), 300);
}

// Each parent resize is followed by a call to Layout(), which refits the bar and the panes to the
// new size.
TEST_F(SplitterTest, LayoutFollowsTheParentsSize) {
  parent.Resize(KivSize(700, 180), false);
  splitter.Layout(true);
  EXPECT_EQ(splitter.GetSize(), KivSize(6, 180));
  EXPECT_EQ(right.GetSize(), KivSize(700 - 303, 180)) << "the second pane widens";
  EXPECT_EQ(left.GetSize(), KivSize(297, 180));
  EXPECT_EQ(splitter.GetSplitPosition(), 300) << "the position stays";

  parent.Resize(KivSize(400, 180), false);
  splitter.Layout(true);
  // A split at 300 would leave the second pane 100 of its minimum 150. The split goes to 200
  // instead, so the bar starts at 197 and each pane gets 197.
  EXPECT_EQ(splitter.GetPosition().x, 197) << "too narrow for the second pane: the middle";
  EXPECT_EQ(left.GetSize().width, 197);
  EXPECT_EQ(right.GetPosition().x, 203);
  EXPECT_EQ(right.GetSize().width, 197);

  // 590 is beyond the 400 wide parent, so only the first pane stays. When the parent grows to 500
  // the bar follows its edge: 500 - 6 = 494.
  splitter.SetPosition(590, false);
  parent.Resize(KivSize(500, 180), false);
  splitter.Layout(false);
  EXPECT_EQ(splitter.GetPosition().x, 494) << "only the first pane: the bar at the far edge";
  EXPECT_EQ(left.GetSize().width, 494);
}

TEST_F(ControlTest, ControlPanePassesUntakenEventsToItsParent) {
  ProbeRect page;
  ASSERT_TRUE(page.Make(&panel, 20, 20, 200, 150, "page"));
  KivControlPane pane;
  const KivPoint at(30, 40);
  const KivSize size(100, 80);
  ASSERT_TRUE(pane.CreateAt(&page, &at, &size, nullptr, 1, "pane"));
  ProbeRect child(RGB(0, 128, 0));
  ASSERT_TRUE(child.Make(&pane, 0, 0, 20, 20, "child"));

  // The pane starts at (50, 60) in the window, so this click is at (50, 50) inside it, clear of
  // the 20 x 20 child.
  desktop::LeftClick(Handle(), 20 + 30 + 50, 20 + 40 + 50);
  ASSERT_EQ(page.Count("down"), 1);
  EXPECT_EQ(page.Last("down")->point, KivPoint(80, 90)) << "in the parent's coordinates";
  desktop::LeftClick(Handle(), 20 + 30 + 5, 20 + 40 + 5);
  EXPECT_EQ(child.Count("down"), 1) << "a child takes its own";
  EXPECT_EQ(page.Count("down"), 1);
  EXPECT_TRUE(pane.OnRButtonUp(KivPoint(1, 1), 0) == false);

  // Without a parent a left press only takes the focus.
  KivControlPane alone;
  ASSERT_TRUE(alone.Create(nullptr, &at, &size, nullptr, nullptr, 2, "alone", KivBackground()));
  // With no parent to pass the event to, the pane reports it as not taken.
  EXPECT_FALSE(alone.OnLButtonDown(KivPoint(1, 1), 0));
  EXPECT_FALSE(alone.OnMouseMove(KivPoint(1, 1), 0));
}

}  // namespace
