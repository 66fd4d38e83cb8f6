// The standalone program's main window, in this test program with the program's menus and art:
// the instrument window with its toolbar, splitter and panel at the default size, its timer
// carrying the panel's reports and the MIDI program changes to the GUI thread (never under an
// open dialog), Exit that ends the program the way the close box does, and the window coming
// back where it was closed wherever the taskbar is.

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hosts/standalone/standalone_main.h"
#include "hosts/standalone/vek_parameter_set_standalone.h"
#include "hosts/standalone/vek_window_standalone.h"
#include "kiv/controls/kiv_toolbar.h"
#include "kiv/core/kiv_message.h"
#include "kiv/services/kiv_registry.h"
#include "tests/hosts/standalone/standalone_test_app.h"
#include "tests/support/desktop.h"
#include "tests/support/scripted_interaction.h"
#include "tests/support/workspace_placement.h"
#include "tests/ui/dialog_driver.h"
#include "ui/commands/vek_command_id.h"
#include "ui/document/document_player.h"
#include "ui/document/prepatched_document_ui.h"
#include "ui/resources/lyrant_dialog_ids.h"
#include "vek/synth_document.h"
#include "vek/vek_midi_bank.h"
#include "vek/vek_registry.h"

namespace {

// Only a failure waits this long: each wait ends at the event it waits for.
constexpr int kEventTimeoutMs = 60000;

class StandaloneWindow : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(application.Start()) << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
    window = dynamic_cast<VekWindowStandalone*>(application.GetMainWindow());
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override { application.Shutdown(); }

  StandaloneTestRegistry registry;
  ScriptedInteraction boxes;
  TestStandalone application;
  VekWindowStandalone* window = nullptr;
};

TEST_F(StandaloneWindow, IsTheInstrumentWindowWithMenusToolbarSplitterAndTheDocumentsPanel) {
  RECT client;
  ASSERT_TRUE(GetClientRect(window->GetHandle(), &client));
  const KivSize size = VekWindow::DefaultEditorSize();
  EXPECT_EQ(client.right - client.left, size.width);
  EXPECT_EQ(client.bottom - client.top, size.height);
  char title[64] = {};
  GetWindowTextA(window->GetHandle(), title, sizeof title);
  EXPECT_STREQ(title, "Lyrant ZR-3");
  EXPECT_NE(GetMenu(window->GetHandle()), nullptr);
  ASSERT_NE(window->GetToolbar(), nullptr);
  EXPECT_NE(window->GetSplitter(), nullptr);
  auto* ui = dynamic_cast<PrepatchedDocumentUi*>(window->GetCurrentDocumentUi());
  ASSERT_NE(ui, nullptr);
  ASSERT_NE(ui->GetPlayer(), nullptr);
  EXPECT_TRUE(ui->GetPlayer()->IsVisible());
  desktop::Pump();
  desktop::SaveScreenshot(window->GetHandle(), "standalone_window");

  // What the synth reports reaches the panel on the window's own timer.
  auto* reports = dynamic_cast<VekParameterSetUIStandalone*>(ui->GetParameterSetUi());
  ASSERT_NE(reports, nullptr);
  KivQueueMessageSink* player = reports->GetPlayer();
  CountingPanel panel;
  reports->SetPlayer(&panel);
  application.GetCurrentDocument()->GetParameterSet()->GetGuiQueueWriter()->Post(
      message_make(message_int, 0, 0, 1));
  EXPECT_TRUE(desktop::PumpUntil([&] { return panel.received > 0; }, kEventTimeoutMs));
  reports->SetPlayer(player);

  // So do the program changes the MIDI input sent.
  application.PostMidiPortNotify(midi_port_notify(kMidiNotifyProgramChange, 0, 3));
  EXPECT_TRUE(
      desktop::PumpUntil([&] { return !application.program_changes.empty(); }, kEventTimeoutMs));
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(StandaloneWindow, ExitClosesTheWindowKeepingWhereItStood) {
  HWND handle = window->GetHandle();
  SetWindowPos(handle, nullptr, 120, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(SendMessageA(handle, WM_COMMAND, ID_FILE_EXIT, 0), 0);
  EXPECT_TRUE(IsWindow(handle)) << "the window closes after the command returned";
  EXPECT_TRUE(desktop::PumpUntil([&] { return !IsWindow(handle); }, kEventTimeoutMs));
  EXPECT_EQ(application.GetCurrentDocument(), nullptr) << "closing closed the documents";
  int x = 0;
  int y = 0;
  EXPECT_TRUE(kiv_registry()->GetInt(kKivHiveCurrentUser, "WindowX", x));
  EXPECT_TRUE(kiv_registry()->GetInt(kKivHiveCurrentUser, "WindowY", y));
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 90);
  // The loop's quit message is the program's, not this test's.
  MSG quit;
  PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

// Counts the ticks of a timer it is a client of.
struct TickCounter : KivTimerClient {
  void OnTimer() override { ++ticks; }
  int ticks = 0;
};

// While the dialog is up, its own loop runs; this timer of the dialog's ends it once the main
// window's timer has ticked inside that loop a few times.
struct OpenDialog {
  HWND dialog = nullptr;
  const TickCounter* main_ticks = nullptr;
  int until = 0;
  std::function<void()> at_end;
};
OpenDialog* g_open_dialog = nullptr;

void CALLBACK EndDialogAfterTicks(HWND dialog, UINT, UINT_PTR timer, DWORD) {
  if (!g_open_dialog || g_open_dialog->main_ticks->ticks < g_open_dialog->until) return;
  KillTimer(dialog, timer);
  g_open_dialog->at_end();
  DialogDriver::Type(dialog, IDC_TEXT_EDIT, "Renamed Under MIDI");
  DialogDriver::Press(dialog, IDOK);
}

// A MIDI program change that arrives while the Rename Current Program dialog is open waits until
// the dialog is closed: the dialog's loop runs the main window's timer, but the program the
// dialog names is the one it showed, and the change comes after.
TEST_F(StandaloneWindow, AProgramChangeWaitsUntilTheDialogIsClosed) {
  VekMidiBank& bank = *application.GetMidiBank();
  ASSERT_EQ(bank.GetCurrentIndex(), 0);
  // The port dialog the window offers once after a start that fell back to the silent output is
  // answered first (the script cancels it).
  AudioPortManager::TakeFallbackFlag();
  desktop::Pump();
  TickCounter main_ticks;
  window->AddClient(&main_ticks);
  DialogDriver dialogs(boxes);
  OpenDialog open{nullptr, &main_ticks, 0, nullptr};
  bool changed_under_the_dialog = true;
  open.at_end = [&] {
    changed_under_the_dialog = !application.program_changes.empty() || bank.GetCurrentIndex() != 0;
  };
  g_open_dialog = &open;
  dialogs.Then(
      [&](HWND dialog) {
        open.dialog = dialog;
        open.until = main_ticks.ticks + 3;
        application.PostMidiPortNotify(midi_port_notify(kMidiNotifyProgramChange, 0, 3));
        SetTimer(dialog, 1, 10, &EndDialogAfterTicks);
      },
      0);
  SendMessageA(window->GetHandle(), WM_COMMAND, ID_PROGRAMS_RENAME_CURRENT, 0);
  g_open_dialog = nullptr;
  ASSERT_EQ(dialogs.shown(), 1) << ::testing::PrintToString(dialogs.captions());
  EXPECT_FALSE(changed_under_the_dialog);
  EXPECT_EQ(bank.GetProgramName(1), "Renamed Under MIDI") << "the program the dialog showed";
  EXPECT_TRUE(
      desktop::PumpUntil([&] { return !application.program_changes.empty(); }, kEventTimeoutMs));
  EXPECT_EQ(application.program_changes, (std::vector<std::pair<int, int>>{{0, 3}}));
  EXPECT_EQ(bank.GetCurrentIndex(), 3);
  EXPECT_NE(bank.GetProgramName(4), "Renamed Under MIDI");
  window->RemoveClient(&main_ticks);
  EXPECT_TRUE(boxes.boxes.empty());
}

// A taskbar at the top or the left moves the work area away from the screen's corner. The window
// comes back where it was closed, start after start (Windows keeps a window's placement in
// work-area coordinates; WorkspacePlacement gives this program that rule under Wine).
TEST(StandaloneWindowPlace, TheWindowComesBackWhereItWasClosedWhereverTheTaskbarIs) {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  const struct Case {
    const char* name;
    RECT work_area;
  } cases[] = {
      {"a taskbar at the top", {0, 40, width, height}},
      {"a taskbar at the left", {60, 0, width, height}},
  };
  for (const Case& c : cases) {
    WorkspacePlacement workspace(c.work_area);
    ASSERT_TRUE(workspace.IsActive());
    StandaloneTestRegistry registry;
    ScriptedInteraction boxes;
    VekRegistry::SetWindowPosition(100, 80);
    for (int start = 1; start <= 3; ++start) {
      TestStandalone application;
      ASSERT_TRUE(application.Start()) << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
      HWND handle = application.GetMainWindow()->GetHandle();
      RECT outer;
      ASSERT_TRUE(GetWindowRect(handle, &outer));
      EXPECT_EQ(outer.left, c.work_area.left + 100) << c.name << ", start " << start;
      EXPECT_EQ(outer.top, c.work_area.top + 80) << c.name << ", start " << start;
      SendMessageA(handle, WM_COMMAND, ID_FILE_EXIT, 0);
      EXPECT_TRUE(desktop::PumpUntil([&] { return !IsWindow(handle); }, kEventTimeoutMs));
      MSG quit;
      PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
      application.Shutdown();
    }
    int x = 0;
    int y = 0;
    EXPECT_TRUE(kiv_registry()->GetInt(kKivHiveCurrentUser, "WindowX", x));
    EXPECT_TRUE(kiv_registry()->GetInt(kKivHiveCurrentUser, "WindowY", y));
    EXPECT_EQ(x, 100) << c.name;
    EXPECT_EQ(y, 80) << c.name;
    EXPECT_TRUE(boxes.boxes.empty());
  }
}

}  // namespace
