// Active rectangles, controls and windows: the tree's rules, sprite backgrounds, borders,
// notifications, the cursor, closing, tooltips, and rects that go away while the window still
// points at them.

#include "kiv/gui/kiv_active_rect.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kiv/gdi/kiv_gdi_objects.h"
#include "kiv/gui/kiv_application.h"
#include "kiv/gui/kiv_control.h"
#include "kiv/gui/kiv_cursor.h"
#include "kiv/gui/kiv_consumer_data_object.h"
#include "kiv/gui/kiv_provider_data_object.h"
#include "kiv/gui/kiv_scroll_bar.h"
#include "kiv/gui/kiv_sprite.h"
#include "kiv/gui/kiv_surface.h"
#include "tests/kiv/gui/sprite_sheet.h"
#include "tests/kiv/gui/window_fixture.h"
#include "tests/support/desktop.h"
#include "tests/support/scripted_interaction.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);

TEST(KivActiveRect, TreeRulesOutsideAWindow) {
  ProbeRect top;
  ProbeRect child;
  ProbeRect grandchild;
  ASSERT_TRUE(top.Make(nullptr, 0, 0, 100, 80, "top"));
  ASSERT_TRUE(child.Make(&top, 10, 10, 50, 40, "child"));
  ASSERT_TRUE(grandchild.Make(&child, 5, 5, 10, 10, "grandchild"));
  EXPECT_EQ(top.GetChildCount(), 1);
  EXPECT_EQ(top.GetChild(0), &child);
  // An index past the last child gives null.
  EXPECT_EQ(top.GetChild(1), nullptr);
  EXPECT_EQ(child.GetParent(), &top) << "the rect tree is the command chain";

  // Edges are outside; so are negative points.
  EXPECT_TRUE(top.ContainsPoint(KivPoint(99, 79)));
  EXPECT_FALSE(top.ContainsPoint(KivPoint(100, 10)));
  EXPECT_FALSE(top.ContainsPoint(KivPoint(10, 80)));
  EXPECT_FALSE(top.ContainsPoint(KivPoint(-1, 10)));
  // A disabled rect hides its subtree from enabled-only hit tests; a hidden one from all.
  child.Enable(false);
  // The point (17, 17) lies in all three rects. With the child disabled the search can't go down
  // to the grandchild either, so the top itself is the answer.
  EXPECT_EQ(top.HitTest(KivPoint(17, 17), nullptr, true), &top);
  EXPECT_EQ(top.HitTest(KivPoint(17, 17), nullptr, false), &grandchild);
  child.Enable(true);
  top.Show(false);
  EXPECT_EQ(top.HitTest(KivPoint(17, 17), nullptr, false), nullptr);
  EXPECT_TRUE(top.GetVisibleRect().IsEmpty());
  top.Show(true);
  // Offsets add up along the parents: 10 from the child and 5 of its own give 15, and the size of
  // 10 ends the rect at 25.
  EXPECT_EQ(grandchild.GetVisibleRect(), KivRectangle(15, 15, 25, 25));
  EXPECT_EQ(grandchild.GetWindowOffset(), KivPoint(15, 15));
  // Outside a window there is no surface, no context to draw into and no mapping.
  EXPECT_EQ(child.GetSurface(), nullptr);
  KivPoint mapped;
  // Both rects belong to one tree, yet the mapping fails because the tree hangs in no window.
  EXPECT_FALSE(child.MapPointTo(KivPoint(1, 1), &top, &mapped));
  EXPECT_EQ(child.GetCapturedRect(), nullptr);

  // Names keep 255 characters; tooltips are cut to the buffer.
  child.SetName(std::string(300, 'n').c_str());
  EXPECT_EQ(std::string(child.GetName()).size(), 255u);
  child.SetName(nullptr);
  EXPECT_STREQ(child.GetName(), "");
  char tip[8];
  KivRectangle area;
  EXPECT_FALSE(child.GetTooltip(KivPoint(), tip, sizeof tip, &area)) << "no text";
  child.SetTooltip("Resonance of the body");
  // One byte has room for the terminator only, so this counts as no tooltip.
  EXPECT_FALSE(child.GetTooltip(KivPoint(), tip, 1, &area));
  ASSERT_TRUE(child.GetTooltip(KivPoint(), tip, sizeof tip, &area));
  // A buffer of 8 takes 7 characters and the terminator.
  EXPECT_STREQ(tip, "Resonan");
  EXPECT_EQ(area, KivRectangle(0, 0, 50, 40));

  // CreateAt wants a parent, a position and exactly one of size and sprite.
  ProbeRect placed;
  const KivPoint at(1, 1);
  const KivSize size(5, 5);
  EXPECT_FALSE(placed.CreateAt(nullptr, &at, &size, nullptr, 1, "x"));
  // Neither a size nor a sprite is given, so there is nothing to take the size from.
  EXPECT_FALSE(placed.CreateAt(&top, &at, nullptr, nullptr, 1, "x"));
  EXPECT_TRUE(placed.CreateAt(&top, &at, &size, nullptr, 1, "x"));
  EXPECT_EQ(top.GetChild(0), &placed) << "newest first";

  // Destroy leaves the parent and forgets the rect's state; a deleted parent unlinks children.
  child.Destroy();
  // The rect left over is the one placed above; the destroyed child is out of the list.
  EXPECT_EQ(top.GetChildCount(), 1);
  EXPECT_EQ(child.GetUserId(), -1);
  EXPECT_EQ(child.GetSize(), KivSize());
  EXPECT_FALSE(child.IsVisible());
  {
    auto parent = std::make_unique<ProbeRect>();
    ASSERT_TRUE(parent->Make(nullptr, 0, 0, 10, 10, "parent"));
    // The grandchild is made a second time, now under a parent on the heap that is deleted at the
    // end of this scope while the grandchild lives on.
    ASSERT_TRUE(grandchild.Make(parent.get(), 0, 0, 5, 5, "moved"));
  }
  EXPECT_EQ(grandchild.GetParentRect(), nullptr);
  EXPECT_EQ(grandchild.GetWindowOffset(), KivPoint(0, 0));
}

TEST(KivActiveRect, NotificationsGoUpUntilTaken) {
  ProbeRect top;
  ProbeRect middle;
  KivActiveRectNotify button;
  ASSERT_TRUE(top.Make(nullptr, 0, 0, 100, 100, "top"));
  ASSERT_TRUE(middle.Make(&top, 0, 0, 50, 50, "middle"));
  const KivSize size(10, 10);
  const KivPoint at(1, 1);
  ASSERT_TRUE(button.Create(&middle, &at, &size, nullptr, nullptr, 7, "button", 0));
  // Button events go to the direct parent and stop there, even though the middle rect does not
  // take them: the top's list stays empty. Only NotifyAncestors below climbs further.
  EXPECT_TRUE(button.OnLButtonDown(KivPoint(), 0));
  EXPECT_TRUE(button.OnLButtonDblClk(KivPoint(), 0));
  EXPECT_EQ(middle.notified, std::vector<uint32_t>({0x2000, 0x2001}));
  EXPECT_TRUE(top.notified.empty());

  KivNotification note;
  note.sender = &button;
  note.code = 0x1234;
  button.NotifyAncestors(note);  // the middle does not take it: the top hears it too
  EXPECT_EQ(top.notified.back(), 0x1234u);
  middle.takes_notifications = true;
  top.notified.clear();
  // The middle still records the notification; answering that it was taken is what keeps it from
  // the top.
  button.NotifyAncestors(note);
  EXPECT_TRUE(top.notified.empty());
}

TEST(KivControl, ValueClampsAndAnimationStartsWithAChange) {
  ProbeRect parent;
  ASSERT_TRUE(parent.Make(nullptr, 0, 0, 100, 100, "parent"));
  KivControl control;
  const KivSize size(10, 10);
  ASSERT_TRUE(control.Create(&parent, KivPoint(0, 0), &size, 3, "control", nullptr, 127));
  // The -1 lies outside the range 0 to 127, so it can't be mistaken for a value that was set.
  EXPECT_EQ(control.GetValue(), -1) << "until the first value";
  control.SetValue(-3);
  EXPECT_EQ(control.GetValue(), 0);
  control.SetValue(200);
  EXPECT_EQ(control.GetValue(), 127);
  EXPECT_TRUE(parent.notified.empty()) << "setting a value notifies nobody";
  control.MoveTo(127, true);
  EXPECT_TRUE(parent.notified.empty()) << "no move to the current value";
  // The request is compared with the value before it is clamped. 500 differs from 127, so a move
  // starts and 0x1001 is sent, although the clamped target is 127 again.
  control.MoveTo(500, true);
  EXPECT_EQ(control.GetAnimationTarget(), 127);
  control.MoveTo(-5, true);
  EXPECT_EQ(control.GetAnimationTarget(), 0);
  EXPECT_EQ(parent.notified, std::vector<uint32_t>({0x1001, 0x1001}));
  control.NotifyEditBegin();
  control.NotifyEditEnd();
  EXPECT_EQ(parent.notified.back(), 0xA01u);
  control.SetTag(9);
  control.Destroy();
  // Destroy resets the value and the maximum, but the tag set just before it is kept.
  EXPECT_EQ(control.GetValue(), 0);
  EXPECT_EQ(control.GetMaximum(), 0);
  EXPECT_EQ(control.GetTag(), 9);
}

TEST_F(WindowTest, FreeStandingScrollBarReportsItsCodes) {
  ProbeRect parent;
  ASSERT_TRUE(parent.Make(window, 0, 0, 200, 200, "parent"));
  parent.takes_notifications = true;
  KivScrollBar bar;
  ASSERT_TRUE(bar.Create(&parent, KivPoint(10, 10), 150, false, 42, "bar", 100, 10));
  EXPECT_GT(bar.GetSize().height, 0) << "the size the system gave the bar";
  EXPECT_EQ(bar.GetSize().width, 150);
  bar.SetValue(30);
  EXPECT_EQ(bar.GetValue(), 30);
  // Windows puts the handle of a scroll bar control in the lParam of its scroll messages; the
  // window has to find the bar by it.
  const LPARAM from = reinterpret_cast<LPARAM>(bar.GetNativeWindow());
  EXPECT_EQ(SendMessageA(Handle(), WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), from), 0);
  EXPECT_EQ(parent.notified.back(), 0x101u);
  // For a thumb message the position, here 55, travels in the high word of the wParam.
  EXPECT_EQ(SendMessageA(Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 55), from), 0);
  EXPECT_EQ(parent.notified.back(), 0x106u);
  EXPECT_TRUE(bar.HasFocus()) << "a bar in use takes the command focus";
  parent.takes_notifications = false;
  // The message result shows whether the notification was taken: 0 above while the parent takes
  // it, 1 now that it does not.
  EXPECT_EQ(SendMessageA(Handle(), WM_HSCROLL, MAKEWPARAM(SB_PAGEUP, 0), from), 1);
  bar.Destroy();
  EXPECT_EQ(bar.GetNativeWindow(), nullptr);
}

// The sheet drawn as rect backgrounds in a window, its key colour showing the window through.
class SpriteWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Has to come before the Load below, which finds the sheet by its name.
    ASSERT_TRUE(installed_.Install());
    const KivColour key_colour = KivColour::FromColorRef(kSheetKey);
    ASSERT_TRUE(sheet_.Load("sheet", &key_colour));
    ASSERT_TRUE(frames_.Init(&sheet_, KivPoint(0, 0), KivSize(kFrameSize, kFrameSize),
                             kFrameCount, kFramesPerRow, 0.0));
  }

  // Members are destroyed in reverse order, so the sprite goes before the surface it draws from,
  // and the installed sheet goes last.
  InstalledSpriteSheet installed_;
  KivSurface sheet_;
  KivSprite frames_;
};

class BorderedRect : public ProbeRect {
 public:
  // With CLR_INVALID the probe paints no fill; the check inside the right edge expects the
  // window's own colour there.
  BorderedRect() : ProbeRect(CLR_INVALID) {}
  void Paint(const KivRectangle& area) override {
    // The base paints first so that the border ends up on top.
    ProbeRect::Paint(area);
    DrawBorder();
  }
  bool HasBorder() override { return true; }
  KivColour GetBorderColour() override { return KivColour(0, 0, 0xFF00); }
};

TEST_F(SpriteWindowTest, SpriteBackgroundsTileAndKeepTheirFrame) {
  // Set before the rect is created, to show that the private copy begins at frame 0 whatever frame
  // the source is on.
  frames_.SetFrame(3);  // yellow
  ProbeRect tiled;
  const KivPoint at(10, 10);
  const KivSize size(40, 20);
  ASSERT_TRUE(tiled.Create(window, &at, &size, nullptr, nullptr, 1, "tiled", &frames_));
  ASSERT_NE(tiled.GetBackgroundSprite(), nullptr);
  EXPECT_NE(tiled.GetBackgroundSprite(), &frames_) << "a private copy";
  EXPECT_EQ(tiled.GetBackgroundSprite()->GetFrame(), 0);
  tiled.GetBackgroundSprite()->SetFrame(2);  // blue
  frames_.SetFrame(1);
  // The source stands at frame 1 and the copy at frame 2. Replacing the background must leave 2
  // showing, or a rect would change its picture with each new sprite.
  tiled.SetBackground(&frames_);  // another sprite keeps the frame shown
  EXPECT_EQ(tiled.GetBackgroundSprite()->GetFrame(), 2);

  ProbeRect button;
  const KivPoint button_at(100, 10);
  // No size is passed, so the rect takes the size of one frame.
  ASSERT_TRUE(button.CreateAt(window, &button_at, nullptr, &frames_, 2, "button"));
  EXPECT_EQ(button.GetSize(), KivSize(kFrameSize, kFrameSize));

  BorderedRect bordered;
  ASSERT_TRUE(bordered.Make(window, 150, 10, 30, 30, "bordered"));
  window->Invalidate(nullptr, false);
  // Sends the paint message at once instead of waiting for the queue to run empty; the pixels are
  // read right after.
  UpdateWindow(Handle());
  desktop::Pump();
  // Two tiles across, clipped below at 20 pixels; the key colour shows the window.
  EXPECT_EQ(At(10 + 8, 10 + 8), kSheetColours[2]);
  EXPECT_EQ(At(10 + 16 + 8, 10 + 8), kSheetColours[2]);
  EXPECT_EQ(At(10 + 1, 10 + 1), WindowColour());
  EXPECT_EQ(At(10 + 8, 10 + 16 + 1), WindowColour()) << "the second row is clipped";
  // The button was made while the source stood at frame 1, yet it shows frame 0, as a fresh copy
  // does.
  EXPECT_EQ(At(100 + 8, 10 + 8), kSheetColours[0]);
  // The border is the left and bottom edges only.
  EXPECT_EQ(At(150 + 1, 10 + 15), RGB(0, 0, 255));
  // The rect covers rows 10 to 39, so 10 + 29 is its last row.
  EXPECT_EQ(At(150 + 15, 10 + 29), RGB(0, 0, 255));
  EXPECT_EQ(At(150 + 28, 10 + 15), WindowColour());
  EXPECT_FALSE(desktop::SaveScreenshot(Handle(), "kiv_window_sprites").empty());
}

class CursorRect : public ProbeRect {
 public:
  // Records what it was asked with, then sets a cursor and returns the result, which the window's
  // answer to WM_SETCURSOR depends on.
  bool SetCursor(const KivPoint& point, const KivRegion& region) override {
    asked_at = point;
    has_region = region.GetHandle() != nullptr;
    KivCursor cursor;
    cursor.Load(3);
    return kiv_set_cursor(&cursor);
  }
  KivPoint asked_at;
  bool has_region = false;
};

TEST_F(WindowTest, CursorIsAskedUpTheChainAndSizingKeepsTheMinimum) {
  CursorRect cursor_owner;
  ProbeRect inner;
  ASSERT_TRUE(cursor_owner.Make(window, 20, 20, 100, 100, "cursor"));
  ASSERT_TRUE(inner.Make(&cursor_owner, 10, 10, 20, 20, "inner"));
  // The pointer is over the inner rect, which covers 30 to 50 both ways. The inner one has no
  // cursor of its own, so the question passes to its parent at (20, 20), where the point becomes
  // (15, 16).
  desktop::MouseMove(Handle(), 35, 36);
  // WM_SETCURSOR carries a hit code and a mouse message but no position, which is why the pointer
  // has to be moved first. An answer of 1 means the cursor has been set.
  EXPECT_EQ(SendMessageA(Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Handle()),
                         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
            1);
  EXPECT_EQ(cursor_owner.asked_at, KivPoint(15, 16)) << "in the asking rect's coordinates";
  EXPECT_TRUE(cursor_owner.has_region);

  RECT proposed = {500, 100, 600, 150};
  // Dragging the left edge proposes a width of 100. The window corrects the rectangle in place by
  // moving that same edge out to 300, which makes it 300 wide, while the right edge stays at 600.
  SendMessageA(Handle(), WM_SIZING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&proposed));
  EXPECT_EQ(proposed.left, 300);
  EXPECT_EQ(proposed.right, 600);
}

// Hands out whatever window the test puts in main, null until then, and counts the requests to
// hide the tooltip popup.
class TestApplication : public KivApplication {
 public:
  KivWindow* GetMainWindow() override { return main; }
  void HideTooltipPopup() override { ++hidden; }
  KivWindow* main = nullptr;
  int hidden = 0;
};

TEST(KivWindowApplication, TooltipsSwitchOffAndTheMainWindowEndsTheLoop) {
  TestApplication application;
  KivWindow window(&application);
  ASSERT_TRUE(window.Create(nullptr, "Main", KivSize(200, 100), nullptr, nullptr, 0));
  application.main = &window;
  // Timers without a window get their identifier from the system, so the value returned is the
  // only way to stop them. One second is long enough that neither is due during the test.
  application.tooltip_show_timer = SetTimer(nullptr, 0, 1000, nullptr);
  application.tooltip_hide_timer = SetTimer(nullptr, 0, 1000, nullptr);
  application.tooltip_shown = true;
  // Switching off has to stop both timers and clear their identifiers as well as hide the popup; a
  // show timer left running could bring the tooltip back.
  window.EnableTooltips(false);
  EXPECT_FALSE(application.tooltips_enabled);
  EXPECT_EQ(application.tooltip_show_timer, 0u);
  EXPECT_EQ(application.tooltip_hide_timer, 0u);
  EXPECT_FALSE(application.tooltip_shown);
  EXPECT_EQ(application.hidden, 1);
  window.EnableTooltips(false);  // no change: nothing happens
  EXPECT_EQ(application.hidden, 1);

  // Closing the main window tells its owner, destroys it and ends the message loop.
  ProbeRect owner_rect;
  KivWindow owner(nullptr);
  ASSERT_TRUE(owner.Create(nullptr, "Owner", KivSize(200, 100), nullptr, nullptr, 0));
  window.SetOwner(&owner);
  // The link has two sides: the window knows its owner, and the owner lists the window. Closing
  // must undo the owner's side too, which the count of 0 checks.
  owner.AddChildWindow(&window);
  window.Close();
  EXPECT_EQ(window.GetHandle(), nullptr);
  EXPECT_EQ(owner.GetChildWindowCount(), 0);
  MSG quit;
  // PM_REMOVE takes the quit message out of the queue, so it can't end the message loop of a later
  // test on this thread.
  EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  owner.Destroy();

  // A plug-in's window has no application: closing it never ends the host's loop.
  KivWindow plugin(nullptr);
  ASSERT_TRUE(plugin.Create(nullptr, "Plugin", KivSize(200, 100), nullptr, nullptr, 0));
  // Without an application there are no tooltip settings to change; the call must simply do
  // nothing.
  plugin.EnableTooltips(false);
  plugin.Close();
  EXPECT_FALSE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// An owner window that deletes the window it owns when that one closes.
class DeletingOwner : public KivWindow {
 public:
  DeletingOwner() : KivWindow(nullptr) {}
  bool Notify(const KivNotification& notification) override {
    // The sender is compared as well as the code, so that only the owned window's closing deletes
    // it. The deletion happens while that window's Close is still running further up the stack.
    if (notification.code == kiv_notify_window_closed && notification.sender == owned.get()) {
      owned.reset();
    }
    return true;
  }
  std::unique_ptr<KivWindow> owned;
};

// Rects and windows that go away in the middle of their own events.
TEST_F(WindowTest, RectsAndWindowsMayGoAwayInsideTheirOwnEvents) {
  DeletingOwner owner;
  ASSERT_TRUE(owner.Create(nullptr, "Owner", KivSize(200, 100), nullptr, nullptr, 0));
  ProbeRect closer;
  // The first pass deletes the window by way of Close and the owner's Notify, the second directly
  // from the mouse handler.
  for (bool through_close : {true, false}) {
    owner.owned = std::make_unique<KivWindow>(nullptr);
    KivWindow* doomed = owner.owned.get();
    ASSERT_TRUE(doomed->Create(nullptr, "Doomed", KivSize(200, 100), nullptr, nullptr, 0));
    doomed->SetOwner(&owner);
    owner.AddChildWindow(doomed);
    ASSERT_TRUE(closer.Make(doomed, 0, 0, 200, 100, "closer"));
    doomed->Show(true);
    // Kept apart because the window object can't be asked for its handle once the click has
    // deleted it.
    HWND handle = doomed->GetHandle();
    // A click that closes the window: the owner deletes it while the click is dispatched.
    // Or the click's rect deletes its window itself.
    closer.on_press = [&, through_close] {
      // The flag is captured by value because the handler is stored in closer, which outlives this
      // pass of the loop.
      if (through_close) {
        owner.owned->Close();
      } else {
        owner.owned.reset();
      }
    };
    PostMessageA(handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    // Queued behind the press, so it is still waiting when the press destroys the window.
    PostMessageA(handle, WM_MOUSEMOVE, 0, MAKELPARAM(12, 12));
    desktop::Pump();
    EXPECT_EQ(owner.owned, nullptr);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(owner.GetChildWindowCount(), 0);
    EXPECT_EQ(closer.GetWindow(), nullptr) << "the window's rects no longer point at it";
    // Readies the rect for being made again in the next pass.
    closer.Destroy();
  }
  owner.Destroy();

  // A captured rect and an accepted drag target that are destroyed are forgotten by the window.
  auto captured = std::make_unique<ProbeRect>();
  ASSERT_TRUE(captured->Make(window, 0, 0, 50, 50, "captured"));
  captured->CaptureMouse();
  EXPECT_EQ(window->GetCaptured(), captured.get());
  // Deleted without a call to Destroy, so the destructor alone has to clear the window's pointer.
  // The drag target further down goes through Destroy instead.
  captured.reset();
  EXPECT_EQ(window->GetCaptured(), nullptr);
  // A captured rect is the one that gets mouse moves, so a stale pointer would be used here.
  PostMessageA(Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  desktop::Pump();

  auto target = std::make_unique<ProbeRect>();
  ASSERT_TRUE(target->Make(window, 0, 0, 50, 50, "target"));
  target->drop_answer = kiv_drop_copy;
  KivDataObject* data = KivProviderDataObject::Create();
  IDataObject* com = static_cast<KivProviderDataObject*>(data);
  DWORD effect = DROPEFFECT_COPY;
  POINT screen = {10, 10};
  // OLE passes drag positions in screen coordinates, so the client point (10, 10) inside the
  // target is converted first.
  ClientToScreen(Handle(), &screen);
  // The window is its own drop target; calling the interface directly plays the part of OLE's drag
  // loop without a real drag.
  IDropTarget* drop = window;
  drop->DragEnter(com, MK_LBUTTON, POINTL{screen.x, screen.y}, &effect);
  EXPECT_EQ(window->GetDropTargetRect(), target.get());
  target->Destroy();
  EXPECT_EQ(window->GetDropTargetRect(), nullptr);
  target.reset();
  // The drag goes on after its target has gone: moves still succeed, and the drop succeeds with
  // the effect none, so the source learns that nothing was taken.
  EXPECT_EQ(drop->DragOver(MK_LBUTTON, POINTL{screen.x, screen.y}, &effect), S_OK);
  EXPECT_EQ(drop->Drop(com, 0, POINTL{screen.x, screen.y}, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  kiv_data_object_release(data);
}

}  // namespace
