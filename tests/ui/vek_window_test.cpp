// The instrument window as a real top-level window under Wine over a headless application with
// the instrument: its panes and splitter (moved by real mouse input and remembered across a
// reopen), its timer and CPU readout, the routing and enabling of commands, the document UIs'
// saving through the interaction hook, and its teardown.

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kiv/controls/kiv_splitter.h"
#include "kiv/gui/kiv_menu.h"
#include "kiv/services/kiv_registry.h"
#include "library/vek_db.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "tests/support/desktop.h"
#include "tests/support/scripted_interaction.h"
#include "tests/ui/vek_window_fixture.h"
#include "tests/vek/lyrant_headless_vek.h"
#include "ui/browser/vek_browser.h"
#include "ui/commands/vek_command_id.h"
#include "ui/dialogs/vek_about_dialog.h"
#include "ui/dialogs/vek_text_entry_dialog.h"
#include "ui/document/lyrant_document_ui.h"
#include "ui/panel/lyrant_player.h"
#include "ui/sprites/lyrant_sprites.h"
#include "ui/window/vek_synth_panel.h"
#include "ui/window/vek_window.h"
#include "vek/vek_messages.h"
#include "vek/vek_midi_bank.h"
#include "vek/vek_parameter_set.h"
#include "vek/vek_registry.h"

namespace {

TEST_F(VekWindowTest, PanesTakeTheirPlacesInThePlugInForm) {
  VekWindow* window = OpenWindow(false);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(VekWindow::DefaultEditorSize(), KivSize(989, 581));
  RECT client;
  GetClientRect(window->GetHandle(), &client);
  EXPECT_EQ(client.right, 989);
  EXPECT_EQ(client.bottom, 581);
  // Without a toolbar the pane fills the client area.
  EXPECT_EQ(Place(window->GetWindowPane()), "0,0 989x581");
  EXPECT_EQ(Place(window->GetBrowser()), "0,0 250x581");
  EXPECT_EQ(Place(window->GetSynthPanel()), "250,0 739x581");
  EXPECT_EQ(Place(window->GetHiderPane()), "250,0 739x581");
  EXPECT_EQ(window->GetPanelSize(), KivSize(739, 581));
  EXPECT_FALSE(window->GetHiderPane()->IsVisible());
  EXPECT_EQ(window->GetSplitter(), nullptr);
  EXPECT_TRUE(window->IsBrowserVisible());
  // One UI per document, the current one shown with its panel's page.
  ASSERT_EQ(window->GetDocumentUiCount(), 1);
  auto* ui = dynamic_cast<LyrantDocumentUi*>(window->GetCurrentDocumentUi());
  ASSERT_NE(ui, nullptr);
  ASSERT_NE(ui->GetPlayer(), nullptr);
  EXPECT_TRUE(ui->GetPlayer()->IsVisible());
  window->Invalidate(nullptr, false);
  UpdateWindow(window->GetHandle());
  desktop::Pump();
  EXPECT_FALSE(desktop::SaveScreenshot(window->GetHandle(), "vek_window_plugin").empty());
  // Tab is the standalone's: the plug-in passes keys on; the view switch itself works.
  auto* view = static_cast<LyrantPlayer*>(ui->GetPlayer());
  EXPECT_EQ(view->GetCurrentPanel(), 0);
  window->SwitchView();
  EXPECT_EQ(view->GetCurrentPanel(), 1);
  UpdateWindow(window->GetHandle());
  desktop::Pump();
  EXPECT_FALSE(desktop::SaveScreenshot(window->GetHandle(), "vek_window_plugin_page_b").empty());
}

TEST_F(VekWindowTest, SplitterMovesWithTheMouseAndIsRememberedAcrossAReopen) {
  VekWindow* window = OpenWindow(true);
  ASSERT_NE(window, nullptr);
  KivSplitter* splitter = window->GetSplitter();
  ASSERT_NE(splitter, nullptr);
  EXPECT_EQ(splitter->GetSplitPosition(), 240) << "the stored default width of \"VSplitter\"";

  // A real drag of the bar 100 pixels to the right.
  HWND handle = window->GetHandle();
  const int y = 300;
  desktop::MouseMove(handle, 240, y);
  desktop::LeftDown(handle, 240, y);
  for (int x = 250; x <= 340; x += 10) desktop::MouseMove(handle, x, y);
  desktop::LeftUp(handle, 340, y);
  desktop::Pump();
  EXPECT_EQ(splitter->GetSplitPosition(), 340);
  int stored = 0;
  VekRegistry::GetVSplitter(stored);
  EXPECT_EQ(stored, 340);
  EXPECT_EQ(window->GetBrowser()->GetSize().width + kVekSplitterThickness / 2, 340);
  EXPECT_FALSE(desktop::SaveScreenshot(handle, "vek_window_standalone_splitter").empty());

  // The splitter's rules (extent E of the pane).
  const int extent = window->GetWindowPane()->GetSize().width;
  struct Case {
    int asked;
    int expected;
  };
  for (const Case& c : {Case{20, 0}, Case{50, 80}, Case{extent - 100, extent - 200},
                        Case{extent - 20, extent}, Case{300, 300}}) {
    splitter->SetPosition(c.asked, false);
    EXPECT_EQ(splitter->GetSplitPosition(), c.expected) << c.asked;
  }
  // A collapsed browser keeps its width, negative; showing it again uses the default width.
  splitter->SetPosition(0, false);
  window->Notify(KivNotification{splitter, kiv_notify_splitter_finished, -300, 0});
  VekRegistry::GetVSplitter(stored);
  EXPECT_EQ(stored, -340);
  EXPECT_FALSE(window->IsBrowserVisible());
  window->ShowBrowser();
  EXPECT_TRUE(window->IsBrowserVisible());
  EXPECT_EQ(splitter->GetSplitPosition(), kVekBrowserWidth);

  // Reopened, the window takes the width it was closed with.
  splitter->SetPosition(330, false);
  CloseWindow();
  window = OpenWindow(true);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetSplitter()->GetSplitPosition(), 330);
}

TEST_F(VekWindowTest, CpuReadoutChangesAtMostEveryElevenTicks) {
  VekWindow* window = OpenWindow(false);
  ASSERT_NE(window, nullptr);
  CpuObserver observer;
  window->Attach(&observer);
  std::vector<float> left(512), right(512);
  std::vector<double> loads;
  for (int i = 0; i < 60; ++i) loads.push_back(10.0 + i);
  vek_.ScriptLoad(loads);
  // The real timer ran before: the first change comes within 11 ticks, then one every 11.
  std::vector<int> changed_at;
  for (int tick = 0; tick < 45; ++tick) {
    vek_.Render(512, left.data(), right.data());  // a new figure every tick
    const int before = observer.changes;
    window->OnTimer();
    if (observer.changes != before) changed_at.push_back(tick);
  }
  ASSERT_GE(changed_at.size(), 4u);
  EXPECT_LT(changed_at[0], 11);
  for (size_t i = 1; i < changed_at.size(); ++i) {
    EXPECT_EQ(changed_at[i] - changed_at[i - 1], 11) << i;
  }
  window->Detach(&observer);

  // The real timer runs at 50 ms.
  EXPECT_EQ(window->GetPeriod(), 50);
  EXPECT_NE(window->GetTimerId(), 0u);
}

TEST_F(VekWindowTest, CommandsReachTheirHandlersFromAnywhereInTheWindow) {
  VekWindow* window = OpenWindow(true);
  ASSERT_NE(window, nullptr);
  auto* ui = static_cast<LyrantDocumentUi*>(window->GetCurrentDocumentUi());
  PrepatchedDocument* document = ui->GetPrepatchedDocument();
  struct Case {
    int command;
    bool dirty;
    bool expected;
  };
  const Case cases[] = {
      {ID_FILE_SAVE_PRESET, false, false},     {ID_FILE_SAVE_PRESET, true, true},
      {ID_FILE_SAVE_PRESET_AS, false, true},   {ID_FILE_SAVE_MIDI_LINKS_AS, false, true},
      {ID_EDIT_COPY, false, false},            {ID_EDIT_UNDO, false, false},
      {ID_MIDI_ALL_NOTES_OFF, false, true},    {ID_FILE_EXIT, false, true},
      {ID_PROGRAMS_RENAME_CURRENT, false, true}, {ID_PROGRAMS_SWITCH_TO, false, true},
      {ID_PROGRAMS_SAVE_ALL, false, true},     {ID_PROGRAM_FIRST, false, true},
      {ID_FILE_RESTORE_FACTORY_LIBRARY, false, true}, {ID_MIDI_FORGET_LINK, false, false},
      {ID_HELP_VISIT_WEBSITE, false, true},    {ID_HELP_USER_FORUM, false, true},
      {ID_HELP_GET_SUPPORT, false, true},      {12345, false, false},
  };
  // Focus in the panel, then in the browser: the same answers.
  for (KivCommandHandler* focus :
       {static_cast<KivCommandHandler*>(ui->GetPlayer()),
        static_cast<KivCommandHandler*>(window->GetBrowser())}) {
    focus->RequestFocus();
    for (const Case& c : cases) {
      document->SetPresetDirty(c.dirty);
      std::string label = "x";
      bool checkable = false, checked = false;
      KivCommandHandler* holder = window->GetFocusHandler();
      ASSERT_NE(holder, nullptr);
      EXPECT_EQ(holder->QueryCommand(c.command, label, checkable, checked), c.expected)
          << c.command << " dirty " << c.dirty;
    }
  }
  document->SetPresetDirty(false);
  // The current program is checked in the program list.
  std::string label;
  bool checkable = false, checked = false;
  window->QueryCommand(ID_PROGRAM_FIRST + vek_.GetMidiBank()->GetCurrentIndex(), label,
                       checkable, checked);
  EXPECT_TRUE(checkable && checked);

  // A program item changes the program from the browser's focus.
  window->GetBrowser()->RequestFocus();
  EXPECT_TRUE(window->GetFocusHandler()->DoCommand(ID_PROGRAM_FIRST + 4));
  EXPECT_EQ(vek_.GetMidiBank()->GetCurrentIndex(), 4);

  // The Help menu's web pages open with the shell, each its own page of the maker's site.
  std::vector<std::string> opened;
  interaction_.on_shell = [&](const std::string& file, const std::string&) {
    opened.push_back(file);
    return true;
  };
  for (int command : {ID_HELP_VISIT_WEBSITE, ID_HELP_USER_FORUM, ID_HELP_GET_SUPPORT}) {
    EXPECT_TRUE(window->GetFocusHandler()->DoCommand(command));
  }
  interaction_.on_shell = nullptr;
  const std::string site = kVekWebSiteAddress;
  EXPECT_EQ(opened, (std::vector<std::string>{site, site + "forum/", site + "support/"}));

  // Restore factory library: Yes turns the item into its cancel form, which clears it.
  interaction_.Answer(KivAnswer::Yes);
  EXPECT_TRUE(window->DoCommand(ID_FILE_RESTORE_FACTORY_LIBRARY));
  window->QueryCommand(ID_FILE_RESTORE_FACTORY_LIBRARY, label, checkable, checked);
  EXPECT_EQ(label, "&Cancel Library Restore...");
  EXPECT_TRUE(window->DoCommand(ID_FILE_RESTORE_FACTORY_LIBRARY));
  window->QueryCommand(ID_FILE_RESTORE_FACTORY_LIBRARY, label, checkable, checked);
  EXPECT_EQ(label, "Restore Fa&ctory Library...");

  // Exit posts the close: the window is still there when the command returns.
  EXPECT_TRUE(window->DoCommand(ID_FILE_EXIT));
  EXPECT_TRUE(IsWindow(window->GetHandle()));
}

// Pumps the thread's messages through the accelerator table, as a host's loop does, until
// the condition holds. Strokes sent with SendInput travel through the display server, so
// how long they take depends on the machine's load: wait for their effect, not for a time.
bool PumpWithAcceleratorsUntil(HWND window, HACCEL table, const std::function<bool()>& condition) {
  const ULONGLONG end = GetTickCount64() + 10000;
  MSG message;
  for (;;) {
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (TranslateAcceleratorA(window, table, &message)) continue;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (condition()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(5);
  }
}

TEST_F(VekWindowTest, AcceleratorsReachTheirHandlersWhereverTheFocusIs) {
  VekWindow* window = OpenWindow(true);
  ASSERT_NE(window, nullptr);
  auto* menu_bar = new KivMenuBar();
  ASSERT_TRUE(menu_bar->Load("IDR_MENU", "IDR_ACCELERATOR"));
  window->SetMenuBar(menu_bar);
  HWND handle = window->GetHandle();
  desktop::Activate(handle);
  desktop::LeftClick(handle, 500, 300);
  ASSERT_TRUE(desktop::PumpUntil([&] {
    return window->GetFocusPathState() == KivCommandHandler::FocusPath::kActive;
  }));
  auto* ui = static_cast<LyrantDocumentUi*>(window->GetCurrentDocumentUi());
  PrepatchedDocument* document = ui->GetPrepatchedDocument();
  int dialogs = 0;
  interaction_.on_dialog = [&](const KivModalDialogRequest&) -> intptr_t {
    ++dialogs;
    return IDCANCEL;
  };
  // Real Ctrl+key strokes, pumped through the accelerator table (the desktop helpers pump
  // without it) until the handler has answered and Ctrl is up again, so the next stroke
  // never meets a half-delivered one.
  auto press = [&](WORD key, const std::function<bool()>& answered) {
    INPUT strokes[4] = {};
    const WORD keys[4] = {VK_CONTROL, key, key, VK_CONTROL};
    for (int i = 0; i < 4; ++i) {
      strokes[i].type = INPUT_KEYBOARD;
      strokes[i].ki.wVk = keys[i];
      strokes[i].ki.wScan = static_cast<WORD>(MapVirtualKeyA(keys[i], 0));
      strokes[i].ki.dwFlags = i < 2 ? 0 : KEYEVENTF_KEYUP;
    }
    SendInput(4, strokes, sizeof strokes[0]);
    HACCEL table = menu_bar->GetAcceleratorTable();
    PumpWithAcceleratorsUntil(handle, table, answered);
    return PumpWithAcceleratorsUntil(handle, table, [] {
      return (GetKeyState(VK_CONTROL) & 0x8000) == 0 && (GetAsyncKeyState(VK_CONTROL) & 0x8000) == 0;
    });
  };
  for (KivCommandHandler* focus : {static_cast<KivCommandHandler*>(window->GetBrowser()),
                                   static_cast<KivCommandHandler*>(ui->GetPlayer())}) {
    ASSERT_TRUE(focus->RequestFocus());
    ASSERT_EQ(window->GetFocusHandler(), focus);
    // Ctrl+S saves the modified preset (over its row, or as a new one: the name is asked).
    document->SetPresetDirty(true);
    const int asked = dialogs;
    auto saved = [&] { return !document->IsPresetDirty() || dialogs == asked + 1; };
    EXPECT_TRUE(press('S', saved));
    EXPECT_TRUE(saved());
    // Ctrl+P asks the program number, once.
    const int before = dialogs;
    EXPECT_TRUE(press('P', [&] { return dialogs > before; }));
    EXPECT_EQ(dialogs, before + 1);
  }
}

TEST_F(VekWindowTest, SaveAsAsksANameAndStoresBesideTheCurrentRow) {
  VekWindow* window = OpenWindow(false);
  ASSERT_NE(window, nullptr);
  auto* ui = static_cast<LyrantDocumentUi*>(window->GetCurrentDocumentUi());
  PrepatchedDocument* document = ui->GetPrepatchedDocument();
  document->SetPresetDirty(true);
  std::vector<std::string> proposals;
  std::vector<std::string> answers = {"First Copy", "", "First Copy", "My Warm Sound"};
  size_t next = 0;
  interaction_.on_dialog = [&](const KivModalDialogRequest& request) -> intptr_t {
    auto* model = static_cast<VekTextEntryModel*>(request.model);
    proposals.push_back(model->text);
    model->text = answers[next++];
    return IDOK;
  };
  const std::string original_name = document->GetPresetName();
  EXPECT_TRUE(window->DoCommand(ID_FILE_SAVE_PRESET_AS));
  EXPECT_EQ(document->GetPresetName(), "First Copy");
  document->SetPresetDirty(true);
  const int boxes_before = static_cast<int>(interaction_.boxes.size());
  EXPECT_TRUE(window->DoCommand(ID_FILE_SAVE_PRESET_AS));  // empty: refused
  EXPECT_TRUE(window->DoCommand(ID_FILE_SAVE_PRESET_AS));  // already there: refused
  EXPECT_EQ(static_cast<int>(interaction_.boxes.size()) - boxes_before, 2);
  EXPECT_TRUE(document->IsPresetDirty());
  EXPECT_TRUE(window->DoCommand(ID_FILE_SAVE_PRESET_AS));
  ASSERT_EQ(proposals.size(), 4u);
  EXPECT_EQ(proposals[0], original_name) << "the current name is proposed";
  EXPECT_EQ(proposals[3], "First Copy");
  EXPECT_FALSE(document->IsPresetDirty());
  EXPECT_EQ(document->GetPresetName(), "My Warm Sound");
  ASSERT_TRUE(document->GetPresetRow());
  std::string stored;
  document->GetPresetRow().As<VekDbPreset>()->GetSource(stored);
  EXPECT_EQ(stored, document->GetLoadedPresetText());
  EXPECT_FALSE(stored.empty());

  // Save writes over the same row.
  const int row_id = document->GetPresetRow()->GetId();
  document->SetPresetDirty(true);
  EXPECT_TRUE(window->DoCommand(ID_FILE_SAVE_PRESET));
  EXPECT_EQ(document->GetPresetRow()->GetId(), row_id);
  EXPECT_FALSE(document->IsPresetDirty());
}

TEST_F(VekWindowTest, MidiLinksSaveAsStoresANewMapAndSaveWritesOverIt) {
  VekWindow* window = OpenWindow(false);
  ASSERT_NE(window, nullptr);
  auto* ui = static_cast<LyrantDocumentUi*>(window->GetCurrentDocumentUi());
  PrepatchedDocument* document = ui->GetPrepatchedDocument();
  document->SetMidiLinksDirty(true);
  interaction_.on_dialog = [](const KivModalDialogRequest& request) -> intptr_t {
    static_cast<VekTextEntryModel*>(request.model)->text = "Stage Pedals";
    return IDOK;
  };
  EXPECT_TRUE(window->DoCommand(ID_FILE_SAVE_MIDI_LINKS_AS));
  EXPECT_EQ(document->GetMidiLinksName(), "Stage Pedals");
  EXPECT_FALSE(document->IsMidiLinksDirty());
  ASSERT_TRUE(document->GetMidiLinksRow());
  const int row_id = document->GetMidiLinksRow()->GetId();
  // Cancelled: nothing stored, the edits stay.
  document->SetMidiLinksDirty(true);
  interaction_.on_dialog = nullptr;
  EXPECT_TRUE(window->DoCommand(ID_FILE_SAVE_MIDI_LINKS_AS));
  EXPECT_TRUE(document->IsMidiLinksDirty());
  EXPECT_EQ(document->GetMidiLinksRow()->GetId(), row_id);
  EXPECT_TRUE(window->DoCommand(ID_FILE_SAVE_MIDI_LINKS));
  EXPECT_FALSE(document->IsMidiLinksDirty());
  EXPECT_EQ(document->GetMidiLinksRow()->GetId(), row_id);
}

TEST_F(VekWindowTest, SwitchToProgramTakesOneNumberFrom1To128) {
  VekWindow* window = OpenWindow(false);
  ASSERT_NE(window, nullptr);
  const VekMidiBank* bank = vek_.GetMidiBank();
  ASSERT_NE(bank, nullptr);
  std::string answer;
  std::string prefilled;
  interaction_.on_dialog = [&](const KivModalDialogRequest& request) -> intptr_t {
    auto* model = static_cast<VekTextEntryModel*>(request.model);
    prefilled = model->text;
    model->text = answer;
    return IDOK;
  };
  struct Case {
    const char* text;
    int expected_index;  // -1: a warning and no change
  };
  for (const Case& c : {Case{"12", 11}, Case{"3", 2}, Case{"12x", 11}, Case{"12 13", -1},
                        Case{"0", -1}, Case{"129", -1}, Case{"abc", -1}}) {
    const int before = bank->GetCurrentIndex();
    const size_t boxes = interaction_.boxes.size();
    answer = c.text;
    EXPECT_TRUE(window->DoCommand(ID_PROGRAMS_SWITCH_TO));
    EXPECT_EQ(prefilled, std::to_string(before + 1));
    if (c.expected_index < 0) {
      EXPECT_EQ(bank->GetCurrentIndex(), before) << c.text;
      ASSERT_EQ(interaction_.boxes.size(), boxes + 1) << c.text;
      EXPECT_EQ(interaction_.boxes.back().text, "The program number you entered does not exist.");
    } else {
      EXPECT_EQ(bank->GetCurrentIndex(), c.expected_index) << c.text;
      EXPECT_EQ(interaction_.boxes.size(), boxes) << c.text;
    }
  }
  // The unchanged number does nothing.
  answer = std::to_string(bank->GetCurrentIndex() + 1);
  const size_t boxes = interaction_.boxes.size();
  EXPECT_TRUE(window->DoCommand(ID_PROGRAMS_SWITCH_TO));
  EXPECT_EQ(interaction_.boxes.size(), boxes);

  // Rename: an empty or unchanged name does nothing; a new one names the program.
  for (const char* name : {"", "Bright Strings"}) {
    answer = name;
    EXPECT_TRUE(window->DoCommand(ID_PROGRAMS_RENAME_CURRENT));
  }
  EXPECT_EQ(bank->GetProgramName(bank->GetCurrentIndex() + 1), "Bright Strings");
  EXPECT_EQ(vek_.GetCurrentDocument()->GetPresetName(), "Bright Strings");
}

TEST_F(VekWindowTest, SwitchingPresetsWithEditsAsksAndCancelKeepsThem) {
  VekWindow* window = OpenWindow(false);
  ASSERT_NE(window, nullptr);
  SynthDocumentUi* ui = window->GetCurrentDocumentUi();
  SynthDocument* document = vek_.GetCurrentDocument();
  document->SetPresetDirty(true);
  interaction_.Answer(KivAnswer::Cancel);
  EXPECT_FALSE(ui->ConfirmDiscardEdits(true));
  EXPECT_TRUE(document->IsPresetDirty());
  interaction_.Answer(KivAnswer::No);
  EXPECT_TRUE(ui->ConfirmDiscardEdits(true));
  ASSERT_EQ(interaction_.boxes.size(), 2u);
  EXPECT_EQ(interaction_.boxes[0].buttons, KivBoxButtons::YesNoCancel);
  // A clean preset is switched without a question.
  document->SetPresetDirty(false);
  EXPECT_TRUE(ui->ConfirmDiscardEdits(true));
  EXPECT_EQ(interaction_.boxes.size(), 2u);
}

TEST_F(VekWindowTest, AHalfMadeDocumentUiIsNeverKept) {
  VekWindow* window = OpenWindow(false, true);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetDocumentUiCount(), 0);
  EXPECT_EQ(window->GetCurrentDocumentUi(), nullptr);
  EXPECT_EQ(window->GetSynthPanel()->GetChildCount(), 0) << "its player went with it";
}

TEST_F(VekWindowTest, ClosingClosesEveryDocumentAndKeepsTheNormalPlacement) {
  VekWindow* window = OpenWindow(true);
  ASSERT_NE(window, nullptr);
  HWND handle = window->GetHandle();
  SetWindowPos(handle, nullptr, 40, 30, 1000, 640, SWP_NOZORDER);
  ShowWindow(handle, SW_MAXIMIZE);
  desktop::Pump();
  EXPECT_FALSE(window->VetoClose());
  EXPECT_TRUE(vek_.HasNoCurrentDocument() || vek_.IsCurrentDocumentBlank());
  // The normal placement, not the maximised one, is what the settings keep.
  auto read = [this](const char* name) {
    int value = -1;
    registry_.GetInt(kKivHiveCurrentUser, name, value);
    return value;
  };
  EXPECT_EQ(read("WindowX"), 40);
  EXPECT_EQ(read("WindowY"), 30);
  EXPECT_EQ(read("WindowWidth"), 1000);
  EXPECT_EQ(read("WindowHeight"), 640);
}

}  // namespace
