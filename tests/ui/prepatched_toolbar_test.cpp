// The toolbars in the real instrument window under Wine: their children's places read back from
// the windows, the stretching at the editor's width, the program list menu read back through
// the Windows API, the names, marks and readouts that follow the documents, and a screenshot.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/gui/kiv_menu.h"
#include "kiv/gui/kiv_sprite.h"
#include "modules/analog/graph/prepatched_preset_modify_msg.h"
#include "tests/ui/vek_window_fixture.h"
#include "ui/browser/vek_browser.h"
#include "ui/window/vek_synth_panel.h"
#include "ui/commands/vek_command_id.h"
#include "ui/toolbar/prepatched_toolbar_messages.h"
#include "vek/vek_midi_bank.h"
#include "vek/vek_midi_program.h"

namespace {

using PrepatchedToolbarTest = VekWindowTest;

// The child's place in the toolbar as "x,y wxh"; a native child is read from its own window.
std::string PlaceOf(KivActiveRect* child) {
  // GetWindowRect answers in screen coordinates, so the corner is converted to the client area of
  // the native parent. The size needs no conversion, being a difference of two edges.
  if (HWND native = child->GetNativeWindow()) {
    RECT rect;
    GetWindowRect(native, &rect);
    POINT at = {rect.left, rect.top};
    ScreenToClient(GetParent(native), &at);
    // The toolbar is at the window's origin, so client and toolbar coordinates agree.
    return std::to_string(at.x) + "," + std::to_string(at.y) + " " +
           std::to_string(rect.right - rect.left) + "x" + std::to_string(rect.bottom - rect.top);
  }
  // Children without a window of their own are drawn by the toolbar's side of the code, so their
  // stored position and size are all there is to read.
  return std::to_string(child->GetPosition().x) + "," + std::to_string(child->GetPosition().y) +
         " " + std::to_string(child->GetSize().width) + "x" +
         std::to_string(child->GetSize().height);
}

std::string TextOf(KivActiveRect* child) {
  // Zeroed so that a failed read gives an empty string. Longer texts are cut at 255 characters.
  // The child must have a native window.
  char text[256] = {};
  GetWindowTextA(child->GetNativeWindow(), text, sizeof(text));
  return text;
}

TEST_F(PrepatchedToolbarTest, PlugInToolbarStretchesAcrossTheEditor) {
  // The first argument chooses the form: false gives the plug-in toolbar with its menu button,
  // true, as in the next test, a toolbar without it.
  VekWindow* window = OpenWindow(false, false, true);
  ASSERT_NE(window, nullptr);
  auto* toolbar = dynamic_cast<PrepatchedPluginToolbar*>(window->GetToolbar());
  ASSERT_NE(toolbar, nullptr);
  // The parts fill the window without gaps: 29 + 552 = 581 high, and 250 + 739 = 989 wide. The
  // browser and the synth panel are placed relative to the pane, hence their y of 0.
  EXPECT_EQ(Place(toolbar), "0,0 989x29");
  EXPECT_EQ(Place(window->GetWindowPane()), "0,29 989x552");
  EXPECT_EQ(Place(window->GetBrowser()), "0,0 250x552");
  EXPECT_EQ(Place(window->GetSynthPanel()), "250,0 739x552");
  // At 989 pixels the spare width is e = 989 - 618 - 9 = 362, 181 for each name.
  struct Case {
    int key;
    const char* place;
  };
  // Entries up to the preset name keep their plug-in places. The name grows from 155 to 155 + 181
  // = 336, which moves the MIDI-link button from 306 to 487. The MIDI-link name grows from 110 to
  // 291, and what follows it moves by the whole 362: the CPU readout goes from 593 to 955 and ends
  // at 980, 9 short of the edge.
  const Case cases[] = {
      {kToolbarPluginMenu, "9,5 52x20"},       {kToolbarPresetButton, "70,5 19x20"},
      {kToolbarPreviousPreset, "89,5 14x20"},  {kToolbarNextPreset, "103,5 14x20"},
      {kToolbarProgramList, "117,5 16x20"},    {kToolbarPresetName, "142,8 336x13"},
      {kToolbarMidiLinkButton, "487,8 14x14"}, {kToolbarMidiLinkName, "510,8 291x13"},
      {kToolbarValueLabel, "821,8 30x13"},     {kToolbarValue, "856,8 60x13"},
      {kToolbarCpuLabel, "925,8 25x13"},       {kToolbarCpu, "955,8 25x13"},
  };
  for (const Case& c : cases) {
    // Fatal, because PlaceOf dereferences the child.
    ASSERT_NE(toolbar->GetChild(c.key), nullptr) << c.key;
    EXPECT_EQ(PlaceOf(toolbar->GetChild(c.key)), c.place) << c.key;
  }
  EXPECT_EQ(TextOf(toolbar->GetChild(kToolbarValueLabel)), "Value:");
  EXPECT_EQ(TextOf(toolbar->GetChild(kToolbarCpuLabel)), "CPU:");
  // The document's names arrived when its UI was made.
  const VekMidiBank* bank = vek_.GetMidiBank();
  ASSERT_NE(bank, nullptr);
  // The bank's index counts from 0, the number shown from 1.
  EXPECT_EQ(TextOf(toolbar->GetChild(kToolbarPresetName)),
            std::to_string(bank->GetCurrentIndex() + 1) + " - " +
                vek_.GetCurrentDocument()->GetPresetName());
  // Has the window painted before the picture is taken.
  window->Invalidate(nullptr, false);
  UpdateWindow(window->GetHandle());
  desktop::Pump();
  EXPECT_FALSE(desktop::SaveScreenshot(window->GetHandle(), "vek_window_with_toolbar").empty());

  // Narrowing the window shrinks the names, never below nothing.
  window->Resize(KivSize(400, 581), false);
  desktop::Pump();
  // Going from 989 to 400 takes 589 pixels from the two names. Split as in the layout test, 295 of
  // them fall to the MIDI-link name, more than its 291, so this width reaches the floor.
  EXPECT_GE(toolbar->GetChild(kToolbarPresetName)->GetSize().width, 0);
  EXPECT_GE(toolbar->GetChild(kToolbarMidiLinkName)->GetSize().width, 0);
}

TEST_F(PrepatchedToolbarTest, StandaloneToolbarWidensTwiceBy100) {
  VekWindow* window = OpenWindow(true, false, true);
  ASSERT_NE(window, nullptr);
  auto* toolbar = dynamic_cast<PrepatchedToolbar*>(window->GetToolbar());
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(toolbar->GetChild(kToolbarPluginMenu), nullptr);
  KivActiveRect* cpu = toolbar->GetChild(kToolbarCpu);
  KivActiveRect* preset = toolbar->GetChild(kToolbarPresetName);
  // Read before resizing, since the same child objects are moved in place and would only give the
  // new values later.
  const int cpu_x = cpu->GetPosition().x;
  const int preset_width = preset->GetSize().width;
  // The readout is 25 wide and ends at the right margin of 9, so x is 955.
  EXPECT_EQ(cpu_x + 25, 989 - 9);
  // Two steps rather than one, so the second stretch has to build on the places the first one
  // left. Each step moves the readout by 100 and gives each name 50.
  window->Resize(KivSize(1089, 581), false);
  window->Resize(KivSize(1189, 581), false);
  desktop::Pump();
  EXPECT_EQ(cpu->GetPosition().x, cpu_x + 200);
  EXPECT_EQ(preset->GetSize().width, preset_width + 100);
}

TEST_F(PrepatchedToolbarTest, ProgramListHasFourColumnsAndMarksModifiedPrograms) {
  VekWindow* window = OpenWindow(false, false, true);
  ASSERT_NE(window, nullptr);
  auto* toolbar = static_cast<PrepatchedToolbar*>(window->GetToolbar());
  VekMidiBank* bank = vek_.GetMidiBank();
  ASSERT_NE(bank, nullptr);
  // Program numbers count from 1 here and menu positions from 0: program 3 is checked at i == 2
  // below, and program 7 at i == 6.
  bank->SetProgramName(3, "Rock & Roll");
  vek_.SelectProgram(7);
  // The mark goes to the current program, so the selection has to come first.
  bank->SetCurrentProgramDirty(true);
  KivMenu menu;
  ASSERT_TRUE(toolbar->BuildProgramMenu(menu));
  HMENU handle = menu.GetMenu();
  ASSERT_EQ(GetMenuItemCount(handle), 128);
  for (int i = 0; i < 128; ++i) {
    // Set up afresh for every item, because GetMenuItemInfoA writes its results, the text length
    // in cch among them, into the same structure. cbSize must be set before the call, and TRUE
    // makes i a position instead of a command id.
    MENUITEMINFOA info = {};
    char text[128] = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof(text);
    ASSERT_TRUE(GetMenuItemInfoA(handle, static_cast<UINT>(i), TRUE, &info));
    EXPECT_EQ(static_cast<int>(info.wID), ID_PROGRAM_FIRST + i);
    const bool breaks = (info.fType & (MFT_MENUBREAK | MFT_MENUBARBREAK)) != 0;
    // A break starts a new column at its item. Breaks at 32, 64 and 96 split the 128 programs into
    // four columns of 32; the first column needs none.
    EXPECT_EQ(breaks, i == 32 || i == 64 || i == 96) << i;
    const std::string name = std::to_string(i + 1) + " - ";
    // With a start of 0, rfind tests the beginning of the text only, so 0 means that it starts
    // with the number.
    EXPECT_EQ(std::string(text).rfind(name, 0), 0u) << text;
    // A single '&' in a menu text marks the access key, so it is doubled to be shown.
    if (i == 2) EXPECT_STREQ(text, "3 - Rock && Roll");
    if (i == 6) EXPECT_EQ(std::string(text).substr(std::string(text).size() - 2), " *") << text;
  }
  // The current program is checked by the window's answer when the menu opens.
  std::string label;
  bool checkable = false, checked = false;
  // The return value says whether the command is enabled; the check mark comes back through the
  // last argument.
  EXPECT_TRUE(window->QueryCommand(ID_PROGRAM_FIRST + 6, label, checkable, checked));
  EXPECT_TRUE(checked);
}

TEST_F(PrepatchedToolbarTest, ReadoutsAndMarksFollowTheMessages) {
  VekWindow* window = OpenWindow(false, false, true);
  ASSERT_NE(window, nullptr);
  auto* toolbar = static_cast<PrepatchedToolbar*>(window->GetToolbar());
  struct Cpu {
    float percent;
    const char* text;
  };
  // The limit is applied before rounding: 99.96 is below 100 and prints as "100.0", while 100.0
  // itself already prints as "Over".
  for (const Cpu& c : {Cpu{12.34f, "12.3"}, Cpu{99.96f, "100.0"}, Cpu{100.0f, "Over"},
                       Cpu{250.0f, "Over"}}) {
    toolbar->OnMessage(VekCpuUsageChangedMsg(c.percent));
    EXPECT_EQ(TextOf(toolbar->GetChild(kToolbarCpu)), c.text) << c.percent;
  }
  // Numbers and ready-made strings arrive as different messages but share one field, so the later
  // one replaces the earlier.
  toolbar->OnMessage(PrepatchedControlValueMsg(-42));
  EXPECT_EQ(TextOf(toolbar->GetChild(kToolbarValue)), "-42");
  toolbar->OnMessage(PrepatchedControlStringValueMsg("440.0 Hz"));
  EXPECT_EQ(TextOf(toolbar->GetChild(kToolbarValue)), "440.0 Hz");

  // With a bank, the preset shows its program number; an '&' shows as written.
  vek_.SelectProgram(5);
  // The message brings only the name; the number comes from the bank's current program. The
  // MIDI-link name below gets no number. Window text holds a single '&', unlike the doubled one in
  // the program menu.
  toolbar->OnMessage(PrepatchedPresetModifyMsg("Warm & Bright", false, false));
  EXPECT_EQ(TextOf(toolbar->GetChild(kToolbarPresetName)), "5 - Warm & Bright");
  toolbar->OnMessage(PrepatchedMidiLinksModifyMsg("Pedals", false));
  EXPECT_EQ(TextOf(toolbar->GetChild(kToolbarMidiLinkName)), "Pedals");

  // The documents' modified marks: frame 1 of the buttons' sprites.
  SynthDocument* document = vek_.GetCurrentDocument();
  // Set on the document, with no message handed to the toolbar by the test: the toolbar must hear
  // of the change by itself, and before any messages are pumped.
  document->SetPresetDirty(true);
  EXPECT_EQ(toolbar->GetChild(kToolbarPresetButton)->GetBackgroundSprite()->GetFrame(), 1);
  document->SetPresetDirty(false);
  EXPECT_EQ(toolbar->GetChild(kToolbarPresetButton)->GetBackgroundSprite()->GetFrame(), 0);
  document->SetMidiLinksDirty(true);
  EXPECT_EQ(toolbar->GetChild(kToolbarMidiLinkButton)->GetBackgroundSprite()->GetFrame(), 1);

  // The window's timer feeds the CPU readout.
  std::vector<float> left(512), right(512);
  vek_.ScriptLoad(std::vector<double>(100000, 250.0));
  ASSERT_TRUE(desktop::PumpUntil([&] {
    vek_.Render(512, left.data(), right.data());
    return TextOf(toolbar->GetChild(kToolbarCpu)) == "Over";
  }));
}

TEST_F(PrepatchedToolbarTest, PresetButtonOffersItsMenuThroughTheChain) {
  VekWindow* window = OpenWindow(false, false, true);
  ASSERT_NE(window, nullptr);
  auto* toolbar = static_cast<PrepatchedToolbar*>(window->GetToolbar());
  std::vector<std::string> items;
  // The items are copied to strings inside the callback, while the menu is open, and compared
  // after the click has been handled.
  interaction_.on_menu = [&](void* menu) {
    HMENU handle = static_cast<HMENU>(menu);
    for (int i = 0; i < GetMenuItemCount(handle); ++i) {
      char text[64] = {};
      GetMenuStringA(handle, static_cast<UINT>(i), text, sizeof(text), MF_BYPOSITION);
      items.push_back(std::to_string(GetMenuItemID(handle, i)) + " " + text);
    }
  };
  KivActiveRect* button = toolbar->GetChild(kToolbarPresetButton);
  // The toolbar is at the window's origin, so the button's position serves as window coordinates;
  // 5 pixels in is well inside its 19x20.
  desktop::LeftClick(window->GetHandle(), button->GetPosition().x + 5,
                     button->GetPosition().y + 5);
  desktop::Pump();
  // The entry with id 0 and no text is the separator.
  const std::vector<std::string> expected = {"50065 Save", "50070 Save As...", "0 ",
                                             "50205 Locate in Browser"};
  EXPECT_EQ(items, expected);
  // A second menu would also have added its entries to the same list.
  ASSERT_EQ(interaction_.menus.size(), 1u);
}

}  // namespace
