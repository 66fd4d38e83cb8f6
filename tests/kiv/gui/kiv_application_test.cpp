// The standalone program's application object under Wine: the loop, its priorities and exit
// code, the tooltip popup over a real control, and the top-level window it runs.

#include "kiv/gui/kiv_application.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "kiv/gui/kiv_menu.h"
#include "kiv/gui/kiv_window.h"
#include "kiv/gui/kiv_window_rules.h"
#include "kiv/services/kiv_names.h"
#include "kiv/services/kiv_registry.h"
#include "tests/kiv/gui/window_fixture.h"
#include "tests/support/desktop.h"
#include "tests/support/registry_cleanup.h"
#include "tests/support/scripted_interaction.h"

namespace {

// An application whose start makes a top-level window and whose loop a script drives from a
// window timer; it records what the loop did.
class ScriptedApplication : public KivApplication {
 public:
  // Ends the window while the control in it still exists. Left to member order, the control,
  // declared last, would be destroyed first.
  ~ScriptedApplication() override { DestroyWindow(); }

  bool Start() override {
    ++starts;
    if (!start_answer) return false;
    // Still answers true, which leads Run into the case of a started application that has no main
    // window.
    if (!make_window) return true;
    window = std::make_unique<KivWindow>(this);
    if (!window->CreateTopLevel(nullptr, "Scripted", KivPoint(60, 60), KivSize(320, 200),
                                kKivWindowMinimizeBox, nullptr, nullptr)) {
      return false;
    }
    control.Make(window.get(), 100, 80, 60, 40, "control");
    control.Show(true);
    control.SetTooltip(tooltip_text.c_str());
    window->Show(true);
    ShowWindow(window->GetHandle(), SW_SHOW);
    desktop::Activate(window->GetHandle());
    // Ticks arrive as messages of the window, so the script runs inside the application's own loop
    // and can act on it from there.
    SetTimer(window->GetHandle(), 1, 5, &ScriptedApplication::Tick);
    return true;
  }
  void Shutdown() override {
    ++shutdowns;
    // Read here because Shutdown runs before Run returns, and the level the loop worked at may no
    // longer hold after that.
    thread_level_in_loop = GetThreadPriority(GetCurrentThread());
    DestroyWindow();
  }
  KivWindow* GetMainWindow() override { return window.get(); }

  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    // A timer procedure gets no pointer of the caller's, so the object is found through the
    // process-wide instance. The cast holds as long as that instance is a ScriptedApplication.
    auto* self = static_cast<ScriptedApplication*>(KivApplication::Instance());
    // The script is cleared only after it has returned, since a function object must not be
    // destroyed while it runs.
    if (self && self->script && self->script(*self)) self->script = nullptr;
  }

  void DestroyWindow() {
    // Shutdown and the destructor both come here, so the second call has to find nothing left to
    // do.
    if (!window) return;
    KillTimer(window->GetHandle(), 1);
    window->Destroy();
    window.reset();
  }

  bool start_answer = true;
  bool make_window = true;
  int starts = 0;
  int shutdowns = 0;
  int thread_level_in_loop = 0;
  std::string tooltip_text = "Tone";
  // Runs on every tick of the window's timer until it answers true.
  std::function<bool(ScriptedApplication&)> script;
  std::unique_ptr<KivWindow> window;
  ProbeRect control;
};

// The GUI thread's priority and the process's class come back after each test.
class KivApplicationTest : public testing::Test {
 protected:
  void TearDown() override {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    // Run lowers the thread's priority and changes the process's class, and both would otherwise
    // carry over into the tests that follow.
    SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
    desktop::Pump();
  }
};

TEST_F(KivApplicationTest, TheLoopRunsBetweenStartAndShutdownAndKeepsTheQuitCode) {
  ScriptedApplication application;
  ASSERT_EQ(KivApplication::Instance(), &application);
  ScriptedApplication second;
  EXPECT_EQ(KivApplication::Instance(), &application) << "the first one stays the process's";
  // Raised first, so that the normal class found afterwards must have been set by Run.
  SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
  application.script = [](ScriptedApplication&) {
    // The code posted with the quit message is the one GetExitCode hands out after the loop.
    PostQuitMessage(4);
    return true;
  };
  EXPECT_TRUE(application.Run("--flag"));
  EXPECT_EQ(application.GetCommandLineText(), "--flag");
  EXPECT_EQ(application.GetExitCode(), 4);
  EXPECT_EQ(application.shutdowns, 1);
  EXPECT_EQ(application.thread_level_in_loop, THREAD_PRIORITY_LOWEST);
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
  application.Cleanup();
  // Cleanup is what takes the tooltip's window down.
  EXPECT_EQ(application.GetTooltip().GetWindowHandle(), nullptr);
}

TEST_F(KivApplicationTest, AFailedStartRunsNoLoopAndNoShutdown) {
  ScriptedApplication application;
  application.start_answer = false;
  EXPECT_FALSE(application.Run(nullptr));
  EXPECT_EQ(application.starts, 1);
  EXPECT_EQ(application.shutdowns, 0);
  EXPECT_EQ(application.GetCommandLineText(), "");

  // Catches the message boxes, which would otherwise wait for somebody to press a button.
  ScriptedInteraction boxes;
  ScriptedApplication windowless;
  windowless.make_window = false;
  EXPECT_FALSE(windowless.Run(nullptr));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Missing object error.\n");
  EXPECT_EQ(boxes.boxes[0].caption, "Error");
  EXPECT_EQ(boxes.boxes[0].owner, nullptr);
  // Start succeeded here, but the loop never ran, so Shutdown is not called either.
  EXPECT_EQ(windowless.shutdowns, 0);
}

TEST_F(KivApplicationTest, ATooltipShowsBelowThePointerMeasuredByItsWidestLine) {
  ScriptedApplication application;
  application.tooltip_text = "Tone\nThe second line is the widest";
  // Shows after 20 milliseconds and stays for 30 seconds, so the popup is still up when it is
  // measured.
  application.SetTooltipTiming(20, 30000);
  RECT popup = {};
  POINT pointer = {};
  int ticks = 0;
  application.script = [&](ScriptedApplication& app) {
    // Moves the pointer only on the first tick, as further moves could restart the wait. The
    // control covers (100, 80) to (160, 120), so (120, 95) is inside it.
    if (++ticks == 1) desktop::MouseMove(app.window->GetHandle(), 120, 95);
    HWND tooltip = static_cast<HWND>(app.GetTooltip().GetWindowHandle());
    // The limit on ticks ends the loop even if no tooltip appears; the empty rectangle is then
    // reported after Run.
    if (app.GetTooltip().IsShown() || ticks > 400) {
      GetWindowRect(tooltip, &popup);
      GetCursorPos(&pointer);
      PostQuitMessage(0);
      return true;
    }
    return false;
  };
  ASSERT_TRUE(application.Run(nullptr));
  ASSERT_TRUE(popup.right > popup.left) << "the tooltip never showed";
  EXPECT_EQ(popup.left, pointer.x);
  EXPECT_EQ(popup.top, pointer.y + 18);

  // The widest line, in the system's status font, decides the width.
  NONCLIENTMETRICSA metrics = {};
  // The size in the structure and the size passed to the call have to agree.
  metrics.cbSize = 340;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 340, &metrics, 0));
  HFONT font = CreateFontIndirectA(&metrics.lfStatusFont);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE line = {};
  const char kWidest[] = "The second line is the widest";
  GetTextExtentPoint32A(dc, kWidest, sizeof kWidest - 1, &line);
  TEXTMETRICA text = {};
  GetTextMetricsA(dc, &text);
  // The old font goes back in before the new one is deleted, because a font still selected into a
  // device context can't be deleted properly.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  // The width is that of the longer line plus 6 pixels. The height below is two lines of text plus
  // 5.
  EXPECT_EQ(popup.right - popup.left, line.cx + 6);
  EXPECT_EQ(popup.bottom - popup.top, 2 * text.tmHeight + 5);
}

TEST_F(KivApplicationTest, TooltipsSwitchedOffInTheRegistryStartNoTimer) {
  // The random part gives each run registry keys of its own, which are removed again at the end.
  const std::string product = "LyrantTest" + kiv_make_uuid_prefix().substr(1, 8);
  KivRegistry registry;
  ASSERT_TRUE(registry.Init("Lyrant", product, "1.0", "", "", ".lxf", "lyrant-exchange-file"));
  ASSERT_TRUE(kiv_set_enable_tooltips(false));
  ScriptedApplication application;
  // With so short a delay a show timer would be pending soon after the pointer comes to rest, so
  // its absence over 40 ticks means something.
  application.SetTooltipTiming(5, 30000);
  bool ever_pending = false;
  int ticks = 0;
  application.script = [&](ScriptedApplication& app) {
    if (++ticks == 1) desktop::MouseMove(app.window->GetHandle(), 120, 95);
    // Gathered over all ticks, because a timer that was started and had run out would not show in
    // a single look at the end.
    ever_pending = ever_pending || app.GetTooltipTracker().IsShowPending();
    if (ticks < 40) return false;
    PostQuitMessage(0);
    return true;
  };
  ASSERT_TRUE(application.Run(nullptr));
  EXPECT_FALSE(application.AreTooltipsEnabled());
  EXPECT_FALSE(ever_pending);
  EXPECT_FALSE(application.GetTooltip().IsShown());
  remove_test_product_keys(product);
}

TEST_F(KivApplicationTest, TopLevelWindowsTakeTheirFrameMenuAndPlace) {
  KivMenuBar menu;
  ASSERT_TRUE(menu.Load("IDR_TEST_MENU", "IDR_ACCELERATOR"));
  KivWindow window(nullptr);
  // The icon's name matches no resource; the window must be created all the same.
  ASSERT_TRUE(window.CreateTopLevel(nullptr, "Framed", KivPoint(70, 50), KivSize(300, 180),
                                    kKivWindowMinimizeBox, &menu, "NoSuchIcon"));
  HWND handle = window.GetHandle();
  const LONG style = GetWindowLongA(handle, GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_EQ(GetMenu(handle), menu.GetMenu());
  RECT client = {};
  GetClientRect(handle, &client);
  // The size passed in is that of the client area, so it comes back unchanged although the window
  // has a menu bar.
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 180) << "the frame, caption and menu bar come on top";
  EXPECT_EQ(window.GetSize(), KivSize(300, 180));
  RECT outer = {};
  GetWindowRect(handle, &outer);
  EXPECT_EQ(outer.left, 70);
  EXPECT_EQ(outer.top, 50);
  char class_name[64] = {};
  GetClassNameA(handle, class_name, sizeof class_name);
  // Searching backwards from position 0 can only match at the start, so this tests for the prefix
  // made of the title and a colon.
  EXPECT_EQ(std::string(class_name).rfind("Framed:", 0), 0u) << class_name;
  window.Destroy();
  EXPECT_TRUE(IsMenu(menu.GetMenu())) << "the menu bar outlives the window";

  // Two windows of one title made at once still get classes of their own.
  KivWindow first(nullptr);
  KivWindow second(nullptr);
  ASSERT_TRUE(first.CreateTopLevel(nullptr, "Twin", KivPoint(10, 10), KivSize(100, 80), 2,
                                   nullptr, nullptr));
  ASSERT_TRUE(second.CreateTopLevel(nullptr, "Twin", KivPoint(20, 20), KivSize(100, 80), 2,
                                    nullptr, nullptr));
  // Neither window is destroyed until both exist; otherwise the second could simply reuse a class
  // name that had become free.
  first.Destroy();
  second.Destroy();

  KivWindow maximised(nullptr);
  ASSERT_TRUE(maximised.CreateTopLevel(nullptr, "Max", KivPoint(kKivNoPosition, kKivNoPosition),
                                       KivSize(200, 100), kKivWindowMaximizeBox, nullptr,
                                       nullptr));
  // A plain SW_SHOW is enough: a window created with the maximise box and no position comes up
  // maximised.
  ShowWindow(maximised.GetHandle(), SW_SHOW);
  EXPECT_TRUE(IsZoomed(maximised.GetHandle()));
  maximised.Destroy();
}

}  // namespace
