// Without a hook, the load message opens its box on a thread of its own: the host's call returns
// at once, and the plug-in file stays loaded until the user closes the box.

#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "tests/hosts/rtas/rtas_kit_side.h"
#include "tests/support/desktop.h"

namespace {

// The first message box of this process; null for none.
HWND FindBox() {
  struct Search {
    DWORD process;
    HWND box;
  } search{GetCurrentProcessId(), nullptr};
  EnumWindows(
      [](HWND window, LPARAM parameter) -> BOOL {
        Search* search = reinterpret_cast<Search*>(parameter);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        char name[16] = {};
        GetClassNameA(window, name, sizeof name);
        if (process != search->process || std::strcmp(name, "#32770") != 0) return TRUE;
        search->box = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.box;
}

// The texts of the box's items, one after the other.
std::string BoxTexts(HWND box) {
  std::string texts;
  EnumChildWindows(
      box,
      [](HWND item, LPARAM parameter) -> BOOL {
        char text[256] = {};
        GetWindowTextA(item, text, sizeof text);
        *reinterpret_cast<std::string*>(parameter) += std::string(text) + "\n";
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

TEST(RtasReportBoxTest, TheLoadMessageOpensItsBoxWithoutHoldingUpTheHostsCall) {
  RtasFolder folder;  // no VST build beside the plug-in
  RtasPlugIn plug_in;
  std::string error;
  ASSERT_TRUE(plug_in.Load(folder.PlugInFile(), &error)) << error;
  plug_in.UseDefaultReports();
  // Returns while the box is open: nobody answers it before the call has returned.
  EXPECT_EQ(plug_in.Create(plug_in.TypeOf(2, 2)), nullptr);

  // The box's items come after the box itself: wait for its text.
  const std::string message = "The plug-in failed to load.";
  HWND box = nullptr;
  EXPECT_TRUE(desktop::PumpUntil(
      [&] {
        box = FindBox();
        return box && BoxTexts(box).find(message) != std::string::npos;
      },
      10000))
      << (box ? BoxTexts(box) : "no box");
  ASSERT_TRUE(box);
  desktop::Pump(300);  // the box paints itself on its own thread
  desktop::SaveScreenshot(box, "rtas_load_message");

  // The host lets go of the plug-in file; the box keeps it until it is closed.
  plug_in.Unload();
  EXPECT_TRUE(PluginModule::IsLoaded(folder.PlugInFile()));
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(desktop::PumpUntil([&] { return !PluginModule::IsLoaded(folder.PlugInFile()); },
                                 10000));
}

}  // namespace

#endif
