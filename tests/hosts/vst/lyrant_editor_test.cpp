// The instrument's editor in a host's window (Windows build, under Wine with a display): the
// effect linked into the test program and driven through its record as a host drives it, with
// the editor's window reached from inside where a host cannot look (keys at the focus holder,
// the panel's edit gestures, the queue the timer drains).

#include <windows.h>
#include <intrin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "hosts/vst/editor/vek_editor_vst.h"
#include "hosts/vst/editor/vek_window_vst.h"
#include "hosts/vst/editor/vst_key_translation.h"
#include "hosts/vst/vek_audio_effect.h"
#include "hosts/vst/vek_parameter_set_vst.h"
#include "hosts/vst/vek_vst.h"
#include "hosts/vst/vst_plugin_main.h"
#include "kiv/core/kiv_diagnostics.h"
#include "kiv/core/kiv_mutex.h"
#include "kiv/gui/kiv_control.h"
#include "kiv/gui/kiv_graphics.h"
#include "kiv/gui/kiv_keys_to_host.h"
#include "tests/hosts/vst/lyrant_kept_changes.h"
#include "tests/hosts/vst/lyrant_plugin.h"
#include "tests/support/desktop.h"
#include "tests/support/scripted_interaction.h"
#include "tests/ui/dialog_driver.h"
#include "modular/synth.h"
#include "modules/analog/graph/lyrant_synth.h"
#include "tools/vst_host/vst_editor_frame.h"
#include "ui/commands/vek_command_id.h"
#include "ui/document/prepatched_document_ui.h"
#include "ui/document/synth_document_ui.h"
#include "ui/panel/lyrant_player.h"
#include "ui/resources/lyrant_dialog_ids.h"
#include "vek/synth_document.h"

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 256;
// The name of the automation table's placeholders, which no control stands behind.
constexpr char kReserved[] = "Reserved";
// The volume knob's parameter in its module.
constexpr int kVolume = 1;
// The host's short name of the exciter's type.
constexpr char kExciterType[] = "ExciType";

// Stands in for the control that holds the focus: takes every key and writes it down.
class KeyRecorder : public KivCommandHandler {
 public:
  struct Key {
    bool down;
    int code;
    int modifiers;
  };
  bool OnKeyDown(KivKeyCode key, KivModifiers modifiers) override {
    keys.push_back({true, key, modifiers});
    return true;
  }
  bool OnKeyUp(KivKeyCode key, KivModifiers modifiers) override {
    keys.push_back({false, key, modifiers});
    return true;
  }
  std::vector<Key> keys;
};

// A plain window of the host besides the editor's frame.
HWND MakeHostWindow() {
  return CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                         nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

int CountThreadWindows() {
  int count = 0;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM counter) -> BOOL {
        ++*reinterpret_cast<int*>(counter);
        EnumChildWindows(
            window,
            [](HWND, LPARAM inner) -> BOOL {
              ++*reinterpret_cast<int*>(inner);
              return TRUE;
            },
            counter);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

// The process's GDI objects. Windows counts them for GetGuiResources; Wine answers 0 there, so
// the process's GDI handle table (which the process environment block points at, with the same
// entry layout in both) is counted instead: 24-byte entries whose type byte is not 0.
int CountGdiObjects() {
  if (const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) {
    return static_cast<int>(counted);
  }
  const auto* environment = reinterpret_cast<const uint8_t*>(__readgsqword(0x60));
  const auto* table = *reinterpret_cast<const uint8_t* const*>(environment + 0xF8);
  if (!table) return -1;
  constexpr int kEntries = 0x10000;
  constexpr int kEntrySize = 24;
  constexpr int kTypeOffset = 14;
  int count = 0;
  for (int entry = 0; entry < kEntries; ++entry) {
    if (table[entry * kEntrySize + kTypeOffset] != 0) ++count;
  }
  return count;
}

class LyrantEditorTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    kiv_global_lock_init();
    kiv_graphics_init();
    kiv_keys_to_host = true;
  }

  std::unique_ptr<VstHostedEffect> Start() {
    std::unique_ptr<VstHostedEffect> effect = lyrant_plugin_start(kRate, kBlock);
    if (effect) effect->SetOffline(true);
    return effect;
  }
  static VekAudioEffect* EffectOf(VstHostedEffect& hosted) {
    return static_cast<VekAudioEffect*>(AudioEffect::FromRecord(hosted.GetEffect()));
  }
  static VekEditorVst* EditorOf(VstHostedEffect& hosted) {
    return dynamic_cast<VekEditorVst*>(EffectOf(hosted)->getEditor());
  }
  static VekParameterSetUI* ParameterSetUiOf(VstHostedEffect& hosted) {
    VekWindowVst* window = EditorOf(hosted)->GetWindow();
    SynthDocumentUi* ui = window ? window->GetCurrentDocumentUi() : nullptr;
    return ui ? ui->GetParameterSetUi() : nullptr;
  }
  static LyrantPlayer* PlayerOf(VstHostedEffect& hosted) {
    VekWindowVst* window = EditorOf(hosted)->GetWindow();
    auto* ui = window ? dynamic_cast<PrepatchedDocumentUi*>(window->GetCurrentDocumentUi())
                      : nullptr;
    return ui ? dynamic_cast<LyrantPlayer*>(ui->GetPlayer()) : nullptr;
  }
  static Synth* SynthOf(VstHostedEffect& hosted) {
    return EffectOf(hosted)->GetApplication()->GetCurrentDocument()->GetSynth();
  }
  // The effect's editor opened in a window of the host's; null after a test failure.
  static std::unique_ptr<VstEditorFrame> OpenEditor(VstHostedEffect& effect) {
    auto frame = std::make_unique<VstEditorFrame>(&effect);
    std::string error;
    if (!frame->Open(&error)) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    return frame;
  }
  static intptr_t Key(VstHostedEffect& effect, int opcode, int character, int virtual_key,
                      int modifiers) {
    return effect.Dispatch(opcode, character, virtual_key, nullptr, static_cast<float>(modifiers));
  }
  // Renders blocks with the messages handed out between them, as a host's GUI thread would.
  static void Play(VstHostedEffect& effect, int blocks, Stereo* out = nullptr) {
    Stereo scratch;
    for (int i = 0; i < blocks; ++i) {
      lyrant_render(effect, 1, kBlock, out ? out : &scratch);
      VstHostedEffect::PumpMessages();
    }
  }
  // A real drag of the control in the editor of the frame: pressed at its centre, moved down by
  // the pixels in steps, released.
  static void DragDown(VstHostedEffect& effect, VstEditorFrame& frame, KivControl* control,
                       int pixels) {
    HWND host = static_cast<HWND>(frame.GetWindow());
    HWND editor = EditorOf(effect)->GetWindow()->GetHandle();
    desktop::Activate(host);
    const KivPoint at = control->GetWindowOffset();
    const int x = at.x + control->GetSize().width / 2;
    const int y = at.y + control->GetSize().height / 2;
    desktop::MouseMove(editor, x, y);
    desktop::LeftDown(editor, x, y);
    for (int step = 1; step <= 8; ++step) desktop::MouseMove(editor, x, y + pixels * step / 8);
    desktop::LeftUp(editor, x, y + pixels);
    desktop::Pump();
  }
  // The volume knob of the open editor's panel; null without one.
  static KivControl* VolumeKnob(VstHostedEffect& effect) {
    LyrantPlayer* player = PlayerOf(effect);
    return player ? player->FindControl(lyrant_module_id(LyrantModule::volume), kVolume) : nullptr;
  }
  // The label of the editor's Undo command.
  static std::string UndoLabel(VstHostedEffect& effect) {
    std::string label;
    bool checkable = false, checked = false;
    EditorOf(effect)->GetWindow()->GetCurrentDocumentUi()->QueryCommand(ID_EDIT_UNDO, label,
                                                                         checkable, checked);
    return label;
  }
};

TEST_F(LyrantEditorTest, TheEditorOpensAsAChildOfTheHostsWindowAtItsSizeAndClosesWithIt) {
  auto effect = Start();
  ASSERT_TRUE(effect);
  EXPECT_TRUE(effect->GetEffect()->flags & effFlagsHasEditor);
  ERect* rect = nullptr;
  ASSERT_EQ(effect->Dispatch(effEditGetRect, 0, 0, &rect), 1);
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->right, 989);
  EXPECT_EQ(rect->bottom, 581);

  std::unique_ptr<VstEditorFrame> frame = OpenEditor(*effect);
  ASSERT_TRUE(frame);
  HWND host = static_cast<HWND>(frame->GetWindow());
  HWND editor = static_cast<HWND>(frame->GetEditorWindow());
  ASSERT_TRUE(editor);
  EXPECT_EQ(GetParent(editor), host);
  EXPECT_TRUE(GetWindowLongA(editor, GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(IsWindowVisible(editor));
  RECT client = {};
  GetClientRect(editor, &client);
  EXPECT_EQ(client.right, 989);
  EXPECT_EQ(client.bottom, 581);
  ASSERT_TRUE(EditorOf(*effect)->GetWindow());
  EXPECT_TRUE(EditorOf(*effect)->GetWindow()->GetCurrentDocumentUi());
  EXPECT_TRUE(EditorOf(*effect)->GetWindow()->GetToolbar());

  // The editor stays while the sound plays and its timer runs; then its picture is kept.
  effect->AddMidiEvent(0, 0x90, 60, 100);
  Stereo sound;
  Play(*effect, 40, &sound);
  EXPECT_GT(lyrant_peak(sound), 0.01f);
  desktop::Pump(200);
  EXPECT_FALSE(desktop::SaveScreenshot(host, "vst_editor_in_host").empty());

  frame->Close();
  EXPECT_FALSE(IsWindow(editor));
  EXPECT_FALSE(EditorOf(*effect)->GetWindow());
}

TEST_F(LyrantEditorTest, WhatTheHostsCallsReportedIsShownOnceWhenTheEditorOpens) {
  auto effect = Start();
  ASSERT_TRUE(effect);
  ScriptedInteraction boxes;
  // A warning inside a host's call (here: while the plug-in asks the host to update its display
  // after a program change) is kept, not shown.
  effect->SetRequestWatcher([](int32_t opcode) {
    if (opcode == audioMasterUpdateDisplay) {
      kiv_warning(nullptr, "host", __LINE__, "%s", "A report kept for the editor.");
    }
  });
  effect->SetProgram(3);
  effect->SetRequestWatcher(nullptr);
  EXPECT_TRUE(boxes.boxes.empty());

  std::unique_ptr<VstEditorFrame> frame = OpenEditor(*effect);
  ASSERT_TRUE(frame);
  // Not inside the host's call that opened the editor: from the host's message loop after it.
  EXPECT_TRUE(boxes.boxes.empty());
  ASSERT_TRUE(desktop::PumpUntil([&] { return !boxes.boxes.empty(); }, 20000));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].owner, static_cast<KivWindowHandle>(frame->GetEditorWindow()));
  EXPECT_NE(boxes.boxes[0].text.find("Warning: A report kept for the editor."), std::string::npos)
      << boxes.boxes[0].text;
  // Shown once: the next opening has nothing to show.
  frame->Close();
  std::string error;
  ASSERT_TRUE(frame->Open(&error)) << error;
  desktop::Pump(100);
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(LyrantEditorTest, EditorRequestsWithBadArgumentsAnswerSafely) {
  auto effect = Start();
  ASSERT_TRUE(effect);
  HWND first = MakeHostWindow();
  HWND second = MakeHostWindow();
  ASSERT_TRUE(first && second);

  // Before any open: no rectangle pointer, a close, an idle and keys change nothing.
  EXPECT_EQ(effect->Dispatch(effEditGetRect, 0, 0, nullptr), 0);
  effect->Dispatch(effEditClose);
  effect->Dispatch(effEditIdle);
  EXPECT_EQ(Key(*effect, effEditKeyDown, 'a', 0, 0), 0);
  EXPECT_EQ(Key(*effect, effEditKeyUp, 'a', 0, 0), 0);
  // No parent, or a handle that is no window: nothing opens.
  EXPECT_EQ(effect->Dispatch(effEditOpen, 0, 0, nullptr), 0);
  EXPECT_EQ(effect->Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(0x5A5A0)), 0);
  EXPECT_FALSE(EditorOf(*effect)->GetWindow());

  // Opening twice moves the editor to the second parent: one window, in the second.
  ASSERT_EQ(effect->Dispatch(effEditOpen, 0, 0, first), 1);
  HWND in_first = GetWindow(first, GW_CHILD);
  ASSERT_TRUE(in_first);
  ASSERT_EQ(effect->Dispatch(effEditOpen, 0, 0, second), 1);
  EXPECT_FALSE(IsWindow(in_first));
  EXPECT_FALSE(GetWindow(first, GW_CHILD));
  EXPECT_TRUE(GetWindow(second, GW_CHILD));

  // Closed: idle, a second close and keys find nothing.
  effect->Dispatch(effEditClose);
  EXPECT_FALSE(GetWindow(second, GW_CHILD));
  effect->Dispatch(effEditIdle);
  effect->Dispatch(effEditClose);
  EXPECT_EQ(Key(*effect, effEditKeyDown, 'a', 0, 0), 0);
  DestroyWindow(first);
  DestroyWindow(second);
}

TEST_F(LyrantEditorTest, KeysReachTheFocusHolderTranslatedAndARepeatedKeyDownOnceDropped) {
  auto effect = Start();
  ASSERT_TRUE(effect);
  std::unique_ptr<VstEditorFrame> frame = OpenEditor(*effect);
  ASSERT_TRUE(frame);
  VekWindowVst* window = EditorOf(*effect)->GetWindow();
  ASSERT_TRUE(window);
  KeyRecorder recorder;
  recorder.SetParent(window);
  ASSERT_TRUE(recorder.RequestFocus());

  // Three key-downs of the letter a: the second is the repeat that is dropped.
  EXPECT_EQ(Key(*effect, effEditKeyDown, 'a', 0, 0), 1);
  EXPECT_EQ(Key(*effect, effEditKeyDown, 'a', 0, 0), 0);
  EXPECT_EQ(Key(*effect, effEditKeyDown, 'a', 0, 0), 1);
  // A key-up forgets the character: the next key-down of it counts.
  EXPECT_EQ(Key(*effect, effEditKeyUp, 'a', 0, 0), 1);
  EXPECT_EQ(Key(*effect, effEditKeyDown, 'a', 0, 0), 1);
  // A named key with every modifier; the command key has no toolkit bit.
  EXPECT_EQ(Key(*effect, effEditKeyDown, 0, VKEY_RETURN,
                MODIFIER_SHIFT | MODIFIER_CONTROL | MODIFIER_ALTERNATE | MODIFIER_COMMAND),
            1);
  // A key the toolkit has no code for is not handled and reaches nobody.
  EXPECT_EQ(Key(*effect, effEditKeyDown, '!', 0, 0), 0);

  ASSERT_EQ(recorder.keys.size(), 5u);
  for (int i : {0, 1, 3}) {
    EXPECT_TRUE(recorder.keys[i].down);
    EXPECT_EQ(recorder.keys[i].code, 'A');
  }
  EXPECT_FALSE(recorder.keys[2].down);
  EXPECT_EQ(recorder.keys[4].code, 0x380000);
  EXPECT_EQ(recorder.keys[4].modifiers,
            kiv_modifier_shift | kiv_modifier_ctrl | kiv_modifier_alt);

  // With keys disabled the editor takes none.
  EditorOf(*effect)->EnableKeys(false);
  EXPECT_EQ(Key(*effect, effEditKeyDown, 'b', 0, 0), 0);
  EditorOf(*effect)->EnableKeys(true);
  EXPECT_EQ(recorder.keys.size(), 5u);
  recorder.SetParent(nullptr);
}

TEST_F(LyrantEditorTest, OpeningAndClosingFiftyTimesLeavesWindowsAndDrawingObjectsAsTheyWere) {
  auto effect = Start();
  ASSERT_TRUE(effect);
  auto frame = std::make_unique<VstEditorFrame>(effect.get());
  // The host's own window stays; the counts start with it made.
  std::string error;
  ASSERT_TRUE(frame->Open(&error)) << error;
  effect->Dispatch(effEditClose);
  desktop::Pump(50);
  const int gdi_before = CountGdiObjects();
  const DWORD user_before = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  const int windows_before = CountThreadWindows();
  ASSERT_GT(gdi_before, 0);
  // The count sees one object more while a brush lives.
  HBRUSH probe = CreateSolidBrush(RGB(1, 2, 3));
  EXPECT_EQ(CountGdiObjects(), gdi_before + 1);
  DeleteObject(probe);
  EXPECT_EQ(CountGdiObjects(), gdi_before);
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(effect->Dispatch(effEditOpen, 0, 0, frame->GetWindow()), 1) << "opening " << i;
    Play(*effect, 2);
    effect->Dispatch(effEditIdle);
    effect->Dispatch(effEditClose);
  }
  desktop::Pump(50);
  EXPECT_EQ(CountThreadWindows(), windows_before);
  EXPECT_EQ(CountGdiObjects(), gdi_before);
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), user_before);
  std::printf("windows %d, GDI objects %d, USER objects %lu (0: not counted here) before and "
              "after\n",
              windows_before, gdi_before, static_cast<unsigned long>(user_before));
}

TEST_F(LyrantEditorTest, TwoInstancesShowTwoEditorsAtOnce) {
  auto one = Start();
  auto two = Start();
  ASSERT_TRUE(one && two);
  VstEditorFrame first(one.get());
  VstEditorFrame second(two.get());
  std::string error;
  ASSERT_TRUE(first.Open(&error)) << error;
  ASSERT_TRUE(second.Open(&error)) << error;
  HWND editor_one = static_cast<HWND>(first.GetEditorWindow());
  HWND editor_two = static_cast<HWND>(second.GetEditorWindow());
  ASSERT_TRUE(editor_one && editor_two);
  EXPECT_NE(editor_one, editor_two);
  EXPECT_EQ(VekWindowVst::GetOpenCount(), 2);

  one->AddMidiEvent(0, 0x90, 60, 100);
  two->AddMidiEvent(0, 0x90, 67, 100);
  Stereo sound_one, sound_two;
  for (int i = 0; i < 30; ++i) {
    lyrant_render(*one, 1, kBlock, &sound_one);
    lyrant_render(*two, 1, kBlock, &sound_two);
    VstHostedEffect::PumpMessages();
  }
  EXPECT_GT(lyrant_peak(sound_one), 0.01f);
  EXPECT_GT(lyrant_peak(sound_two), 0.01f);

  // Closing one leaves the other showing.
  first.Close();
  EXPECT_FALSE(IsWindow(editor_one));
  EXPECT_TRUE(IsWindowVisible(editor_two));
  Play(*two, 4);
  second.Close();
  EXPECT_EQ(VekWindowVst::GetOpenCount(), 0);
}

// Sets every parameter of the host's (but those whose name `skip` gives) to the far end of its
// range with the editor open, and checks that each control behind one ends showing the
// synth's new value once the editor's timer has drained the synth's reports.
void ExpectHostAutomationMovesTheControls(VstHostedEffect& effect,
                                          const std::function<bool(const std::string&)>& skip);

TEST_F(LyrantEditorTest, HostAutomationOfEveryParameterMovesTheEditorsControlsAndIsNotEchoed) {
  auto effect = Start();
  ASSERT_TRUE(effect);
  std::unique_ptr<VstEditorFrame> frame = OpenEditor(*effect);
  ASSERT_TRUE(frame);
  // The exciter's type is automated with its parameters below; the clock's tempo follows the
  // host's.
  ExpectHostAutomationMovesTheControls(*effect, [](const std::string& name) {
    return name == kReserved || name == kExciterType || name == "Clk Coar" ||
           name == "Clk Fine";
  });
}

// A new exciter type together with the exciter's own parameters in one block: the three knobs
// whose meaning the type changes (its mass, reach or force, stiffness and velocity) end showing
// the values sent with it, not the ones the type found when it arrived.
TEST_F(LyrantEditorTest, HostAutomationOfTheExcitersTypeWithItsParametersMovesTheControls) {
  auto effect = Start();
  ASSERT_TRUE(effect);
  std::unique_ptr<VstEditorFrame> frame = OpenEditor(*effect);
  ASSERT_TRUE(frame);
  ExpectHostAutomationMovesTheControls(*effect, [](const std::string& name) {
    return name.compare(0, 4, "Exci") != 0;
  });
}

void ExpectHostAutomationMovesTheControls(VstHostedEffect& effect,
                                          const std::function<bool(const std::string&)>& skip) {
  VekParameterSetUI* parameter_set_ui = LyrantEditorTest::ParameterSetUiOf(effect);
  LyrantPlayer* player = LyrantEditorTest::PlayerOf(effect);
  ASSERT_TRUE(parameter_set_ui);
  ASSERT_TRUE(player);
  // The panel is what the editor's timer drains the synth's reports into.
  EXPECT_EQ(parameter_set_ui->GetPlayer(), player);
  auto* parameters = static_cast<VekParameterSetVst*>(parameter_set_ui->GetParameterSet());
  Synth* synth = LyrantEditorTest::SynthOf(effect);
  ASSERT_EQ(effect.GetParameterCount(), 176);
  effect.ClearLog();

  struct Bound {
    KivControl* control;
    VekParameterKey key;
    float before;
    std::string name;
  };
  // The panel rounds what the synth reports to its steps.
  const auto synth_value = [&](const VekParameterKey& key) {
    return static_cast<int>(synth->GetParameter(key.module_id, key.parameter_id) + 0.5f);
  };
  std::vector<Bound> bound;
  for (const auto& entry : parameters->GetDescriptors()) {
    const int index = parameters->GetHostIndex(entry.first);
    if (index < 0) continue;
    const std::string name = effect.GetParameterName(index);
    if (skip(name)) continue;
    KivControl* control = player->FindControl(entry.first.module_id, entry.first.parameter_id);
    EXPECT_TRUE(control) << name;
    if (control) bound.push_back({control, entry.first, synth->GetParameter(entry.first.module_id, entry.first.parameter_id), name});
    effect.SetParameter(index, effect.GetParameter(index) < 0.5f ? 1.0f : 0.0f);
  }
  EXPECT_FALSE(bound.empty());
  const auto shows = [&](const Bound& entry) {
    return entry.control->GetValue() == synth_value(entry.key);
  };
  // The synth takes the changes at its next block and reports them.
  LyrantEditorTest::Play(effect, 4);
  EXPECT_TRUE(desktop::PumpUntil(
      [&] { return std::all_of(bound.begin(), bound.end(), shows); }, 30000));
  for (const Bound& entry : bound) {
    EXPECT_TRUE(shows(entry)) << entry.name << " shows " << entry.control->GetValue() << " of "
                              << synth_value(entry.key);
    EXPECT_NE(synth->GetParameter(entry.key.module_id, entry.key.parameter_id), entry.before)
        << entry.name;
  }
  // The host's own changes are not reported back to it.
  EXPECT_TRUE(effect.GetLog().automation.empty());
}

// The host's parameters with a control behind them (all but the placeholders, the exciter's type,
// whose change moves its parameters' meaning, and the clock's tempo, which follows the host's),
// each set by the host to the far end of its range. Knobs, lists and switches are among them.
struct HostSetControl {
  int index;
  VekParameterKey key;
  int kind;
  KivControl* control;
  std::string name;
};

// Binds each entry to the panel's control of its parameter (none without a panel).
void BindControls(std::vector<HostSetControl>* set, const LyrantPlayer* player) {
  for (HostSetControl& entry : *set) {
    entry.control =
        player ? player->FindControl(entry.key.module_id, entry.key.parameter_id) : nullptr;
  }
}

std::vector<HostSetControl> SetEveryControlFromTheHost(VstHostedEffect& effect,
                                                       VekParameterSetVst& parameters,
                                                       const LyrantPlayer* player) {
  std::vector<HostSetControl> set;
  std::set<int> kinds;
  for (const auto& entry : parameters.GetDescriptors()) {
    const int index = parameters.GetHostIndex(entry.first);
    if (index < 0) continue;
    const std::string name = effect.GetParameterName(index);
    if (name == kReserved || name == kExciterType || name == "Clk Coar" || name == "Clk Fine") {
      continue;
    }
    set.push_back({index, entry.first, entry.second.kind, nullptr, name});
    kinds.insert(entry.second.kind);
    effect.SetParameter(index, effect.GetParameter(index) < 0.5f ? 1.0f : 0.0f);
  }
  BindControls(&set, player);
  EXPECT_EQ(kinds, std::set<int>({kParameterPlain, kParameterList, kParameterSwitch}));
  return set;
}

// Every control shows what the host reads of its parameter (once the editor's timer has run) and,
// after a block, what the synth holds.
void ExpectTheControlsShowTheHostsValues(VstHostedEffect& effect, VekParameterSetVst& parameters,
                                         const std::vector<HostSetControl>& set, bool rendered,
                                         const char* when) {
  Synth* synth = LyrantEditorTest::SynthOf(effect);
  const auto host_position = [&](const HostSetControl& entry) {
    const VekParameterDescriptor& descriptor = parameters.FindDescriptor(entry.key);
    return static_cast<int>(
        VekParameterSetVst::Denormalize(descriptor, effect.GetParameter(entry.index)));
  };
  const auto synth_position = [&](const HostSetControl& entry) {
    return static_cast<int>(synth->GetParameter(entry.key.module_id, entry.key.parameter_id) +
                            0.5f);
  };
  const auto shows = [&](const HostSetControl& entry) {
    return entry.control && entry.control->GetValue() == host_position(entry) &&
           (!rendered || entry.control->GetValue() == synth_position(entry));
  };
  desktop::PumpUntil([&] { return std::all_of(set.begin(), set.end(), shows); }, 3000);
  for (const HostSetControl& entry : set) {
    ASSERT_TRUE(entry.control) << entry.name;
    EXPECT_TRUE(shows(entry)) << when << ": " << entry.name << " (kind " << entry.kind
                              << ") shows " << entry.control->GetValue() << ", the host reads "
                              << host_position(entry) << ", the synth holds "
                              << synth_position(entry);
  }
}

// The host sets a knob, a list and a switch (and every other control's parameter) while the
// editor is closed and no block has run since: the synth has not taken them when the panel opens.
TEST_F(LyrantEditorTest, ControlsTheHostSetWhileTheEditorWasClosedShowTheHostsValuesWhenItOpens) {
  auto effect = Start();
  ASSERT_TRUE(effect);
  Play(*effect, 2);
  auto* parameters = static_cast<VekParameterSetVst*>(
      EffectOf(*effect)->GetApplication()->GetCurrentDocument()->GetParameterSet());
  ASSERT_TRUE(parameters);
  const std::vector<HostSetControl> unbound =
      SetEveryControlFromTheHost(*effect, *parameters, nullptr);
  // Not taken yet: the synth still holds the other end of each range.
  Synth* synth = SynthOf(*effect);
  const auto untaken = [&] {
    return std::count_if(unbound.begin(), unbound.end(), [&](const HostSetControl& entry) {
      const float held = synth->GetParameter(entry.key.module_id, entry.key.parameter_id);
      const float set = VekParameterSetVst::Denormalize(parameters->FindDescriptor(entry.key),
                                                        effect->GetParameter(entry.index));
      return static_cast<int>(held + 0.5f) != static_cast<int>(set);
    });
  };
  EXPECT_EQ(untaken(), static_cast<long long>(unbound.size()));

  std::unique_ptr<VstEditorFrame> frame = OpenEditor(*effect);
  ASSERT_TRUE(frame);
  // Opening renders nothing; the panel reads the synth with processing suspended, and a
  // suspension first hands the synth what the host queued for it. (The synth reports nothing of
  // what it takes from its queue: a panel that read it before that would keep the old values.)
  EXPECT_EQ(untaken(), 0);
  LyrantPlayer* player = PlayerOf(*effect);
  ASSERT_TRUE(player);
  std::vector<HostSetControl> set = unbound;
  BindControls(&set, player);
  ExpectTheControlsShowTheHostsValues(*effect, *parameters, set, false, "opened");
  Play(*effect, 1);
  ExpectTheControlsShowTheHostsValues(*effect, *parameters, set, true, "after a block");
  // Closed and opened again, the panel reads what the synth took.
  frame->Close();
  std::string error;
  ASSERT_TRUE(frame->Open(&error)) << error;
  player = PlayerOf(*effect);
  ASSERT_TRUE(player);
  BindControls(&set, player);
  ExpectTheControlsShowTheHostsValues(*effect, *parameters, set, true, "reopened");
}

// The same with the editor open: the host's changes show before the synth has taken them (no
// block runs meanwhile) and stay once it has.
TEST_F(LyrantEditorTest, ControlsTheHostSetWithTheEditorOpenShowTheHostsValuesBeforeAndAfterABlock) {
  auto effect = Start();
  ASSERT_TRUE(effect);
  std::unique_ptr<VstEditorFrame> frame = OpenEditor(*effect);
  ASSERT_TRUE(frame);
  Play(*effect, 2);
  desktop::Pump(100);
  LyrantPlayer* player = PlayerOf(*effect);
  VekParameterSetUI* parameter_set_ui = ParameterSetUiOf(*effect);
  ASSERT_TRUE(player && parameter_set_ui);
  auto* parameters = static_cast<VekParameterSetVst*>(parameter_set_ui->GetParameterSet());
  const std::vector<HostSetControl> set = SetEveryControlFromTheHost(*effect, *parameters, player);
  ExpectTheControlsShowTheHostsValues(*effect, *parameters, set, false, "before a block");
  Play(*effect, 1);
  ExpectTheControlsShowTheHostsValues(*effect, *parameters, set, true, "after a block");
  Play(*effect, 3);
  ExpectTheControlsShowTheHostsValues(*effect, *parameters, set, true, "after more blocks");
}

TEST_F(LyrantEditorTest, ARealDragOfTheVolumeKnobIsHeardAndReachesTheHostBetweenBeginAndEnd) {
  auto effect = Start();
  ASSERT_TRUE(effect);
  effect->SetOffline(false);
  std::unique_ptr<VstEditorFrame> frame = OpenEditor(*effect);
  ASSERT_TRUE(frame);
  LyrantPlayer* player = PlayerOf(*effect);
  ASSERT_TRUE(player);
  const int module = lyrant_module_id(LyrantModule::volume);
  KivControl* volume = player->FindControl(module, kVolume);
  ASSERT_TRUE(volume);
  auto* parameters =
      static_cast<VekParameterSetVst*>(ParameterSetUiOf(*effect)->GetParameterSet());
  const int index = parameters->GetHostIndex({module, kVolume});
  ASSERT_GE(index, 0);

  // A note rendered on a thread of its own, as a host's audio thread renders: its level.
  const auto note_level = [&] {
    double sum = 0.0;
    size_t frames = 0;
    std::thread audio([&] {
      Stereo note, tail;
      effect->AddMidiEvent(0, 0x90, 60, 100);
      lyrant_render(*effect, 43, kBlock, &note);
      effect->AddMidiEvent(0, 0x80, 60, 0);
      lyrant_render(*effect, 172, kBlock, &tail);
      for (float sample : note.left) sum += static_cast<double>(sample) * sample;
      frames = note.left.size();
    });
    audio.join();
    return std::sqrt(sum / static_cast<double>(std::max<size_t>(frames, 1)));
  };
  const double loud = note_level();
  ASSERT_GT(loud, 0.001);

  // What the host is asked while the knob turns, in order (no other thread calls the effect).
  std::vector<int32_t> requests;
  effect->SetRequestWatcher([&](int32_t opcode) {
    if (opcode == audioMasterBeginEdit || opcode == audioMasterAutomate ||
        opcode == audioMasterEndEdit) {
      requests.push_back(opcode);
    }
  });
  effect->ClearLog();
  // A real drag: pressed at the knob's centre, moved down 60 pixels in steps, released; the knob
  // shows the synth's value once the host's window is active and its messages handed out.
  desktop::Activate(static_cast<HWND>(frame->GetWindow()));
  const int before = volume->GetValue();
  DragDown(*effect, *frame, volume, 60);
  effect->SetRequestWatcher(nullptr);
  const int after = volume->GetValue();
  EXPECT_LT(after, before - 20);

  // The host saw one gesture on the volume's parameter: begin, the changes, end.
  const VstHostLog log = effect->GetLog();
  EXPECT_EQ(log.begin_edits, std::vector<int32_t>({index}));
  EXPECT_EQ(log.end_edits, std::vector<int32_t>({index}));
  ASSERT_FALSE(log.automation.empty());
  for (const VstHostLog::Automation& change : log.automation) EXPECT_EQ(change.index, index);
  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(requests.front(), audioMasterBeginEdit);
  EXPECT_EQ(requests.back(), audioMasterEndEdit);
  EXPECT_EQ(std::count(requests.begin(), requests.end(), audioMasterAutomate),
            static_cast<long>(requests.size()) - 2);

  // The next note is quieter, and the host reads the knob's last value back.
  const double quiet = note_level();
  EXPECT_LT(quiet, loud * 0.8) << loud << " " << quiet;
  EXPECT_EQ(static_cast<int>(SynthOf(*effect)->GetParameter(module, kVolume)), after);
  EXPECT_FLOAT_EQ(effect->GetParameter(index), log.automation.back().value);
  desktop::Pump(100);
  EXPECT_FALSE(desktop::SaveScreenshot(static_cast<HWND>(frame->GetWindow()),
                                       "vst_editor_knob_turned").empty());
}

TEST_F(LyrantEditorTest, AnEditInTheEditorReachesTheHostsAutomationBetweenBeginAndEnd) {
  auto effect = Start();
  ASSERT_TRUE(effect);
  std::unique_ptr<VstEditorFrame> frame = OpenEditor(*effect);
  ASSERT_TRUE(frame);
  VekParameterSetUI* parameter_set_ui = ParameterSetUiOf(*effect);
  ASSERT_TRUE(parameter_set_ui);
  auto* parameters = static_cast<VekParameterSetVst*>(parameter_set_ui->GetParameterSet());
  // The first plain parameter with a control behind it, by the key the panel's control knows.
  VekParameterKey key{};
  int index = -1;
  for (const auto& entry : parameters->GetDescriptors()) {
    const int candidate = parameters->GetHostIndex(entry.first);
    if (candidate < 0 || entry.second.kind != kParameterPlain ||
        effect->GetParameterName(candidate) == kReserved) {
      continue;
    }
    if (index < 0 || candidate < index) {
      index = candidate;
      key = entry.first;
    }
  }
  ASSERT_GE(index, 0);
  const VekParameterDescriptor& descriptor = parameters->GetDescriptors().at(key);
  const int low = static_cast<int>(descriptor.minimum);
  const int high = static_cast<int>(descriptor.maximum);
  effect->ClearLog();

  // A knob turned: press, two moves, release.
  parameter_set_ui->BeginEdit(key);
  parameter_set_ui->PerformEdit(key, high);
  parameter_set_ui->PerformEdit(key, low);
  parameter_set_ui->EndEdit(key);
  // A single change outside a turn (a click on a switch) brings its own begin and end.
  parameter_set_ui->PerformEdit(key, high);

  const VstHostLog log = effect->GetLog();
  EXPECT_EQ(log.begin_edits, std::vector<int32_t>({index, index}));
  EXPECT_EQ(log.end_edits, std::vector<int32_t>({index, index}));
  ASSERT_EQ(log.automation.size(), 3u);
  for (const VstHostLog::Automation& change : log.automation) EXPECT_EQ(change.index, index);
  EXPECT_FLOAT_EQ(log.automation[0].value, 1.0f);
  EXPECT_FLOAT_EQ(log.automation[1].value, 0.0f);
  Play(*effect, 2);
  EXPECT_FLOAT_EQ(effect->GetParameter(index), 1.0f);
}

TEST_F(LyrantEditorTest, WithTheEditorOpenAMidiProgramChangeIsAppliedOnTheEditorsThread) {
  auto effect = Start();
  ASSERT_TRUE(effect);
  effect->SetOffline(false);
  std::unique_ptr<VstEditorFrame> frame = OpenEditor(*effect);
  ASSERT_TRUE(frame);
  // What the document tells its observers (the window's toolbar among them) about the change.
  struct ThreadRecorder : KivObserver {
    void OnMessage(const KivMsg&) override { threads.insert(std::this_thread::get_id()); }
    std::set<std::thread::id> threads;
  } recorder;
  SynthDocument* document = EffectOf(*effect)->GetApplication()->GetCurrentDocument();
  document->Attach(&recorder);
  // The block renders on a thread of its own, as a host's audio thread does.
  effect->AddMidiEvent(10, 0xC0, 5, 0);
  std::thread audio([&] {
    std::vector<float> left(kBlock), right(kBlock);
    effect->RenderBlock(kBlock, left.data(), right.data());
  });
  audio.join();
  // The editor's timer applies it while this thread hands out its messages.
  EXPECT_TRUE(desktop::PumpUntil([&] { return effect->GetProgram() == 5; }, 20000));
  document->Detach(&recorder);
  EXPECT_EQ(recorder.threads, std::set<std::thread::id>({std::this_thread::get_id()}));
  frame->Close();
  // Closed, the worker applies them again without this thread.
  effect->AddMidiEvent(10, 0xC0, 7, 0);
  std::thread more([&] {
    std::vector<float> left(kBlock), right(kBlock);
    effect->RenderBlock(kBlock, left.data(), right.data());
  });
  more.join();
  for (int wait = 0; wait < 2000 && effect->GetProgram() != 7; ++wait) Sleep(10);
  EXPECT_EQ(effect->GetProgram(), 7);
}

TEST_F(LyrantEditorTest, TheEditorOpensAndClosesWhileNotesPlayAndTheHostAutomates) {
  auto effect = Start();
  ASSERT_TRUE(effect);
  effect->SetOffline(false);
  std::unique_ptr<VstEditorFrame> frame = OpenEditor(*effect);
  ASSERT_TRUE(frame);
  effect->Dispatch(effEditClose);

  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::atomic<float> peak{0.0f};
  std::thread audio([&] {
    std::vector<float> left(kBlock), right(kBlock);
    for (int note = 0; !stop.load(); ++note) {
      if (note % 40 == 0) effect->AddMidiEvent(0, 0x90, 48 + (note / 40) % 24, 100);
      effect->RenderBlock(kBlock, left.data(), right.data());
      for (float sample : left) peak.store(std::max(peak.load(), std::fabs(sample)));
      ++blocks;
    }
  });
  std::thread automation([&] {
    for (int round = 0; !stop.load(); ++round) {
      for (int index = 0; index < 176; ++index) {
        effect->SetParameter(index, static_cast<float>((round + index) % 10) / 10.0f);
      }
    }
  });
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(effect->Dispatch(effEditOpen, 0, 0, frame->GetWindow()), 1);
    desktop::Pump(60);
    effect->Dispatch(effEditIdle);
    effect->Dispatch(effEditClose);
  }
  // The host closes the effect with its editor open: the editor's window goes first.
  ASSERT_EQ(effect->Dispatch(effEditOpen, 0, 0, frame->GetWindow()), 1);
  HWND editor = static_cast<HWND>(frame->GetEditorWindow());
  desktop::PumpUntil([&] { return blocks.load() > 100; }, 10000);
  stop.store(true);
  audio.join();
  automation.join();
  EXPECT_GT(peak.load(), 0.01f);
  effect->Suspend();
  effect->Close();
  EXPECT_FALSE(IsWindow(editor));
}

TEST_F(LyrantEditorTest, AboutShowsThePlugInsCreditAndLogo) {
  auto effect = Start();
  ASSERT_TRUE(effect);
  std::unique_ptr<VstEditorFrame> frame = OpenEditor(*effect);
  ASSERT_TRUE(frame);
  ScriptedInteraction interaction;
  DialogDriver driver(interaction);
  driver.Then([](HWND dialog) {
    EXPECT_EQ(DialogDriver::Text(dialog, 0), "About Lyrant ZR-3");
    EXPECT_EQ(DialogDriver::Text(dialog, IDC_ABOUT_CREDIT), "VST PlugIn Technology by Steinberg");
    EXPECT_TRUE(DialogDriver::Visible(dialog, IDC_ABOUT_VST_LOGO));
  });
  EXPECT_TRUE(EditorOf(*effect)->GetWindow()->DoCommand(ID_HELP_ABOUT));
  EXPECT_EQ(driver.shown(), 1);
}

// A state that replaces the programs (a project reloaded, a host's undo of the state) takes their
// undo histories along, whether the editor is open as it comes or opens afterwards: Undo never
// writes the old project's value into the new project's program.
TEST_F(LyrantEditorTest, AStateThatReplacesTheProgramsTakesTheirUndoHistoriesAlong) {
  constexpr int kEdited = 5;
  constexpr float kNewProjectsVolume = 0.9f;
  std::vector<uint8_t> new_project;
  {
    auto other = Start();
    ASSERT_TRUE(other);
    other->SetProgram(kEdited);
    other->SetParameter(kept_change_parameter_index(*other, "Volume"), kNewProjectsVolume);
    Play(*other, 2);
    other->SetProgram(0);
    new_project = other->GetChunk();
  }
  for (bool open : {true, false}) {
    SCOPED_TRACE(open ? "the editor open as the state comes" : "the editor closed meanwhile");
    auto effect = Start();
    ASSERT_TRUE(effect);
    const int volume = kept_change_parameter_index(*effect, "Volume");
    std::unique_ptr<VstEditorFrame> frame = OpenEditor(*effect);
    ASSERT_TRUE(frame);
    effect->SetProgram(kEdited);
    Play(*effect, 2);
    KivControl* knob = VolumeKnob(*effect);
    ASSERT_TRUE(knob);
    DragDown(*effect, *frame, knob, 60);
    Play(*effect, 2);
    ASSERT_EQ(UndoLabel(*effect).rfind("Undo ", 0), 0u) << UndoLabel(*effect);
    effect->SetProgram(0);
    Play(*effect, 2);
    if (!open) frame.reset();
    effect->SetChunk(new_project);
    Play(*effect, 2);
    if (!frame) frame = OpenEditor(*effect);
    ASSERT_TRUE(frame);
    effect->SetProgram(kEdited);
    Play(*effect, 2);
    EXPECT_EQ(UndoLabel(*effect), "Can't Undo");
    EditorOf(*effect)->GetWindow()->DoCommand(ID_EDIT_UNDO);
    Play(*effect, 2);
    EXPECT_NEAR(effect->GetParameter(volume), kNewProjectsVolume, 0.01f);
  }
}

// The changes kept whatever comes before the save, with what only the editor makes: a knob
// turned on the panel (the editor closed afterwards), and the editor opened and closed between
// a change and the save.
TEST_F(LyrantEditorTest, EveryKindOfProgramKeepsAPanelsChangeAndAChangeAcrossTheEditor) {
  const KeptChangeHost host{[this] { return Start(); },
                            [](VstHostedEffect& effect, int blocks, Stereo* out) {
                              Play(effect, blocks, out);
                            }};
  const KeptChangeSource panel{
      "a knob turned on the panel", [](VstHostedEffect& effect, const KeptChangeHost& host) {
        std::unique_ptr<VstEditorFrame> frame = OpenEditor(effect);
        ASSERT_TRUE(frame);
        KivControl* knob = VolumeKnob(effect);
        ASSERT_TRUE(knob);
        DragDown(effect, *frame, knob, 60);
        Stereo blocks;
        host.render(effect, 2, &blocks);
      }};
  const KeptChangeStep editor{"the editor opened and closed",
                              [](VstHostedEffect& effect, const KeptChangeHost& host, int) {
                                std::unique_ptr<VstEditorFrame> frame = OpenEditor(effect);
                                Stereo blocks;
                                host.render(effect, 4, &blocks);
                              }};
  std::vector<KeptChangeStep> steps = kept_change_host_steps();
  steps.push_back(editor);
  expect_changes_kept(host, {panel}, steps);
  expect_changes_kept(host, kept_change_host_sources(), {editor});
}

}  // namespace
