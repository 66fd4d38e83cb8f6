// The editor open in a host's window (Windows build, under Wine with a display) while a thread
// of the host saves, loads and switches programs and its audio thread renders: real clicks on
// the compare button and on the program list (the menu's choice scripted), and real drags of a
// knob. The effect is linked in, so the test finds the controls where the user would click.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hosts/vst/editor/vek_editor_vst.h"
#include "hosts/vst/editor/vek_window_vst.h"
#include "hosts/vst/vek_audio_effect.h"
#include "hosts/vst/vek_vst.h"
#include "kiv/core/kiv_mutex.h"
#include "kiv/core/kiv_order_lock.h"
#include "kiv/controls/kiv_bmp_button.h"
#include "kiv/gui/kiv_control.h"
#include "kiv/gui/kiv_graphics.h"
#include "kiv/gui/kiv_keys_to_host.h"
#include "modules/analog/graph/lyrant_synth.h"
#include "tests/hosts/vst/lyrant_plugin.h"
#include "tests/hosts/vst/lyrant_program_bank.h"
#include "tests/support/desktop.h"
#include "tests/support/scripted_interaction.h"
#include "tests/ui/dialog_driver.h"
#include "tools/vst_host/vst_editor_frame.h"
#include "ui/commands/vek_command_id.h"
#include "ui/document/prepatched_document_ui.h"
#include "ui/panel/lyrant_player.h"
#include "ui/resources/lyrant_dialog_ids.h"
#include "ui/toolbar/prepatched_toolbar.h"
#include "vek/synth_document.h"
#include "vek/vek_midi_bank.h"

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 256;
// The knob dragged: the clock's coarse tempo, which leaves the programs' volumes alone.
constexpr int kTempoParameter = 2;

// Hears what the window's observers hear, homed on the window's thread as they are.
class ThreadRecorder : public KivObserver {
 public:
  void OnMessage(const KivMsg&) override {
    heard.fetch_add(1);
    if (std::this_thread::get_id() != window_thread) elsewhere.fetch_add(1);
  }
  std::thread::id window_thread = std::this_thread::get_id();
  std::atomic<int> heard{0};
  std::atomic<int> elsewhere{0};
};

class LyrantEditorThreadsTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    kiv_global_lock_init();
    kiv_graphics_init();
    kiv_keys_to_host = true;
  }

 protected:
  static VekAudioEffect* EffectOf(VstHostedEffect& hosted) {
    return static_cast<VekAudioEffect*>(AudioEffect::FromRecord(hosted.GetEffect()));
  }
  static VekWindowVst* WindowOf(VstHostedEffect& hosted) {
    auto* editor = dynamic_cast<VekEditorVst*>(EffectOf(hosted)->getEditor());
    return editor ? editor->GetWindow() : nullptr;
  }
  static LyrantPlayer* PlayerOf(VstHostedEffect& hosted) {
    VekWindowVst* window = WindowOf(hosted);
    auto* ui = window ? dynamic_cast<PrepatchedDocumentUi*>(window->GetCurrentDocumentUi())
                      : nullptr;
    return ui ? dynamic_cast<LyrantPlayer*>(ui->GetPlayer()) : nullptr;
  }
  static PrepatchedToolbar* ToolbarOf(VstHostedEffect& hosted) {
    VekWindowVst* window = WindowOf(hosted);
    return window ? dynamic_cast<PrepatchedToolbar*>(window->GetToolbar()) : nullptr;
  }
  // The centre of a rect of the editor's window, in its client coordinates.
  static POINT CentreOf(KivActiveRect* rect) {
    const KivPoint at = rect->GetWindowOffset();
    return POINT{at.x + rect->GetSize().width / 2, at.y + rect->GetSize().height / 2};
  }
};

TEST_F(LyrantEditorThreadsTest, RealClicksWhileAHostThreadSavesLoadsAndSwitchesPrograms) {
  std::unique_ptr<VstHostedEffect> effect = lyrant_plugin_start(kRate, kBlock);
  ASSERT_TRUE(effect);
  effect->SetChunk(lyrant_bank_state(1));
  ASSERT_EQ(lyrant_check_bank(effect->GetChunk()), "");
  VstEditorFrame frame(effect.get());
  std::string error;
  ASSERT_TRUE(frame.Open(&error)) << error;
  HWND host = static_cast<HWND>(frame.GetWindow());
  HWND editor = WindowOf(*effect)->GetHandle();
  desktop::Activate(host);
  desktop::Pump(100);

  VekVst* application = EffectOf(*effect)->GetApplication();
  ThreadRecorder recorder;
  {
    KivOrderLock::Scope lock(&application->GetOrderLock());
    recorder.SetHome(&application->GetOrderLock());
    application->GetDocumentSubject().Attach(&recorder);
    application->GetCurrentDocument()->Attach(&recorder);
  }
  ScriptedInteraction interaction;

  std::atomic<bool> done{false};
  std::atomic<int> host_rounds{0};
  std::atomic<int> saves{0};
  std::mutex wrong_mutex;
  std::string wrong;
  std::thread host_thread([&] {
    for (int round = 0; !done.load(); ++round) {
      switch (round % 3) {
        case 0:
          effect->SetChunk(lyrant_bank_state(1 + round % kLyrantBankPrograms));
          break;
        case 1: {
          const std::string found = lyrant_check_bank(effect->GetChunk());
          saves.fetch_add(1);
          std::lock_guard<std::mutex> lock(wrong_mutex);
          if (wrong.empty() && !found.empty()) wrong = found;
          break;
        }
        default:
          effect->SetProgram(round % kLyrantBankPrograms);
      }
      host_rounds.fetch_add(1);
      // A host's thread calls now and then, not without a pause.
      Sleep(10);
    }
  });
  std::thread audio_thread([&] {
    std::vector<float> left(kBlock), right(kBlock);
    for (int block = 0; !done.load(); ++block) {
      if (block % 40 == 0) effect->AddMidiEvent(0, 0x90, 48 + block % 24, 100);
      if (block % 40 == 20) effect->AddMidiEvent(0, 0x80, 48 + (block - 20) % 24, 0);
      effect->RenderBlock(kBlock, left.data(), right.data());
      Sleep(2);
    }
  });

  // The window's thread: clicks and drags, its messages handed out between them.
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::duration<double>(lyrant_soak_seconds(3.0));
  int clicks = 0;
  // Each side goes round a few times at least, however loaded the machine.
  for (int round = 0;
       std::chrono::steady_clock::now() < end || round < 9 || host_rounds.load() < 6; ++round) {
    switch (round % 3) {
      case 0: {
        // A drag of the tempo knob makes the preset modified: compare has two sounds to switch.
        LyrantPlayer* player = PlayerOf(*effect);
        KivControl* knob = player ? player->FindControl(
                                        lyrant_module_id(LyrantModule::clock), kTempoParameter)
                                  : nullptr;
        ASSERT_TRUE(knob);
        const POINT at = CentreOf(knob);
        desktop::MouseMove(editor, at.x, at.y);
        desktop::LeftDown(editor, at.x, at.y);
        for (int step = 1; step <= 6; ++step) {
          desktop::MouseMove(editor, at.x, at.y + (round % 2 ? 6 : -6) * step);
        }
        desktop::LeftUp(editor, at.x, at.y + (round % 2 ? 36 : -36));
        break;
      }
      case 1: {
        LyrantPlayer* player = PlayerOf(*effect);
        ASSERT_TRUE(player && player->GetCompareButton());
        const POINT at = CentreOf(player->GetCompareButton());
        desktop::LeftClick(editor, at.x, at.y);
        break;
      }
      default: {
        PrepatchedToolbar* toolbar = ToolbarOf(*effect);
        ASSERT_TRUE(toolbar && toolbar->GetChild(kToolbarProgramList));
        interaction.ChooseFromMenu(ID_PROGRAM_FIRST + (round / 3) % kLyrantBankPrograms);
        const POINT at = CentreOf(toolbar->GetChild(kToolbarProgramList));
        desktop::LeftClick(editor, at.x, at.y);
      }
    }
    ++clicks;
    desktop::Pump(5);
  }
  done.store(true);
  // The host's thread may wait for the window's: its messages go on being handed out.
  std::atomic<bool> joined{false};
  std::thread joiner([&] {
    host_thread.join();
    audio_thread.join();
    joined.store(true);
  });
  desktop::PumpUntil([&] { return joined.load(); }, 60000);
  joiner.join();
  desktop::Pump(200);

  std::printf("%d clicks and drags, %d saves checked, %d messages heard\n", clicks, saves.load(),
              recorder.heard.load());
  EXPECT_GT(clicks, 6);
  EXPECT_GT(saves.load(), 0);
  EXPECT_EQ(wrong, "");
  EXPECT_EQ(lyrant_check_bank(effect->GetChunk()), "");
  EXPECT_GT(recorder.heard.load(), 0);
  EXPECT_EQ(recorder.elsewhere.load(), 0);
  // What the window shows is what plays: the current program's number and name, the compare
  // state (once the button's blink after a press during compare has ended).
  const int current = effect->GetProgram() + 1;
  const std::string name = std::to_string(current) + " - P" + std::to_string(current);
  LyrantPlayer* player = PlayerOf(*effect);
  ASSERT_TRUE(player);
  const auto shows = [&] {
    return ToolbarOf(*effect)->GetChild(kToolbarPresetName)->GetName() == name &&
           (player->GetCompareButton()->GetValue() != 0) ==
               application->GetCurrentDocument()->IsComparing();
  };
  EXPECT_TRUE(desktop::PumpUntil(shows, 5000))
      << ToolbarOf(*effect)->GetChild(kToolbarPresetName)->GetName() << " for " << name;
  EXPECT_FALSE(desktop::SaveScreenshot(host, "vst_editor_clicks_with_host_threads").empty());
  {
    KivOrderLock::Scope lock(&application->GetOrderLock());
    application->GetDocumentSubject().Detach(&recorder);
    application->GetCurrentDocument()->Detach(&recorder);
  }
  frame.Close();
}

// The user renames the current program in the editor's dialog; while the dialog is open a host's
// thread switches to another program and saves: its calls go through without waiting for the
// user, and the name typed for the program the dialog showed does not land on the other one.
TEST_F(LyrantEditorThreadsTest, AHostThreadsCallsGoOnWhileADialogOfTheEditorIsOpen) {
  std::unique_ptr<VstHostedEffect> effect = lyrant_plugin_start(kRate, kBlock);
  ASSERT_TRUE(effect);
  effect->SetChunk(lyrant_bank_state(1));
  VstEditorFrame frame(effect.get());
  std::string error;
  ASSERT_TRUE(frame.Open(&error)) << error;
  HWND editor = WindowOf(*effect)->GetHandle();
  desktop::Pump(100);

  ScriptedInteraction interaction;
  DialogDriver dialogs(interaction);
  bool went_through = false;
  std::string saved;
  dialogs.Then([&](HWND dialog) {
    std::atomic<bool> done{false};
    std::thread host_thread([&] {
      effect->SetProgram(2);
      saved = lyrant_check_bank(effect->GetChunk());
      done.store(true);
    });
    // The dialog's loop goes on meanwhile, as the user's would.
    went_through = desktop::PumpUntil([&] { return done.load(); }, 20000);
    host_thread.join();
    DialogDriver::Type(dialog, IDC_TEXT_EDIT, "Renamed");
  });
  // The menu's command, as the window receives it.
  SendMessageA(editor, WM_COMMAND, MAKEWPARAM(ID_PROGRAMS_RENAME_CURRENT, 0), 0);
  EXPECT_EQ(dialogs.shown(), 1);
  EXPECT_TRUE(went_through);
  EXPECT_EQ(saved, "");
  EXPECT_EQ(effect->GetProgram(), 2);
  EXPECT_EQ(lyrant_check_bank(effect->GetChunk()), "");
  frame.Close();
}

}  // namespace
