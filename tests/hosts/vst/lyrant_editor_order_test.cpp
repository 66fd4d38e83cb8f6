// The instrument's effect with its editor open while a host calls from other threads: one thread
// makes the calls the editor's window makes, each as the window's handling of one message (the
// compare button, the program menu, a knob's drag, undo, the window opening and closing),
// another makes the host's calls (saves, state loads, program switches, MIDI program changes
// through the audio thread), for a while. Every saved state names every program rightly, the
// bank stays whole, the window's observers hear of every change on the window's thread only,
// and the sanitizers (AddressSanitizer in the native tree, ThreadSanitizer in the concurrency
// tree) find nothing. LYRANT_SOAK_SECONDS sets how long each pairing runs (default 1).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "hosts/vst/vek_audio_effect.h"
#include "hosts/vst/vek_parameter_set_vst.h"
#include "hosts/vst/vek_vst.h"
#include "hosts/vst/vst_plugin_main.h"
#include "kiv/core/kiv_order_lock.h"
#include "modular/synth.h"
#include "modules/analog/graph/lyrant_synth.h"
#include "modules/analog/graph/prepatched_preset_modify_msg.h"
#include "tests/hosts/vst/lyrant_program_bank.h"
#include "tests/library/library_test_support.h"
#include "tools/vst_host/vst_hosted_effect.h"
#include "ui/player/morv_command.h"
#include "ui/player/player_parameter_edits.h"
#include "ui/player/player_undo_stacks.h"
#include "vek/prepatched_common/prepatched_document.h"
#include "vek/vek_messages.h"
#include "vek/vek_midi_bank.h"

namespace {

constexpr int kBlock = 128;
constexpr int kPrograms = kLyrantBankPrograms;
// The knob the tests drag: the clock's coarse tempo (the first host parameter), which changes
// neither the sound of a note nor the volume the programs are told apart by.
constexpr int kTempoParameter = 2;

// Stands in for the panel: the window's messages that show the synth's reports are dropped.
class PanelSink : public KivQueueMessageSink {
 public:
  void OnQueueMessage(const t_message& message) override {
    t_message owned = message;
    message_free_text(&owned);
  }
};

// The editor's window on a thread of its own, as a host's window thread runs it: it handles one
// message at a time, and stands in for the window's observers (its toolbar and document UIs,
// which follow the application's documents and the current document, forget the current
// program's undo history when a new preset loads and hand the panel a rebuilt synth) and for
// the panel's parameter side (its known values and undo histories).
class Editor : public KivObserver {
 public:
  explicit Editor(VekAudioEffect* effect) : vek_(effect->GetApplication()) {}
  ~Editor() override { Close(); }

  VekVst* GetVek() const { return vek_; }
  PrepatchedDocument* GetDocument() const { return document_; }
  // Null while no document is current.
  PlayerParameterEdits* GetEdits() const { return edits_.get(); }

  // One message of the window: what the window's code does, in the order the window keeps.
  void Message(const std::function<void()>& handling) {
    KivOrderLock::Entry entry(&vek_->GetOrderLock());
    handling();
  }

  // The window opens (on this thread): its observers attach and the panel reads the synth.
  void Open() {
    Message([this] {
      vek_->GetOrderLock().SetHome();
      SetHome(&vek_->GetOrderLock());
      thread_ = std::this_thread::get_id();
      vek_->GetDocumentSubject().Attach(this);
      Follow(vek_->GetCurrentDocument());
      open_ = true;
    });
  }
  void Close() {
    if (!open_) return;
    Message([this] {
      open_ = false;
      Follow(nullptr);
      vek_->GetDocumentSubject().Detach(this);
      SetHome(nullptr);
      vek_->GetOrderLock().ClearHome();
    });
  }

  void OnMessage(const KivMsg& message) override {
    if (std::this_thread::get_id() != thread_) wrong_threads_.fetch_add(1);
    heard_.fetch_add(1);
    if (auto* changed = dynamic_cast<const VekCurrentDocChangedMsg*>(&message)) {
      Follow(changed->GetCurrent());
    } else if (auto* closing = dynamic_cast<const VekForceCloseDocumentMsg*>(&message)) {
      if (closing->GetDocument() == document_) Follow(nullptr);
    } else if (auto* modify = dynamic_cast<const PrepatchedPresetModifyMsg*>(&message)) {
      if (modify->IsNewPreset() && edits_) edits_->Undo().Current().Clear();
    } else if (dynamic_cast<const VekSynthReplacedMsg*>(&message)) {
      TakeSynth();
    }
  }

  // The window's timer: nothing but a message.
  void Tick() { Message([] {}); }

  // A real drag of the tempo knob: pressed, moved in steps (each its own message) and released;
  // every step is undoable.
  void DragKnob(int from, int to) {
    Message([this] {
      if (edits_) edits_->BeginEdit(knob_);
    });
    int previous = from;
    const int step = to > from ? 8 : -8;
    for (int value = from; step > 0 ? value <= to : value >= to; value += step) {
      Message([&, value] {
        if (!edits_) return;
        std::string text;
        edits_->ChangeValue(knob_, value, false, &text);
        if (MorvCommand* command = edits_->UndoableChange(knob_, previous, value, true)) {
          edits_->Record(command);
        }
      });
      previous = value;
    }
    Message([this] {
      if (edits_) edits_->EndEdit(knob_);
    });
  }

  int GetWrongThreads() const { return wrong_threads_.load(); }
  int GetHeard() const { return heard_.load(); }

 private:
  // The panel of the current document: made for it, with its synth's values.
  void Follow(SynthDocument* current) {
    const std::vector<SynthDocument*> open = vek_->GetDocuments();
    if (std::find(open.begin(), open.end(), current) == open.end()) current = nullptr;
    if (current == document_) return;
    if (document_) document_->Detach(this);
    edits_.reset();
    parameter_set_ui_.reset();
    document_ = dynamic_cast<PrepatchedDocument*>(current);
    if (!document_) return;
    document_->Attach(this);
    auto* parameters = dynamic_cast<VekParameterSetVst*>(document_->GetParameterSet());
    parameter_set_ui_ = std::make_unique<VekParameterSetUIVst>(parameters);
    edits_ = std::make_unique<PlayerParameterEdits>(vek_, parameter_set_ui_.get(), document_,
                                                    &panel_);
    TakeSynth();
  }
  void TakeSynth() {
    if (edits_ && document_) edits_->TakeSynth(document_->GetSynth(), {knob_});
  }

  VekVst* vek_;
  PrepatchedDocument* document_ = nullptr;
  std::unique_ptr<VekParameterSetUIVst> parameter_set_ui_;
  PanelSink panel_;
  std::unique_ptr<PlayerParameterEdits> edits_;
  const VekParameterKey knob_{lyrant_module_id(LyrantModule::clock), kTempoParameter};
  std::thread::id thread_;
  bool open_ = false;
  std::atomic<int> wrong_threads_{0};
  std::atomic<int> heard_{0};
};

// A host with the editor open: its library made for the test (the concurrency tree ships none),
// its audio thread rendering (real time), the bank of programs P1..P4. One effect serves every
// test (starting one takes seconds under the sanitizers); each test starts from the bank state.
class LyrantEditorOrderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new std::string(::testing::TempDir() + "lyrant-editor-order-" +
                            std::to_string(getpid()));
    std::filesystem::remove_all(*home_);
    make_instrument_library(
        (std::filesystem::path(*home_) / "AppData" / "Orvanel" / "Lyrant 1.0" / "Lyrant.qdb")
            .string());
    setenv("LYRANT_HOME", home_->c_str(), 1);
    std::string error;
    hosted_ = VstHostedEffect::Create(VSTPluginMain, &error).release();
    if (!hosted_) return;
    hosted_->Open();
    hosted_->SetSampleRate(44100);
    hosted_->SetBlockSize(kBlock);
    hosted_->Resume();
  }

  static void TearDownTestSuite() {
    if (hosted_) hosted_->Close();
    delete hosted_;
    hosted_ = nullptr;
    std::filesystem::remove_all(*home_);
    delete home_;
  }

  void SetUp() override {
    ASSERT_TRUE(hosted_);
    effect_ = static_cast<VekAudioEffect*>(AudioEffect::FromRecord(hosted_->GetEffect()));
    ASSERT_TRUE(effect_->GetApplication());
    hosted_->SetOffline(false);
    // What MIDI changed of the program in the test before is applied first.
    for (int wait = 0; wait < 6000 && effect_->GetApplication()->HasProgramChangesQueued(); ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    hosted_->SetChunk(lyrant_bank_state(1));
    ASSERT_EQ(lyrant_check_bank(hosted_->GetChunk()), "");
  }

  // The editor's window thread (with the editor open throughout, unless none is given) and the
  // host's thread run together for the soak's time; the audio thread renders meanwhile (with
  // notes, and a MIDI program change every `program_period` blocks when one is given).
  void RunTogether(Editor* editor, const std::function<void(int round)>& editor_round,
                   const std::function<void(int round)>& host_round, int program_period = 0) {
    // Each side goes round a few times at least, however loaded the machine.
    constexpr int kMinRounds = 4;
    std::atomic<bool> done{false};
    std::atomic<int> window_rounds{0};
    std::atomic<int> host_rounds{0};
    std::thread window([&] {
      if (editor) editor->Open();
      for (int round = 0; !done.load(); ++round) {
        editor_round(round);
        if (editor) editor->Tick();
        window_rounds.fetch_add(1);
      }
      if (editor) editor->Close();
    });
    std::thread host([&] {
      for (int round = 0; !done.load(); ++round) {
        host_round(round);
        host_rounds.fetch_add(1);
      }
    });
    std::thread audio([&] {
      std::vector<float> left(kBlock), right(kBlock);
      for (int block = 0; !done.load(); ++block) {
        if (block % 40 == 0) hosted_->AddMidiEvent(0, 0x90, 48 + block % 24, 100);
        if (block % 40 == 20) hosted_->AddMidiEvent(0, 0x80, 48 + (block - 20) % 24, 0);
        if (program_period > 0 && block % program_period == 0) {
          hosted_->AddMidiEvent(3, 0xC0, static_cast<uint8_t>((block / program_period) % kPrograms),
                                0);
        }
        hosted_->RenderBlock(kBlock, left.data(), right.data());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration<double>(lyrant_soak_seconds(1.0));
    while (std::chrono::steady_clock::now() < end || window_rounds.load() < kMinRounds ||
           host_rounds.load() < kMinRounds) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    done.store(true);
    window.join();
    host.join();
    audio.join();
  }

  static std::string* home_;
  static VstHostedEffect* hosted_;
  VekAudioEffect* effect_ = nullptr;
};

std::string* LyrantEditorOrderTest::home_ = nullptr;
VstHostedEffect* LyrantEditorOrderTest::hosted_ = nullptr;

// The compare button while the host loads states, each of which rebuilds the synth: the
// compare's load never reaches a synth the state load freed, nor an observer list the new synth
// joins meanwhile.
TEST_F(LyrantEditorOrderTest, CompareWhileTheHostLoadsStates) {
  Editor editor(effect_);
  RunTogether(
      &editor,
      [&](int round) {
        // An edit makes the preset modified, so that compare switches between two sounds.
        if (round % 3 == 0) editor.DragKnob(20 + round % 50, 90);
        editor.Message([&] { editor.GetVek()->OnMessage(KivEditCompareRequestMsg()); });
      },
      [&](int round) { hosted_->SetChunk(lyrant_bank_state(1 + round % kPrograms)); });
  EXPECT_EQ(editor.GetWrongThreads(), 0);
  EXPECT_EQ(lyrant_check_bank(hosted_->GetChunk()), "");
}

// The compare button while the host saves: no saved state is torn between the edited and the
// stored sound, and each names every program rightly.
TEST_F(LyrantEditorOrderTest, CompareWhileTheHostSaves) {
  Editor editor(effect_);
  int saves = 0;
  std::string wrong;
  RunTogether(
      &editor,
      [&](int round) {
        if (round % 3 == 0) editor.DragKnob(20 + round % 50, 90);
        editor.Message([&] { editor.GetVek()->OnMessage(KivEditCompareRequestMsg()); });
      },
      [&](int) {
        const std::string found = lyrant_check_bank(hosted_->GetChunk());
        ++saves;
        if (wrong.empty()) wrong = found;
      });
  EXPECT_GT(saves, 0);
  EXPECT_EQ(wrong, "");
}

// A knob dragged while the host loads states: each load hands the panel the new synth on the
// window's thread, between two steps of the drag, and the panel's values stay whole.
TEST_F(LyrantEditorOrderTest, AKnobDragWhileTheHostLoadsStates) {
  Editor editor(effect_);
  RunTogether(
      &editor,
      [&](int round) { editor.DragKnob(round % 2 ? 10 : 100, round % 2 ? 100 : 10); },
      [&](int round) { hosted_->SetChunk(lyrant_bank_state(1 + round % kPrograms)); });
  EXPECT_EQ(editor.GetWrongThreads(), 0);
  EXPECT_GT(editor.GetHeard(), 0);
}

// The program menu and the host's program selection at once: each switch stores the program
// it leaves and loads the one it chose, one after the other, so the bank keeps its programs.
TEST_F(LyrantEditorOrderTest, TheProgramMenuAndTheHostsProgramSelectionAtOnce) {
  Editor editor(effect_);
  RunTogether(
      &editor,
      [&](int round) {
        editor.Message([&] {
          editor.GetVek()->OnProgramChange(editor.GetVek()->GetMidiChannel() - 1,
                                           round % kPrograms);
        });
      },
      [&](int round) { hosted_->SetProgram((round * 3 + 1) % kPrograms); });
  EXPECT_EQ(lyrant_check_bank(hosted_->GetChunk()), "");
  EXPECT_EQ(editor.GetWrongThreads(), 0);
}

// The program menu while the host saves, and MIDI program changes meanwhile: every saved state
// names every program rightly.
TEST_F(LyrantEditorOrderTest, EverySaveNamesEveryProgramWhileTheProgramMenuSwitches) {
  Editor editor(effect_);
  int saves = 0;
  std::string wrong;
  RunTogether(
      &editor,
      [&](int round) {
        editor.Message([&] {
          editor.GetVek()->OnProgramChange(editor.GetVek()->GetMidiChannel() - 1,
                                           (round * 5) % kPrograms);
        });
      },
      [&](int) {
        const std::string found = lyrant_check_bank(hosted_->GetChunk());
        ++saves;
        if (wrong.empty() && !found.empty()) wrong = "save " + std::to_string(saves) + ": " + found;
      },
      50);
  EXPECT_GT(saves, 0);
  EXPECT_EQ(wrong, "");
  EXPECT_EQ(lyrant_check_bank(hosted_->GetChunk()), "");
  EXPECT_EQ(editor.GetWrongThreads(), 0);
}

// Undo and redo of the panel's edits while the host loads states and selects programs: a load
// forgets the current program's history on the window's thread, between two undo steps, and the
// current history is chosen by one program number throughout a step.
TEST_F(LyrantEditorOrderTest, UndoWhileTheHostLoadsStatesAndSelectsPrograms) {
  Editor editor(effect_);
  RunTogether(
      &editor,
      [&](int round) {
        if (round % 4 == 0) editor.DragKnob(30, 70);
        editor.Message([&] {
          if (!editor.GetEdits()) return;
          if (round % 2 == 0) {
            editor.GetEdits()->Undo().Current().Undo();
          } else {
            editor.GetEdits()->Undo().Current().Redo();
          }
        });
      },
      [&](int round) {
        if (round % 2 == 0) {
          hosted_->SetChunk(lyrant_bank_state(1 + round % kPrograms));
        } else {
          hosted_->SetProgram(round % kPrograms);
        }
      });
  EXPECT_EQ(editor.GetWrongThreads(), 0);
  EXPECT_EQ(lyrant_check_bank(hosted_->GetChunk()), "");
}

// The window's observers while the host loads states of the older form (which close and make
// documents), loads current ones, renames and switches programs, and the window itself notifies
// the same document (compare): every message reaches them on the window's thread, in one walk
// of the document's observers at a time.
TEST_F(LyrantEditorOrderTest, TheWindowsObserversHearEveryChangeOnTheWindowsThread) {
  Editor editor(effect_);
  const std::string older = "<vek-state version=\"1\"><document/><document/></vek-state>";
  RunTogether(
      &editor,
      [&](int) { editor.Message([&] { editor.GetVek()->OnMessage(KivEditCompareRequestMsg()); }); },
      [&](int round) {
        switch (round % 4) {
          case 0:
            hosted_->SetChunk(std::vector<uint8_t>(older.begin(), older.end()));
            break;
          case 1:
            hosted_->SetChunk(lyrant_bank_state(1 + round % kPrograms));
            break;
          case 2:
            hosted_->Dispatch(effSetProgramName, 0, 0, const_cast<char*>("P1"));
            break;
          default:
            hosted_->SetProgram(round % kPrograms);
        }
      });
  EXPECT_EQ(editor.GetWrongThreads(), 0);
  EXPECT_GT(editor.GetHeard(), 0);
}

// The window opens and closes again and again while MIDI program changes come through the
// audio thread and the effect's worker applies them: no change is applied while the window
// attaches its observers, and those hear every change on the window's thread. The host's window
// thread saves its project just before each opening, so the worker that woke meanwhile waits
// for the effect's lock as the window begins to open.
TEST_F(LyrantEditorOrderTest, TheWindowOpensAndClosesWhileMidiChangesPrograms) {
  std::atomic<int> wrong_threads{0};
  RunTogether(
      nullptr,
      [&](int) {
        Editor editor(effect_);
        hosted_->GetChunk();
        editor.Open();
        editor.Tick();
        editor.Close();
        wrong_threads.fetch_add(editor.GetWrongThreads());
      },
      [&](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }, 25);
  EXPECT_EQ(wrong_threads.load(), 0);
  EXPECT_EQ(lyrant_check_bank(hosted_->GetChunk()), "");
}

// An offline export with the editor open and its window's thread busy elsewhere (a host's
// export dialog): a program change from MIDI applies before the next block, not when the window
// next runs.
TEST_F(LyrantEditorOrderTest, AnOfflineExportWithTheEditorOpenPlaysTheNewProgramAtOnce) {
  Editor editor(effect_);
  std::thread window([&] { editor.Open(); });
  window.join();
  hosted_->SetOffline(true);
  std::vector<float> left(kBlock), right(kBlock);
  hosted_->AddMidiEvent(0, 0xC0, 2, 0);
  hosted_->RenderBlock(kBlock, left.data(), right.data());
  hosted_->RenderBlock(kBlock, left.data(), right.data());
  EXPECT_EQ(hosted_->GetProgram(), 2);
  std::string playing;
  editor.GetDocument()->SavePresetText(playing, false);
  EXPECT_DOUBLE_EQ(lyrant_amplitude_in(playing), lyrant_bank_amplitude(3));
  std::thread closing([&] { editor.Close(); });
  closing.join();
}

}  // namespace
