// The instrument panel in the real window under Wine, played with real mouse input over a
// headless application whose synth renders on request: a knob drag reaches the synth through its
// queue and is heard, is one undo step in the current program's history, and the histories stay
// with their programs across program changes and a close and reopen of the window.

#include <cmath>
#include <list>
#include <string>
#include <vector>

#include "kiv/controls/kiv_bmp_button.h"
#include "kiv/controls/kiv_bmp_drop_down_list.h"
#include "kiv/controls/kiv_bmp_menu_button.h"
#include "kiv/controls/kiv_led.h"
#include "kiv/gui/kiv_control.h"
#include "kiv/gui/kiv_sprite.h"
#include "library/vek_db.h"
#include "library/vek_db_tree.h"
#include "modular/synth.h"
#include "tests/ui/vek_window_fixture.h"
#include "ui/commands/vek_command_id.h"
#include "ui/panel/lyrant_panel_layout.h"
#include "ui/panel/lyrant_player.h"
#include "ui/sprites/lyrant_sprite_table.h"
#include "vek/lyrant_document.h"
#include "vek/vek_midi_bank.h"
#include "vek/vek_processing_guard.h"

namespace {

constexpr int kVolume = 1;
constexpr int kPortamentoTime = 2;

class LyrantPlayerTest : public VekWindowTest {
 protected:
  LyrantPlayer* Player() {
    auto* ui = dynamic_cast<LyrantDocumentUi*>(window_->GetCurrentDocumentUi());
    return ui ? dynamic_cast<LyrantPlayer*>(ui->GetPlayer()) : nullptr;
  }
  Synth* SynthOf() { return vek_.Document()->GetSynth(); }
  int ModuleId(LyrantModule module) { return lyrant_module_id(module); }

  // A real drag of the control: pressed at its centre, moved up by `rise` pixels in steps.
  void Drag(KivActiveRect* control, int rise) {
    const HWND handle = window_->GetHandle();
    const KivPoint at = control->GetWindowOffset();
    const int x = at.x + control->GetSize().width / 2;
    const int y = at.y + control->GetSize().height / 2;
    desktop::MouseMove(handle, x, y);
    desktop::LeftDown(handle, x, y);
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) desktop::MouseMove(handle, x, y - rise * i / steps);
    desktop::LeftUp(handle, x, y - rise);
    desktop::Pump();
  }
  std::string UndoLabel(int command = ID_EDIT_UNDO) {
    std::string label;
    bool checkable = false, checked = false;
    last_enabled_ = window_->GetCurrentDocumentUi()->QueryCommand(command, label, checkable,
                                                                  checked);
    return label;
  }
  // The level of a note rendered from silence.
  double NoteLevel() {
    std::vector<float> left, right;
    vek_.PostMidi(0, 0x90, 60, 100);
    vek_.RenderFrames(11025, left, right);
    vek_.PostMidi(0, 0x80, 60, 0);
    std::vector<float> tail_left, tail_right;
    vek_.RenderFrames(44100, tail_left, tail_right);
    double sum = 0;
    for (float s : left) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(left.size()));
  }
  // A block rendered, then the synth's reports drained into the panel.
  void RenderAndDrain() {
    std::vector<float> left, right;
    vek_.RenderFrames(LyrantHeadlessVek::kBlock, left, right);
    window_->GetCurrentDocumentUi()->GetParameterSetUi()->DrainQueue();
  }

  bool last_enabled_ = false;
};

TEST_F(LyrantPlayerTest, AKnobDragIsHeardAndIsOneUndoStepOfItsProgram) {
  ASSERT_NE(OpenWindow(false), nullptr);
  ASSERT_NE(vek_.GetMidiBank(), nullptr);
  LyrantPlayer* player = Player();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->GetMissingCount(), 0);
  KivControl* volume = player->FindControl(ModuleId(LyrantModule::volume), kVolume);
  ASSERT_NE(volume, nullptr);
  const int before = volume->GetValue();
  const double loud = NoteLevel();
  EXPECT_EQ(UndoLabel(), "Can't Undo");

  Drag(volume, -60);  // down: quieter
  const int after = volume->GetValue();
  EXPECT_LT(after, before - 20);
  // The synth has it once it renders (the edit waits in its queue), and plays it.
  const double quiet = NoteLevel();
  EXPECT_EQ(static_cast<int>(SynthOf()->GetParameter(ModuleId(LyrantModule::volume), kVolume)),
            after);
  EXPECT_LT(quiet, loud * 0.8) << loud << " " << quiet;
  EXPECT_TRUE(vek_.Document()->IsPresetDirty());

  // One drag, one step: its name is the parameter's.
  EXPECT_EQ(UndoLabel().rfind("Undo ", 0), 0u) << UndoLabel();
  EXPECT_TRUE(last_enabled_);
  EXPECT_TRUE(window_->DoCommand(ID_EDIT_UNDO));
  EXPECT_EQ(volume->GetValue(), before);
  RenderAndDrain();
  EXPECT_EQ(static_cast<int>(SynthOf()->GetParameter(ModuleId(LyrantModule::volume), kVolume)),
            before);
  EXPECT_EQ(UndoLabel(), "Can't Undo");
  EXPECT_FALSE(last_enabled_);
  EXPECT_EQ(UndoLabel(ID_EDIT_REDO).rfind("Redo ", 0), 0u);
  EXPECT_TRUE(window_->DoCommand(ID_EDIT_REDO));
  RenderAndDrain();
  EXPECT_EQ(volume->GetValue(), after);
  EXPECT_EQ(static_cast<int>(SynthOf()->GetParameter(ModuleId(LyrantModule::volume), kVolume)),
            after);

  // Program 7 has its own history; program 1 keeps its own meanwhile.
  const int first_program = vek_.GetMidiBank()->GetCurrentIndex() + 1;
  ASSERT_TRUE(vek_.SelectProgram(first_program == 7 ? 8 : 7));
  desktop::Pump();
  EXPECT_EQ(UndoLabel(), "Can't Undo");
  ASSERT_TRUE(vek_.SelectProgram(first_program));
  desktop::Pump();
  EXPECT_EQ(UndoLabel().rfind("Undo ", 0), 0u);

  // ...and across a close and reopen of the window.
  CloseWindow();
  ASSERT_NE(OpenWindow(false), nullptr);
  EXPECT_EQ(UndoLabel().rfind("Undo ", 0), 0u);
  volume = Player()->FindControl(ModuleId(LyrantModule::volume), kVolume);
  EXPECT_TRUE(window_->DoCommand(ID_EDIT_UNDO));
  EXPECT_EQ(volume->GetValue(), before);
}

TEST_F(LyrantPlayerTest, SynthReportsMoveKnobsAndSectionMenusRestoreTheirDefaults) {
  ASSERT_NE(OpenWindow(false), nullptr);
  LyrantPlayer* player = Player();
  ASSERT_NE(player, nullptr);
  const int portamento = ModuleId(LyrantModule::portamento);
  KivControl* time = player->FindControl(portamento, kPortamentoTime);
  ASSERT_NE(time, nullptr);

  // A MIDI controller linked to the volume moves its knob once the synth played it.
  KivControl* volume = player->FindControl(ModuleId(LyrantModule::volume), kVolume);
  ASSERT_NE(volume, nullptr);
  {
    VekProcessingGuard guard(&vek_, false);
    t_module* module = SynthOf()->GetModule(ModuleId(LyrantModule::volume));
    ASSERT_NE(SynthOf()->AddMidiLink(vek_.GetMidiContext(), SynthOf()->GetModulePath(module),
                                     kVolume, 7, 1, 0.0f, 1.0f),
              nullptr);
  }
  const int volume_before = volume->GetValue();
  const int controller_value = volume_before > 64 ? 10 : 120;
  vek_.PostMidi(0, 0xB0, 7, static_cast<uint8_t>(controller_value));
  RenderAndDrain();
  EXPECT_NE(volume->GetValue(), volume_before);
  EXPECT_NEAR(volume->GetValue(), controller_value, 1);
  EXPECT_EQ(volume->GetValue(),
            static_cast<int>(SynthOf()->GetParameter(ModuleId(LyrantModule::volume), kVolume)));

  // The knob turned away from where the instrument's default puts it.
  Drag(time, 40);
  const int turned = time->GetValue();
  RenderAndDrain();
  EXPECT_EQ(static_cast<int>(SynthOf()->GetParameter(portamento, kPortamentoTime)), turned);

  // The portamento's menu: its "Default Settings" through a real click and the popup's hook;
  // the module reports what it read and the knob follows.
  window_->SwitchView();  // the portamento is on page A: back and forth leaves it shown
  window_->SwitchView();
  EXPECT_EQ(player->GetCurrentPanel(), 0);
  KivBmpMenuButton* button = player->GetSectionMenuButton(2);
  ASSERT_NE(button, nullptr);
  interaction_.ChooseFromMenu(33040);
  const KivPoint at = button->GetWindowOffset();
  desktop::LeftClick(window_->GetHandle(), at.x + 3, at.y + 3);
  desktop::Pump();
  ASSERT_EQ(interaction_.menus.size(), 1u);
  RenderAndDrain();
  const int restored = static_cast<int>(SynthOf()->GetParameter(portamento, kPortamentoTime));
  EXPECT_NE(restored, turned);
  EXPECT_EQ(time->GetValue(), restored);
  EXPECT_TRUE(vek_.Document()->IsPresetDirty());

  // MIDI reaching the synth (the application's activity subject) lights the LED for five ticks
  // of the timer: ticked here one by one, then by the window's own timer.
  KivLed* led = player->GetMidiLed();
  ASSERT_NE(led, nullptr);
  window_->RemoveClient(player);
  vek_.GetMidiActivitySubject().Notify(VekMidiReceivedMsg());
  for (int tick = 1; tick <= 5; ++tick) {
    player->OnTimer();
    EXPECT_EQ(led->GetValue(), tick < 5 ? 1 : 0) << tick;
  }
  window_->AddClient(player);
  vek_.GetMidiActivitySubject().Notify(VekMidiReceivedMsg());
  EXPECT_TRUE(desktop::PumpUntil([&] { return player->GetMidiLedCountdown() == 0; }));
  EXPECT_EQ(led->GetValue(), 0);

  // Compare switches to the stored preset and back; the button shows it.
  KivBmpButton* compare = player->GetCompareButton();
  ASSERT_NE(compare, nullptr);
  const KivPoint spot = compare->GetWindowOffset();
  desktop::LeftClick(window_->GetHandle(), spot.x + 4, spot.y + 4);
  desktop::Pump();
  EXPECT_TRUE(vek_.Document()->IsComparing());
  EXPECT_EQ(compare->GetValue(), 1);
  EXPECT_FALSE(time->IsEnabled());
  // A press on a control while comparing blinks the compare button.
  const KivPoint knob_spot = time->GetWindowOffset();
  desktop::LeftClick(window_->GetHandle(), knob_spot.x + 8, knob_spot.y + 8);
  EXPECT_GT(player->GetCompareCountdown(), 0);
  EXPECT_TRUE(vek_.Document()->IsComparing());
  EXPECT_TRUE(desktop::PumpUntil([&] { return player->GetCompareCountdown() == 0; }));
  EXPECT_EQ(compare->GetValue(), 1);
  UpdateWindow(window_->GetHandle());
  desktop::LeftClick(window_->GetHandle(), spot.x + 4, spot.y + 4);
  desktop::Pump();
  EXPECT_FALSE(vek_.Document()->IsComparing());
  EXPECT_EQ(compare->GetValue(), 0);
  EXPECT_TRUE(time->IsEnabled());
}

TEST_F(LyrantPlayerTest, AKnobStepRepaintsOnlyTheKnob) {
  ASSERT_NE(OpenWindow(false), nullptr);
  LyrantPlayer* player = Player();
  ASSERT_NE(player, nullptr);
  KivControl* knob = player->FindControl(ModuleId(LyrantModule::volume), kVolume);
  ASSERT_NE(knob, nullptr);
  const HWND handle = window_->GetHandle();
  const KivPoint at = knob->GetWindowOffset();
  const KivSize size = knob->GetSize();
  const int x = at.x + size.width / 2;
  const int y = at.y + size.height / 2;
  UpdateWindow(handle);
  desktop::Pump();
  // The window's messages of a drag, delivered one by one with nothing painted between.
  SendMessageA(handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  UpdateWindow(handle);
  const int before = knob->GetValue();
  SendMessageA(handle, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y - 12));
  EXPECT_NE(knob->GetValue(), before);
  // What waits to be painted is one rectangle: the knob's.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetUpdateRgn(handle, region, FALSE), ERROR);
  const DWORD bytes = GetRegionData(region, 0, nullptr);
  std::vector<char> data(bytes);
  auto* header = reinterpret_cast<RGNDATA*>(data.data());
  ASSERT_EQ(GetRegionData(region, bytes, header), bytes);
  DeleteObject(region);
  ASSERT_EQ(header->rdh.nCount, 1u);
  const RECT painted = *reinterpret_cast<RECT*>(header->Buffer);
  EXPECT_EQ(painted.left, at.x);
  EXPECT_EQ(painted.top, at.y);
  EXPECT_EQ(painted.right, at.x + size.width);
  EXPECT_EQ(painted.bottom, at.y + size.height);
  SendMessageA(handle, WM_LBUTTONUP, 0, MAKELPARAM(x, y - 12));
  desktop::Pump();
}

}  // namespace

namespace {

// Every list and switch control of the panel shows the synth's value, as its value and as the
// frame it draws, when the editor opens on a synth whose lists and switches are away from their
// defaults: set before the window opened, and after preset loads with the window open and reopened.
class LyrantPanelValuesTest : public LyrantPlayerTest {
 protected:
  // The controls that differ from the synth, named.
  std::vector<std::string> Differing() {
    std::vector<std::string> differing;
    Synth* synth = SynthOf();
    LyrantPlayer* player = Player();
    for (const LyrantControlPlacement& c : kLyrantControls) {
      if (!IsListOrSwitch(c)) continue;
      const int module = ModuleId(c.module);
      KivControl* control = player->FindControl(module, c.parameter);
      if (!control) {
        differing.push_back("no control " + std::to_string(module) + "/" +
                            std::to_string(c.parameter));
        continue;
      }
      const int value = static_cast<int>(synth->GetParameter(module, c.parameter));
      const KivSprite* art = control->GetBackgroundSprite();
      const bool drawn = c.kind == LyrantControlKind::text_selector || (art && art->GetFrame() == value);
      if (control->GetValue() != value || !drawn) {
        differing.push_back(std::to_string(module) + "/" + std::to_string(c.parameter) +
                            " shows " + std::to_string(control->GetValue()) + " synth " +
                            std::to_string(value));
      }
    }
    return differing;
  }
  static bool IsListOrSwitch(const LyrantControlPlacement& c) {
    return c.kind == LyrantControlKind::list || c.kind == LyrantControlKind::selector ||
           c.kind == LyrantControlKind::text_selector || c.kind == LyrantControlKind::toggle;
  }
  static int Count(const LyrantControlPlacement& c) {
    switch (c.kind) {
      case LyrantControlKind::list: return lyrant_item_count(c);
      case LyrantControlKind::text_selector: return c.numbers.count;
      case LyrantControlKind::selector: return kLyrantSpriteTable[c.sprite].frame_count;
      default: return 2;
    }
  }
  void Settle() {
    desktop::Pump();
    RenderAndDrain();
    desktop::Pump();
  }
};

TEST_F(LyrantPanelValuesTest, ListsAndSwitchesShowTheSynthsValuesWhenTheEditorOpens) {
  // Every list and switch one step away from where it is, before the window opens.
  int moved = 0;
  {
    VekProcessingGuard guard(&vek_, false);
    for (const LyrantControlPlacement& c : kLyrantControls) {
      if (!IsListOrSwitch(c)) continue;
      const int module = ModuleId(c.module);
      const int now = static_cast<int>(SynthOf()->GetParameter(module, c.parameter));
      SynthOf()->SetParameterInt(module, c.parameter, (now + 1) % Count(c));
      moved += static_cast<int>(SynthOf()->GetParameter(module, c.parameter)) != now;
    }
  }
  EXPECT_GT(moved, 60);
  ASSERT_NE(OpenWindow(false), nullptr);
  Settle();
  EXPECT_EQ(Differing(), std::vector<std::string>());

  // Presets of the library, loaded with the window open, then closed and reopened.
  VekDb& db = *vek_.GetDatabase();
  std::vector<KivDbRowPtr> presets;
  std::vector<int> folders{db.Tree().GetByTypeAndItem(VekDbTree::eInstrument, 1)->GetId()};
  while (!folders.empty() && presets.size() < 12) {
    const int id = folders.back();
    folders.pop_back();
    std::list<KivDbRowPtr> rows;
    db.Tree().GetChildren(id, rows);
    for (const KivDbRowPtr& row : rows) {
      if (row.As<VekDbTree>()->GetType() == VekDbTree::ePreset) {
        presets.push_back(row);
      } else {
        folders.push_back(row->GetId());
      }
    }
  }
  ASSERT_GE(presets.size(), 4u);
  for (size_t i = 0; i < presets.size(); ++i) {
    vek_.OpenPreset(presets[i], false, 1);
    Settle();
    EXPECT_EQ(Differing(), std::vector<std::string>()) << presets[i].As<VekDbTree>()->GetName();
    CloseWindow();
    ASSERT_NE(OpenWindow(false), nullptr);
    Settle();
    EXPECT_EQ(Differing(), std::vector<std::string>()) << presets[i].As<VekDbTree>()->GetName();
  }
}

// What the player's controls ask of the application, heard on its subject.
class PlayerRequests : public KivObserver {
 public:
  void OnMessage(const KivMsg& message) override {
    if (auto* voices = dynamic_cast<const KivPolyphonyChangedMsg*>(&message)) {
      polyphony.push_back(voices->GetVoices());
    } else if (auto* channel = dynamic_cast<const KivMidiChannelChangedMsg*>(&message)) {
      channels.push_back(channel->GetChannel());
    }
  }
  std::vector<int> polyphony;
  std::vector<int> channels;
};

TEST_F(LyrantPlayerTest, ThePolyphonyAndMidiChannelListsAskOnlyForChanges) {
  ASSERT_NE(OpenWindow(false), nullptr);
  LyrantPlayer* player = Player();
  ASSERT_NE(player, nullptr);
  KivBmpDropDownList* polyphony = player->GetPolyphonyList();
  KivBmpDropDownList* channels = player->GetMidiChannelList();
  ASSERT_NE(polyphony, nullptr);
  ASSERT_NE(channels, nullptr);
  PlayerRequests requests;
  player->KivSubject::Attach(&requests);
  const auto index_of = [&](int voices) {
    const auto& items = polyphony->GetItems();
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i] == std::to_string(voices)) return static_cast<int>(i);
    }
    return -1;
  };
  const int current = vek_.Document()->GetPolyphony();
  ASSERT_GE(index_of(current), 0) << current;
  const int other = current == 8 ? 16 : 8;
  const struct {
    int channel;  // of the application (0 omni, which keeps channel 1)
    int list;     // chosen in the MIDI channel list
    std::vector<int> sent;
  } channel_cases[] = {
      {3, 3, {}},   // the channel it has: nothing
      {3, 5, {5}},  // another channel
      {3, 0, {0}},  // Omni
      {0, 0, {0}},  // Omni while in omni mode: sent all the same
      {0, 1, {1}},  // the channel it keeps while in omni mode: a change
  };
  // The polyphony it has again: nothing; another: its number.
  polyphony->Select(index_of(other), false);
  polyphony->Select(index_of(current), true);
  EXPECT_EQ(requests.polyphony, std::vector<int>());
  polyphony->Select(index_of(other), true);
  EXPECT_EQ(requests.polyphony, std::vector<int>{other});
  for (const auto& c : channel_cases) {
    static_cast<KivObserver&>(vek_).OnMessage(KivMidiChannelChangedMsg(c.channel));
    ASSERT_EQ(vek_.GetOmni(), c.channel == 0);
    requests.channels.clear();
    channels->Select(c.list == 0 ? 1 : 0, false);
    channels->Select(c.list, true);
    EXPECT_EQ(requests.channels, c.sent) << c.channel << " " << c.list;
  }
  player->KivSubject::Detach(&requests);
}

// A click on the MIDI LED releases the notes that sound: the held note falls silent where, left
// alone, it goes on.
TEST_F(LyrantPlayerTest, AClickOnTheMidiLedSendsAllNotesOff) {
  ASSERT_NE(OpenWindow(false), nullptr);
  KivLed* led = Player()->GetMidiLed();
  ASSERT_NE(led, nullptr);
  const auto held_level = [&](bool click) {
    std::vector<float> left, right;
    vek_.PostMidi(0, 0x90, 60, 110);
    vek_.RenderFrames(4096, left, right);
    if (click) {
      const KivPoint at = led->GetWindowOffset();
      desktop::LeftClick(window_->GetHandle(), at.x + 2, at.y + 2);
      desktop::Pump();
    }
    left.clear();
    vek_.RenderFrames(44100, left, right);
    double sum = 0;
    for (size_t i = left.size() - 8192; i < left.size(); ++i) sum += left[i] * left[i];
    vek_.PostMidi(0, 0x80, 60, 0);
    std::vector<float> tail_left, tail_right;
    vek_.RenderFrames(88200, tail_left, tail_right);
    return std::sqrt(sum / 8192);
  };
  const double left_alone = held_level(false);
  const double clicked = held_level(true);
  EXPECT_GT(left_alone, 1e-4);
  EXPECT_LT(clicked, left_alone * 0.25) << left_alone << " " << clicked;
}

// The context menu over a control with a parameter makes it current and offers the MIDI link
// commands; over the LED, a meter, the text and empty page areas there is none.
TEST_F(LyrantPlayerTest, TheContextMenuIsOfferedOverParameterControlsOnly) {
  ASSERT_NE(OpenWindow(false), nullptr);
  LyrantPlayer* player = Player();
  ASSERT_NE(player, nullptr);
  const std::vector<int> link_ids = {ID_CONTEXT_LEARN_LINK,    ID_CONTEXT_ADD_LINK,
                                     ID_CONTEXT_FORGET_LINK,   ID_MIDI_SET_LINK_MINIMUM,
                                     ID_MIDI_SET_LINK_MAXIMUM, ID_MIDI_EDIT_LINKS};
  // The player's point of a rect's centre (the rect shown on the current page).
  const auto centre = [&](KivActiveRect* rect) {
    const KivPoint at = rect->GetWindowOffset() - player->GetWindowOffset();
    return KivPoint(at.x + rect->GetSize().width / 2, at.y + rect->GetSize().height / 2);
  };
  const auto first_of = [&](LyrantControlKind kind, LyrantPane page) -> KivControl* {
    for (const LyrantControlPlacement& c : kLyrantControls) {
      if (c.kind == kind && (c.pane == page || (page == LyrantPane::page_b && lyrant_page_of(c.pane) == page))) {
        if (KivControl* control = player->FindControl(ModuleId(c.module), c.parameter)) {
          if (control->GetUserId() > 0) return control;
        }
      }
    }
    return nullptr;
  };
  const struct {
    const char* what;
    KivActiveRect* rect;
    bool menu;
  } cases[] = {
      {"the volume knob", player->FindControl(ModuleId(LyrantModule::volume), kVolume), true},
      {"a list", first_of(LyrantControlKind::list, LyrantPane::page_a), true},
      {"a toggle", first_of(LyrantControlKind::toggle, LyrantPane::page_a), true},
      {"a selector", first_of(LyrantControlKind::selector, LyrantPane::page_a), true},
      {"the MIDI LED", player->GetMidiLed(), false},
      {"a meter", first_of(LyrantControlKind::meter, LyrantPane::panel), false},
      {"the compare button (no parameter)", player->GetCompareButton(), false},
      {"the polyphony list (no parameter)", player->GetPolyphonyList(), false},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.rect, nullptr) << c.what;
    SynthOf()->SetCurrentParameter(0, 0);
    std::vector<int> ids = {7};
    EXPECT_EQ(player->GetContextMenu(centre(c.rect), ids), c.menu) << c.what;
    std::vector<int> expected = {7};
    if (c.menu) expected.insert(expected.end(), link_ids.begin(), link_ids.end());
    EXPECT_EQ(ids, expected) << c.what;
    const Synth::CurrentParameter current = SynthOf()->GetCurrentParameter();
    if (c.menu) {
      auto* control = static_cast<KivControl*>(c.rect);
      EXPECT_EQ(current.parameter_id, control->GetUserId()) << c.what;
      EXPECT_NE(current.module_id, 0) << c.what;
    } else {
      EXPECT_EQ(current.module_id, 0) << c.what;
    }
  }
  // An empty spot of the page: no menu.
  std::vector<int> ids;
  EXPECT_FALSE(player->GetContextMenu(KivPoint(3, kLyrantPageTop + 3), ids));
  EXPECT_TRUE(ids.empty());
}

// The lock buttons, clicked, keep their modules' values across a preset load; unlocked they
// take the preset's.
TEST_F(LyrantPlayerTest, LockedSectionsKeepTheirValuesAcrossAPresetLoad) {
  ASSERT_NE(OpenWindow(false), nullptr);
  LyrantPlayer* player = Player();
  ASSERT_NE(player, nullptr);
  const KivDbRowPtr preset = vek_.Document()->GetPresetRow();
  ASSERT_TRUE(preset);
  constexpr int kChorusType = 3;   // the effects' chorus type list
  constexpr int kDelayType = 4;    // the effects' delay type list
  const struct {
    const char* what;
    int lock;  // -1 none
    LyrantModule module;
    int parameter;
    bool kept;
  } cases[] = {
      {"effects locked", 1, LyrantModule::effects, kChorusType, true},
      {"effects unlocked", -1, LyrantModule::effects, kChorusType, false},
      {"delay type, effects locked", 1, LyrantModule::effects, kDelayType, true},
  };
  for (const auto& c : cases) {
    const int module = ModuleId(c.module);
    auto* list = dynamic_cast<KivBmpDropDownList*>(player->FindControl(module, c.parameter));
    ASSERT_NE(list, nullptr) << c.what;
    // The preset's value, then another one chosen in the list.
    vek_.OpenPreset(preset, false, 1);
    desktop::Pump();
    RenderAndDrain();
    const int stored = static_cast<int>(SynthOf()->GetParameter(module, c.parameter));
    const int moved = stored == 0 ? 1 : 0;
    list->Select(moved, true);
    RenderAndDrain();
    ASSERT_EQ(static_cast<int>(SynthOf()->GetParameter(module, c.parameter)), moved) << c.what;
    if (c.lock >= 0) {
      KivBmpButton* lock = player->GetLockButton(c.lock);
      ASSERT_NE(lock, nullptr);
      const KivPoint at = lock->GetWindowOffset();
      desktop::LeftClick(window_->GetHandle(), at.x + 3, at.y + 3);
      desktop::Pump();
      ASSERT_EQ(lock->GetValue(), 1) << c.what;
    }
    vek_.OpenPreset(preset, false, 1);
    desktop::Pump();
    RenderAndDrain();
    const int now = static_cast<int>(SynthOf()->GetParameter(module, c.parameter));
    EXPECT_EQ(now, c.kept ? moved : stored) << c.what;
    EXPECT_EQ(list->GetValue(), now) << c.what;
    if (c.lock >= 0) {
      const KivPoint at = player->GetLockButton(c.lock)->GetWindowOffset();
      desktop::LeftClick(window_->GetHandle(), at.x + 3, at.y + 3);
      desktop::Pump();
      EXPECT_EQ(player->GetLockButton(c.lock)->GetValue(), 0) << c.what;
    }
  }
}

// A drag with Ctrl held is a marked edit: it reaches the synth at once, marked (a host does not
// automate it), and begin and end carry the plain key.
TEST_F(LyrantPlayerTest, ACtrlDragIsAMarkedEditThatReachesTheSynth) {
  ASSERT_NE(OpenWindow(false), nullptr);
  KivControl* knob = Player()->FindControl(ModuleId(LyrantModule::volume), kVolume);
  ASSERT_NE(knob, nullptr);
  auto* ui = static_cast<QueueParameterSetUi*>(
      window_->GetCurrentDocumentUi()->GetParameterSetUi());
  const HWND handle = window_->GetHandle();
  const KivPoint at = knob->GetWindowOffset();
  const int x = at.x + knob->GetSize().width / 2;
  const int y = at.y + knob->GetSize().height / 2;
  const int before = knob->GetValue();
  const int performs = ui->performs.load();
  const int begins = ui->begins.load();
  // The display server of the tests drops modifier keys: the window's messages carry Ctrl.
  SendMessageA(handle, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(x, y));
  for (int step = 1; step <= 4; ++step) {
    SendMessageA(handle, WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, MAKELPARAM(x, y + 8 * step));
  }
  SendMessageA(handle, WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(x, y + 32));
  desktop::Pump();
  const int after = knob->GetValue();
  EXPECT_LT(after, before);
  EXPECT_GT(ui->performs.load(), performs);
  EXPECT_EQ(ui->marked.load(), ui->performs.load() - performs) << "every step marked";
  EXPECT_EQ(ui->begins.load(), begins + 1);
  // Set at once, without a block rendered.
  EXPECT_EQ(static_cast<int>(SynthOf()->GetParameter(ModuleId(LyrantModule::volume), kVolume)),
            after);
}

}  // namespace
