// The standalone program's main window, in this test program with the program's menus and art:
// the instrument window with its toolbar, splitter and panel at the default size, its timer
// carrying the panel's reports and the MIDI program changes to the GUI thread, and Exit that
// ends the program the way the close box does.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "hosts/standalone/standalone_main.h"
#include "hosts/standalone/vek_parameter_set_standalone.h"
#include "hosts/standalone/vek_window_standalone.h"
#include "kiv/controls/kiv_toolbar.h"
#include "kiv/core/kiv_message.h"
#include "kiv/services/kiv_registry.h"
#include "tests/hosts/standalone/standalone_test_app.h"
#include "tests/support/desktop.h"
#include "tests/support/scripted_interaction.h"
#include "ui/commands/vek_command_id.h"
#include "ui/document/document_player.h"
#include "ui/document/prepatched_document_ui.h"
#include "vek/synth_document.h"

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

}  // namespace
