// Real windows under Wine driven by real input: painting into the back buffer and onto the
// screen, hit tests, capture and drags, the command chain, invalidation, focus, timers, menus,
// scrolling, drag and drop, and the window's refusals.

#include "kiv/gui/kiv_window.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "kiv/gui/kiv_clipboard.h"
#include "kiv/gui/kiv_consumer_data_object.h"
#include "kiv/gui/kiv_drag_drop.h"
#include "kiv/gui/kiv_menu.h"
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
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

TEST_F(WindowTest, TreePaintsIntoTheBackBufferAndOntoTheScreen) {
  ProbeRect a(kRed);
  ProbeRect b(kGreen);
  ProbeRect inner(kBlue);
  // Positions are relative to the parent. Inner sits at (5, 5) in a, which itself is at (10, 10),
  // so it covers the window from (15, 15) up to (35, 35).
  ASSERT_TRUE(a.Make(window, 10, 10, 100, 60, "a"));
  ASSERT_TRUE(b.Make(window, 60, 40, 100, 60, "b"));  // newer: on top of a
  ASSERT_TRUE(inner.Make(&a, 5, 5, 20, 20, "inner"));
  window->Invalidate(nullptr, false);
  // UpdateWindow delivers the pending paint message before it returns, so the pixels can be read
  // straight afterwards.
  UpdateWindow(Handle());
  desktop::Pump();

  // Each point singles out one case. (30, 50) lies in a alone and (150, 90) in b alone, while (70,
  // 50) lies in both, since a spans x 10 to 110 and b starts at 60.
  EXPECT_EQ(At(15, 15), kBlue);
  EXPECT_EQ(At(30, 50), kRed);
  EXPECT_EQ(At(70, 50), kGreen) << "the newer child is painted last";
  EXPECT_EQ(At(150, 90), kGreen);
  EXPECT_EQ(At(5, 5), WindowColour());
  EXPECT_EQ(At(kWidth - 1, kHeight - 1), WindowColour());
  EXPECT_FALSE(desktop::SaveScreenshot(Handle(), "kiv_window_tree").empty());

  // The hit test agrees: newest child first, the deepest rect wins.
  KivPoint local;
  // The local point is the window point minus the origins on the way down: 70 - 60 and 50 - 40
  // give (10, 10) in b. For inner, 16 - 10 - 5 and 17 - 10 - 5 give (1, 2).
  EXPECT_EQ(window->HitTest(KivPoint(70, 50), &local, true), &b);
  EXPECT_EQ(local, KivPoint(10, 10));
  EXPECT_EQ(window->HitTest(KivPoint(16, 17), &local, true), &inner);
  EXPECT_EQ(local, KivPoint(1, 2));
  // kWidth is the first column outside the window, so not even the window itself is hit there.
  EXPECT_EQ(window->HitTest(KivPoint(kWidth, 0), &local, true), nullptr);
}

TEST_F(WindowTest, InvalidationRepaintsOnlyWhatChanged) {
  ProbeRect a(kRed);
  ProbeRect b(kGreen);
  ASSERT_TRUE(a.Make(window, 10, 10, 50, 50, "a"));
  ASSERT_TRUE(b.Make(window, 200, 100, 50, 50, "b"));
  window->Invalidate(nullptr, false);
  UpdateWindow(Handle());
  desktop::Pump();
  // The full repaint above has filled both lists. They are emptied so that the next checks see
  // only the paints caused by the small invalidation.
  a.painted.clear();
  b.painted.clear();

  const KivRectangle corner(0, 0, 10, 10);
  // The rectangle is in a's own coordinates, and the probe records the painted area in the same
  // system, so the two can be compared directly.
  a.Invalidate(&corner, false);
  UpdateWindow(Handle());
  desktop::Pump();
  ASSERT_EQ(a.painted.size(), 1u);
  EXPECT_EQ(a.painted[0], corner);
  EXPECT_TRUE(b.painted.empty());

  // Moving a rect repaints where it was and where it is.
  a.painted.clear();
  // The move goes from (200, 100) to (100, 100). The point (225, 125) lies only in the old place
  // and (125, 125) only in the new one, and neither place touches a.
  b.MoveTo(KivPoint(100, 100), false);
  UpdateWindow(Handle());
  desktop::Pump();
  EXPECT_TRUE(a.painted.empty());
  EXPECT_EQ(At(225, 125), WindowColour());
  EXPECT_EQ(At(125, 125), kGreen);

  // A hidden rect is neither painted nor hit; showing it paints it again.
  b.painted.clear();
  b.Show(false);
  window->Invalidate(nullptr, false);
  UpdateWindow(Handle());
  EXPECT_TRUE(b.painted.empty());
  EXPECT_EQ(At(125, 125), WindowColour());
  // With b hidden the hit falls through to the window behind it. The local point is optional here:
  // a null pointer is passed for it.
  EXPECT_EQ(window->HitTest(KivPoint(125, 125), nullptr, true), window);
  // No Invalidate call follows, so showing the rect has to mark its area for repainting by itself.
  b.Show(true);
  UpdateWindow(Handle());
  EXPECT_EQ(At(125, 125), kGreen);
}

TEST_F(WindowTest, RealMouseInputIsHitTestedCapturedAndDragged) {
  ProbeRect a(kRed);
  ProbeRect off(kBlue);
  ASSERT_TRUE(a.Make(window, 20, 20, 40, 40, "a"));
  ASSERT_TRUE(off.Make(window, 200, 20, 40, 40, "disabled"));
  off.Enable(false);
  // The probe now follows the mouse while it is held. The press at (30, 35) grabs a at (10, 15)
  // from its corner, and that offset stays fixed during the drag.
  a.drags = true;

  desktop::MouseMove(Handle(), 30, 35);
  desktop::LeftDown(Handle(), 30, 35);
  ASSERT_TRUE(desktop::PumpUntil([&] { return a.Count("down") == 1; }));
  EXPECT_EQ(a.Last("down")->point, KivPoint(10, 15));
  EXPECT_EQ(window->GetCaptured(), &a);
  EXPECT_TRUE(a.HasFocus());

  // Dragged beyond the window's left edge: the captured rect follows with negative coordinates.
  desktop::MouseMove(Handle(), -15, 70);
  // The pointer at (-15, 70) minus the grab offset (10, 15) gives (-25, 55). This needs the
  // capture, because the pointer has left the window and no hit test would find a there.
  ASSERT_TRUE(desktop::PumpUntil([&] { return a.GetPosition() == KivPoint(-25, 55); }));
  desktop::MouseMove(Handle(), 130, 100);
  ASSERT_TRUE(desktop::PumpUntil([&] { return a.GetPosition() == KivPoint(120, 85); }));
  desktop::LeftUp(Handle(), 130, 100);
  // Input arrives through the message queue, so the test pumps until the release was seen before
  // it checks the capture. The probe must hear of the lost capture exactly once.
  ASSERT_TRUE(desktop::PumpUntil([&] { return a.Count("up") == 1; }));
  EXPECT_EQ(window->GetCaptured(), nullptr);
  EXPECT_EQ(a.Count("released"), 1);
  UpdateWindow(Handle());
  EXPECT_EQ(At(125, 90), kRed) << "drawn at its new place";
  EXPECT_EQ(At(25, 25), WindowColour()) << "and gone from the old one";

  // A press on a disabled rect reaches the nearest enabled rect under the point: the window.
  desktop::LeftClick(Handle(), 210, 30);
  desktop::Pump();
  EXPECT_EQ(off.Count("down"), 0);
  // The point is in the window's own coordinates, which shows that the window handled the press
  // itself.
  EXPECT_EQ(window->GetLastMousePoint(), KivPoint(210, 30));

  // Modifiers come with the event (Wine's injected input does not hold Shift for the mouse: the
  // message says so itself).
  PostMessageA(Handle(), WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT | MK_CONTROL, MAKELPARAM(130, 100));
  PostMessageA(Handle(), WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(130, 100));
  ASSERT_TRUE(desktop::PumpUntil([&] { return a.Count("up") == 2; }));
  EXPECT_EQ(a.Last("down")->modifiers, kiv_modifier_shift | kiv_modifier_ctrl);
  EXPECT_EQ(a.GetLastModifiers(), kiv_modifier_shift);
}

TEST_F(WindowTest, CommandsAndKeysTravelUpTheChain) {
  ProbeRect panel;
  ProbeRect leaf(kRed);
  ASSERT_TRUE(panel.Make(window, 10, 10, 200, 150, "panel"));
  ASSERT_TRUE(leaf.Make(&panel, 10, 10, 50, 50, "leaf"));
  // The first value says whether the command is enabled. Panel knows both commands but has 202
  // disabled, and leaf knows neither, so a command sent to the focused leaf has to climb.
  panel.commands[201] = {true, "", false, false};
  panel.commands[202] = {false, "", false, false};
  // The click gives leaf the focus, and the focus holder is where commands and keys start their
  // way up. Without it the following messages would not begin at leaf.
  desktop::LeftClick(Handle(), 30, 30);
  ASSERT_TRUE(desktop::PumpUntil([&] { return leaf.HasFocus(); }));
  EXPECT_EQ(window->GetFocusPathState(), KivCommandHandler::FocusPath::kActive);

  // From a menu (high word 0): the leaf passes it on, the panel takes it.
  SendMessageA(Handle(), WM_COMMAND, MAKEWPARAM(201, 0), 0);
  EXPECT_EQ(panel.done, std::vector<int>({201}));
  // From an accelerator (high word 1) a disabled command is not run; from a menu it is.
  SendMessageA(Handle(), WM_COMMAND, MAKEWPARAM(202, 1), 0);
  EXPECT_EQ(panel.done, std::vector<int>({201}));
  SendMessageA(Handle(), WM_COMMAND, MAKEWPARAM(202, 0), 0);
  EXPECT_EQ(panel.done, std::vector<int>({201, 202}));
  // Nobody below takes it: the root above the window does.
  SendMessageA(Handle(), WM_COMMAND, MAKEWPARAM(999, 0), 0);
  EXPECT_EQ(root.done, std::vector<int>({999}));

  // Real keys reach the holder and travel up; a key without a code is not delivered.
  desktop::KeyDown('K');
  desktop::KeyUp('K');
  desktop::KeyDown(VK_F1);
  desktop::KeyUp(VK_F1);
  desktop::KeyDown(VK_CONTROL);
  desktop::KeyDown(VK_LEFT);
  desktop::KeyUp(VK_LEFT);
  desktop::KeyUp(VK_CONTROL);
  desktop::Pump();
  // The test leaves open whether the press of Control itself is recorded. It therefore asks for at
  // least two keys and looks at the first and the last instead of a fixed count.
  ASSERT_GE(leaf.keys.size(), 2u);
  EXPECT_EQ(leaf.keys[0].first, kiv_key_char('K'));
  EXPECT_EQ(leaf.keys.back().first, kiv_key_left);
  EXPECT_EQ(leaf.keys.back().second, kiv_modifier_ctrl);
  for (const auto& key : leaf.keys) EXPECT_NE(key.first, kiv_key_none);
  // Leaf and panel do not consume the key, so it also shows up at the root, the top of the chain.
  EXPECT_EQ(root.keys.front(), kiv_key_char('K'));
}

TEST_F(WindowTest, MenuItemsFollowTheFocusHolderWhenTheyOpen) {
  ProbeRect leaf;
  ASSERT_TRUE(leaf.Make(window, 10, 10, 50, 50, "leaf"));
  leaf.commands[101] = {false, "", false, false};
  leaf.commands[201] = {true, "&Duplicate", true, true};
  leaf.RequestFocus();
  KivMenuBar bar;
  ASSERT_TRUE(bar.Load("IDR_TEST_MENU", "IDR_ACCELERATOR"));
  HMENU file = GetSubMenu(bar.GetMenu(), 0);
  HMENU edit = GetSubMenu(bar.GetMenu(), 1);
  // Sending the message by hand runs the same update as opening the menu, without a menu loop that
  // would block the test. The first parameter is the popup, the second its position in the bar.
  SendMessageA(Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  SendMessageA(Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit), 1);
  EXPECT_TRUE(GetMenuState(file, 101, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(file, 102, MF_BYCOMMAND) & MF_GRAYED) << "nobody enables Exit";
  // For 201 the focus holder supplies the state and a new label. Command 202 has no such entry, so
  // its text below is still the one from the resource.
  EXPECT_FALSE(GetMenuState(edit, 201, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(edit, 201, MF_BYCOMMAND) & MF_CHECKED);
  char text[64];
  GetMenuStringA(edit, 201, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Duplicate\tCtrl+C") << "the accelerator text stays";
  GetMenuStringA(edit, 202, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Paste\tCtrl+V");
}

TEST_F(WindowTest, ContextMenuIsScriptedThroughTheHook) {
  // The script takes the place of the user: it intercepts the popup and returns a chosen command,
  // so no menu waits for a click.
  ScriptedInteraction script;
  KivMenuBar main_bar;
  ASSERT_TRUE(main_bar.Load("IDR_TEST_MENU", "IDR_ACCELERATOR"));
  window->SetMainMenuBar(&main_bar);
  ProbeRect leaf(kGreen);
  ASSERT_TRUE(leaf.Make(window, 10, 10, 80, 80, "leaf"));
  // The list mixes the kinds of entry: 0 becomes a separator, 201 takes its label from the main
  // menu bar, and 30101 and 30500 lie in the range that is not looked up in a bar. Of these two,
  // 30500 ends up as N/A.
  leaf.context_menu = {30101, 0, 201, 30500};
  leaf.commands[201] = {true, "", false, false};
  std::vector<std::string> labels;
  // The labels are copied while the popup is open, since the test has no claim on the handle once
  // the menu is done. GetMenuItemID answers 0 for a separator, which is noted as a dash.
  script.on_menu = [&](void* menu) {
    HMENU popup = static_cast<HMENU>(menu);
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
      char text[64] = {};
      GetMenuStringA(popup, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      labels.push_back(GetMenuItemID(popup, i) == 0 ? "-" : text);
    }
  };
  script.ChooseFromMenu(201);
  desktop::MouseMove(Handle(), 40, 50);
  desktop::RightDown(Handle(), 40, 50);
  desktop::RightUp(Handle(), 40, 50);
  ASSERT_TRUE(desktop::PumpUntil([&] { return !leaf.done.empty(); }));
  EXPECT_EQ(leaf.done, std::vector<int>({201}));
  ASSERT_EQ(script.menus.size(), 1u);
  // The menu must open where the button was pressed. Popup positions are in screen coordinates, so
  // the client point is converted before comparing.
  POINT screen = {40, 50};
  ClientToScreen(Handle(), &screen);
  EXPECT_EQ(script.menus[0].x, screen.x);
  EXPECT_EQ(script.menus[0].y, screen.y);
  EXPECT_EQ(labels, std::vector<std::string>({"&Rename\tF2", "-", "&Copy\tCtrl+C", "N/A"}));

  // A command below 30000 that no menu bar knows abandons the menu.
  leaf.context_menu = {201, 4242};
  // The handler is called directly, without input. The unknown command 4242 spoils the whole menu
  // even though 201 is known, and the unchanged count below shows that no popup was opened.
  EXPECT_FALSE(leaf.OnRButtonDown(KivPoint(5, 5), 0));
  EXPECT_EQ(script.menus.size(), 1u);
  // A root without a context menu answers false.
  EXPECT_FALSE(window->OnRButtonDown(KivPoint(300, 200), 0));
  // The bar is local to this test while the window belongs to the fixture, so the window must let
  // go of the bar before it is destroyed.
  window->SetMainMenuBar(nullptr);
}

TEST_F(WindowTest, FocusComesBackAfterTheWindowIsDeactivatedAndActivated) {
  ProbeRect a(kRed);
  ProbeRect b(kBlue);
  ASSERT_TRUE(a.Make(window, 10, 10, 50, 50, "a"));
  ASSERT_TRUE(b.Make(window, 100, 10, 50, 50, "b"));
  desktop::LeftClick(Handle(), 110, 20);
  ASSERT_TRUE(desktop::PumpUntil([&] { return b.HasFocus(); }));

  // Another window of the same tree becomes active: the deactivated window hands the focus to
  // the command parent, and the new window takes it from there.
  KivWindow* other = MakeWindow("Other", 420, 40);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(desktop::PumpUntil([&] { return other->HasFocus(); }));
  // The focus has moved to the other window, but b keeps a mark that it was the last holder here.
  // Activation uses that mark to find its way back.
  EXPECT_EQ(b.GetFocusPathState(), KivCommandHandler::FocusPath::kRemembered);
  EXPECT_EQ(window->GetFocusPathState(), KivCommandHandler::FocusPath::kNone);

  // Nothing is clicked here, so b can only regain the focus through the remembered path.
  desktop::Activate(Handle());
  ASSERT_TRUE(desktop::PumpUntil([&] { return b.HasFocus(); }))
      << "activation gives the focus back to the rect that had it";
  EXPECT_FALSE(a.HasFocus());
}

TEST_F(WindowTest, TimerTicksReachStartedRectsOnly) {
  ProbeRect a;
  ProbeRect b;
  ASSERT_TRUE(a.Make(window, 0, 0, 10, 10, "a"));
  ASSERT_TRUE(b.Make(window, 20, 0, 10, 10, "b"));
  window->SetPeriod(10);
  a.StartTimer();
  // Ticks come through the message queue and their timing is coarse, so the test waits for at
  // least three and does not count on an exact number.
  ASSERT_TRUE(desktop::PumpUntil([&] { return a.ticks >= 3; }));
  EXPECT_EQ(b.ticks, 0);
  a.StopTimer();
  // The first pump lets ticks that were already on their way arrive before the count is taken. The
  // second spans six periods of 10 milliseconds, in which a timer still running would show itself.
  desktop::Pump(60);
  const int ticks = a.ticks;
  desktop::Pump(60);
  EXPECT_EQ(a.ticks, ticks);
  EXPECT_EQ(window->GetTimerId(), 0u) << "the timer ends with its last client";
  // A rect that leaves the window leaves its timer too.
  b.StartTimer();
  // No messages are pumped between start and destruction, so b cannot have had a tick before it
  // left. Any tick counted below would have been sent to a destroyed rect.
  b.Destroy();
  desktop::Pump(60);
  EXPECT_EQ(b.ticks, 0);
}

TEST_F(WindowTest, ScrollBarsWheelAndScrollMessagesMoveTheContent) {
  const KivScrollRange range = {600, 200};
  ProbeRect pane(kGreen);
  const KivPoint at(10, 10);
  const KivSize size(200, 200);
  // Only one range is given and it creates the vertical bar; there is no horizontal one. The bar
  // takes its thickness out of the client width, as the check below states.
  ASSERT_TRUE(pane.Create(window, &at, &size, nullptr, &range, 1, "pane", KivBackground()));
  ASSERT_NE(pane.GetVerticalBar(), nullptr);
  EXPECT_EQ(pane.GetClientSize().width, 200 - KivActiveRect::VerticalBarWidth());
  ProbeRect item(kRed);
  ASSERT_TRUE(item.Make(&pane, 20, 100, 30, 30, "item"));

  // A missing target and a movement along an axis without a bar are both refused with false, and
  // the content stays where it is.
  EXPECT_FALSE(pane.ScrollTo(nullptr));
  const KivPoint sideways(5, 0);
  EXPECT_FALSE(pane.ScrollTo(&sideways)) << "no horizontal bar";
  EXPECT_FALSE(pane.ScrollBy(KivPoint(-5, 0)));

  // Real wheel input: a notch away from the user scrolls up, so first turn it towards the user.
  desktop::MouseMove(Handle(), 50, 50);
  INPUT wheel = {};
  wheel.type = INPUT_MOUSE;
  wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
  // The field is unsigned, so the negative delta is passed by a cast and read back as signed. One
  // notch towards the user scrolls down by 10 pixels and moves item from y 100 to 90.
  wheel.mi.mouseData = static_cast<DWORD>(-WHEEL_DELTA);
  SendInput(1, &wheel, sizeof wheel);
  ASSERT_TRUE(desktop::PumpUntil([&] { return pane.GetScrollPosition().y == 10; }));
  EXPECT_EQ(item.GetPosition(), KivPoint(20, 90));
  EXPECT_EQ(pane.GetVerticalBar()->GetValue(), 10);

  // The bar's own messages: a line down is 10 pixels, the thumb goes where it is put.
  SendMessageA(Handle(), WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0),
               reinterpret_cast<LPARAM>(pane.GetVerticalBar()->GetNativeWindow()));
  EXPECT_EQ(pane.GetScrollPosition().y, 20);
  SendMessageA(Handle(), WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0),
               reinterpret_cast<LPARAM>(pane.GetVerticalBar()->GetNativeWindow()));
  // A page is 200 pixels, the second number of the range: 20 + 200 = 220.
  EXPECT_EQ(pane.GetScrollPosition().y, 220);
  // Scrolling by far stops at the bar's maximum plus its thickness minus the extent.
  EXPECT_TRUE(pane.ScrollBy(KivPoint(0, -10000)));
  EXPECT_EQ(pane.GetScrollPosition().y, 600 + KivActiveRect::VerticalBarWidth() - 200);
  EXPECT_TRUE(pane.ScrollBy(KivPoint(0, 10000)));
  EXPECT_EQ(pane.GetScrollPosition().y, 0);
  EXPECT_EQ(item.GetPosition(), KivPoint(20, 100));
  UpdateWindow(Handle());
  // The pane starts at (10, 10) and item at (20, 100) inside it, so item begins at (30, 110) in
  // the window. The point read is 5 pixels further in each direction.
  EXPECT_EQ(At(10 + 25, 10 + 105), kRed);
}

// A plug-in's window: a child of the host's window, which the host may size to nothing.
TEST_F(WindowTest, ChildWindowSurvivesSizeZeroAndADisplayChange) {
  // Message boxes are caught here, and the list must still be empty at the end: shrinking to
  // nothing is normal for a child window and must not be reported as a surface error.
  ScriptedInteraction boxes;
  KivWindow editor(nullptr);
  ASSERT_TRUE(editor.Create(Handle(), "Editor", KivSize(200, 150), nullptr, nullptr,
                            KivBackground(KivBackground::kWindow)));
  EXPECT_TRUE(GetWindowLongPtrA(editor.GetHandle(), GWL_STYLE) & WS_CHILD);
  editor.Show(true);
  ProbeRect a(kRed);
  ASSERT_TRUE(a.Make(&editor, 10, 10, 50, 50, "a"));
  MoveWindow(editor.GetHandle(), 0, 0, 0, 0, TRUE);
  desktop::Pump();
  EXPECT_EQ(editor.GetSize(), KivSize());
  EXPECT_EQ(editor.GetBackBuffer(), nullptr) << "no back buffer for an empty client area";
  // The window had no back buffer at size zero, so growing again has to create a new one before
  // anything can be painted.
  MoveWindow(editor.GetHandle(), 20, 30, 200, 150, TRUE);
  // The message is sent by hand because Windows sends it only for a real mode change. The
  // parameters are the colour depth in bits and the new screen size.
  SendMessageA(editor.GetHandle(), WM_DISPLAYCHANGE, 24, MAKELPARAM(1280, 1024));
  editor.Invalidate(nullptr, false);
  UpdateWindow(editor.GetHandle());
  desktop::Pump();
  EXPECT_EQ(editor.GetSize(), KivSize(200, 150));
  // The child is at (20, 30) in the host and a covers (10, 10) to (60, 60) inside it, so (40, 50)
  // falls on a. The next point, (120, 130), lies in the child beyond a.
  EXPECT_EQ(At(20 + 20, 30 + 20), kRed) << "seen through the host's window";
  EXPECT_EQ(At(20 + 100, 30 + 100), WindowColour());
  EXPECT_TRUE(boxes.boxes.empty());
  a.Destroy();
  editor.Destroy();
}

TEST(KivWindowCreate, EmptySizeIsRefusedCleanly) {
  ScriptedInteraction boxes;
  KivWindow window(nullptr);
  // One zero dimension is enough to refuse the window. The failure must be reported once and leave
  // neither a handle nor a back buffer behind.
  EXPECT_FALSE(window.Create(nullptr, "Empty", KivSize(0, 100), nullptr, nullptr, 0));
  EXPECT_EQ(window.GetHandle(), nullptr);
  EXPECT_FALSE(window.IsCreated());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Surface creation error.\n");
  EXPECT_EQ(window.GetBackBuffer(), nullptr);
}

TEST(KivWindowCreate, WithoutOleTheWindowHasNoDropTarget) {
  bool created = false;
  bool has_target = true;
  HRESULT after = E_FAIL;
  // The COM threading model is chosen per thread, so a separate thread is used. Registering a drop
  // target needs OLE, and OLE cannot be initialised on a thread that is already multi-threaded.
  std::thread host([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);  // a host thread in the multi-threaded room
    {
      ScriptedInteraction boxes;
      KivWindow window(nullptr);
      created = window.Create(nullptr, "Mta", KivSize(100, 100), nullptr, nullptr, 0);
      has_target = window.HasDropTarget();
      window.Destroy();
      // Going without a drop target is accepted quietly: creation succeeds and no message appears.
      EXPECT_TRUE(boxes.boxes.empty());
    }
    // The host's own initialisation is untouched: a second one is counted, not refused.
    after = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CoUninitialize();
    CoUninitialize();
  });
  // The thread writes to locals of this test, so they may be read only after the join.
  host.join();
  EXPECT_TRUE(created);
  EXPECT_FALSE(has_target);
  EXPECT_EQ(after, S_FALSE);
}

}  // namespace

namespace {

// A provider with exchange text, released at the end of the test.
struct DraggedData {
  DraggedData() : data(KivProviderDataObject::Create()) {
    data->SetText(0, kiv_clipboard_exchange_xml(), "<dragged/>");
  }
  ~DraggedData() { kiv_data_object_release(data); }
  // The cast first goes down to the provider, the class that also implements IDataObject, and then
  // converts to that interface. It is valid only because data was created as a provider.
  IDataObject* Com() const { return static_cast<KivProviderDataObject*>(data); }
  KivDataObject* data;
};

// OLE passes drag positions in screen coordinates, while the tests think in client coordinates of
// a window.
POINTL ScreenPoint(HWND window, int x, int y) {
  POINT point = {x, y};
  ClientToScreen(window, &point);
  return POINTL{point.x, point.y};
}

TEST_F(WindowTest, DropTargetOffersTheDragUpTheChain) {
  ProbeRect panel(kGreen);
  ProbeRect slot(kRed);
  ASSERT_TRUE(panel.Make(window, 10, 10, 200, 150, "panel"));
  ASSERT_TRUE(slot.Make(&panel, 20, 20, 40, 40, "slot"));
  panel.drop_answer = kiv_drop_copy;  // the slot refuses, its parent takes it
  panel.dropped_format = kiv_clipboard_exchange_xml();
  ASSERT_TRUE(window->HasDropTarget());
  DraggedData dragged;
  IDropTarget* target = window;
  // The effect goes both ways: it carries the allowed effects in and the chosen one out. It is
  // therefore set again before a call that should offer both.
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  ASSERT_EQ(target->DragEnter(dragged.Com(), MK_LBUTTON, ScreenPoint(Handle(), 40, 40), &effect),
            S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(slot.Count("drag-enter"), 1);
  // The point (40, 40) lies in slot, which is asked first. Panel then gets the same point in its
  // own coordinates, 40 - 10 = 30 on both axes.
  EXPECT_EQ(panel.Last("drag-enter")->point, KivPoint(30, 30));
  EXPECT_EQ(window->GetDropTargetRect(), &panel);

  effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  // The point (100, 100) is outside slot, which ends at 70, but still inside panel.
  ASSERT_EQ(target->DragOver(MK_LBUTTON, ScreenPoint(Handle(), 100, 100), &effect), S_OK);
  EXPECT_EQ(panel.Count("drag-over"), 1);
  // The answer changes between hovering and dropping, which shows that the drop asks again and
  // reports the new answer, not the copy agreed on before.
  panel.drop_answer = kiv_drop_move;
  ASSERT_EQ(target->Drop(dragged.Com(), 0, ScreenPoint(Handle(), 100, 100), &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
  EXPECT_EQ(panel.Last("drop")->point, KivPoint(90, 90));
  EXPECT_EQ(panel.dropped_text, "<dragged/>");
  EXPECT_EQ(window->GetDropTargetRect(), nullptr);

  // Leaving over nobody: the target hears it; a drag nobody accepts shows no effect and drops
  // nothing.
  effect = DROPEFFECT_COPY;
  target->DragEnter(dragged.Com(), MK_LBUTTON, ScreenPoint(Handle(), 40, 40), &effect);
  // Panel reaches only to (210, 160), so (300, 200) is over the bare window. The rect that had
  // accepted the drag must be told that it left.
  ASSERT_EQ(target->DragOver(MK_LBUTTON, ScreenPoint(Handle(), 300, 200), &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(panel.Count("drag-leave"), 1);
  // A drop that nobody takes still succeeds as a call; only the effect tells the source that
  // nothing happened.
  ASSERT_EQ(target->Drop(dragged.Com(), 0, ScreenPoint(Handle(), 300, 200), &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(panel.Count("drop"), 1);

  // The protocol's errors.
  EXPECT_EQ(target->DragEnter(nullptr, 0, ScreenPoint(Handle(), 0, 0), &effect), E_INVALIDARG);
  EXPECT_EQ(target->DragOver(0, ScreenPoint(Handle(), 0, 0), nullptr), E_INVALIDARG);
  // The last drop ended the drag and the refused DragEnter did not begin a new one, so moving and
  // leaving are out of order here.
  EXPECT_EQ(target->DragOver(0, ScreenPoint(Handle(), 0, 0), &effect), E_UNEXPECTED);
  EXPECT_EQ(target->DragLeave(), E_UNEXPECTED);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(target->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // A successful QueryInterface hands out a reference that the caller has to give back.
  unknown->Release();
  EXPECT_EQ(target->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&unknown)),
            E_NOINTERFACE);
}

// A drag from one window to another, its drop side played through the windows' own drop targets
// as OLE's loop would.
TEST_F(WindowTest, DragFromOneWindowToAnotherDeliversTheData) {
  KivWindow* second = MakeWindow("Second", 420, 40);
  ASSERT_NE(second, nullptr);
  ProbeRect source(kRed);
  ProbeRect destination(kBlue);
  ASSERT_TRUE(source.Make(window, 10, 10, 50, 50, "source"));
  ASSERT_TRUE(destination.Make(second, 10, 10, 50, 50, "destination"));
  destination.drop_answer = kiv_drop_move;
  destination.dropped_format = kiv_clipboard_exchange_xml();
  // The source holds the capture before the drag, so that the check inside the loop can show it
  // was let go.
  source.CaptureMouse();

  ScriptedInteraction script;
  // This function replaces OLE's drag loop and runs inside kiv_do_drag_drop. It plays both sides
  // in the order OLE uses, leaving the first window before entering the second, and writes the
  // final effect back for the source.
  script.drag_loop = [&](void* data, void* drop_source, unsigned long allowed,
                         unsigned long* effect) {
    EXPECT_EQ(allowed, static_cast<unsigned long>(DROPEFFECT_COPY | DROPEFFECT_MOVE));
    EXPECT_EQ(window->GetCaptured(), nullptr) << "the capture is released first";
    auto* com = static_cast<IDataObject*>(data);
    auto* feedback = static_cast<IDropSource*>(drop_source);
    // With the left button still held the source wants the drag to go on. Further down the same
    // question without the button yields the drop.
    EXPECT_EQ(feedback->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK);
    IDropTarget* from = window;
    IDropTarget* to = second;
    DWORD shown = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    from->DragEnter(com, MK_LBUTTON, ScreenPoint(Handle(), 20, 20), &shown);
    from->DragLeave();
    to->DragEnter(com, MK_LBUTTON, ScreenPoint(second->GetHandle(), 30, 30), &shown);
    to->DragOver(MK_LBUTTON, ScreenPoint(second->GetHandle(), 35, 35), &shown);
    EXPECT_EQ(feedback->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
    to->Drop(com, 0, ScreenPoint(second->GetHandle(), 35, 35), &shown);
    *effect = shown;
    return KivDragLoopResult::Dropped;
  };
  DraggedData dragged;
  EXPECT_EQ(kiv_do_drag_drop(&source, dragged.data, nullptr), kiv_drag_moved);
  EXPECT_EQ(destination.Last("drop")->point, KivPoint(25, 25));
  KivPoint mapped;
  ASSERT_TRUE(source.MapPointTo(KivPoint(0, 0), &destination, &mapped)) << "across windows";
  // Both rects sit at (10, 10) in their windows, so only the distance between the windows remains:
  // the first is at x 40 and the second at x 420, with equal heights.
  EXPECT_EQ(mapped, KivPoint(40 - 420, 0));
  EXPECT_EQ(destination.dropped_text, "<dragged/>");
  EXPECT_EQ(source.Count("drop"), 0);

  // The loop's other ends.
  struct Case {
    KivDragLoopResult loop;
    DWORD effect;
    KivDragResult result;
  } cases[] = {
      {KivDragLoopResult::Dropped, DROPEFFECT_COPY, kiv_drag_copied},
      {KivDragLoopResult::Dropped, DROPEFFECT_NONE, kiv_drag_other_effect},
      {KivDragLoopResult::Cancelled, DROPEFFECT_NONE, kiv_drag_cancelled},
      {KivDragLoopResult::Failed, DROPEFFECT_NONE, kiv_drag_failed},
  };
  // Each case fixes how the loop ends and which effect it leaves, and checks the result the caller
  // gets. A drop with no effect is not a cancelled drag: it has a result of its own.
  for (const Case& c : cases) {
    script.drag_loop = [&](void*, void*, unsigned long, unsigned long* effect) {
      *effect = c.effect;
      return c.loop;
    };
    EXPECT_EQ(kiv_do_drag_drop(&source, dragged.data, nullptr), c.result);
  }
  KivConsumerDataObject foreign(nullptr);
  EXPECT_EQ(kiv_do_drag_drop(&source, &foreign, nullptr), kiv_drag_failed);
  EXPECT_EQ(kiv_do_drag_drop(nullptr, dragged.data, nullptr), kiv_drag_failed);
}

// OLE's own drag loop, driven by real mouse input from another thread.
TEST_F(WindowTest, RealDragLoopDropsIntoTheOtherWindow) {
  KivWindow* second = MakeWindow("Second", 420, 40);
  ASSERT_NE(second, nullptr);
  // Creating the second window may have taken the activation, so the first is made active again
  // before real input is sent.
  desktop::Activate(Handle());
  ProbeRect source(kRed);
  ProbeRect destination(kBlue);
  ASSERT_TRUE(source.Make(window, 10, 10, 50, 50, "source"));
  ASSERT_TRUE(destination.Make(second, 10, 10, 80, 80, "destination"));
  destination.drop_answer = kiv_drop_copy;
  destination.dropped_format = kiv_clipboard_exchange_xml();
  DraggedData dragged;
  KivDragResult result = kiv_drag_failed;
  HWND to = second->GetHandle();
  // The drag loop blocks this thread inside the press handler until the button is released, so the
  // mouse has to be moved from another thread.
  source.on_press = [&] {
    std::thread mover([to] {
      // The pause gives the drag loop time to start. Eleven moves then go from (0, 0) to (50, 50)
      // in steps of 5, which takes about half a second in all, well within the 5 seconds allowed
      // below.
      Sleep(200);
      for (int step = 0; step <= 10; ++step) {
        desktop::SendMouseOnly(to, 5 * step, 5 * step, 0);
        Sleep(30);
      }
      desktop::SendMouseOnly(to, 50, 50, MOUSEEVENTF_LEFTUP);
    });
    result = kiv_do_drag_drop(&source, dragged.data, nullptr);
    // The thread is joined before the handler returns, so it cannot outlive the test, and result
    // is set by the time the waiting loop looks at the drop count again.
    mover.join();
  };
  desktop::MouseMove(Handle(), 30, 30);
  desktop::LeftDown(Handle(), 30, 30);
  ASSERT_TRUE(desktop::PumpUntil([&] { return destination.Count("drop") == 1; }, 5000));
  EXPECT_EQ(result, kiv_drag_copied);
  EXPECT_EQ(destination.dropped_text, "<dragged/>");
  EXPECT_GE(destination.Count("drag-enter"), 1);
}

}  // namespace
