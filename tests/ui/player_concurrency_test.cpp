// The panel's parameter side without a window, over the real instrument. The GUI thread drags
// knobs (begin, undoable changes merged into one step per drag, values sent through the synth's
// queue, display texts), undoes and redoes, puts a section back to its defaults and drains the
// synth's reports, while the audio thread renders notes. Run under ThreadSanitizer in the
// concurrency tree; afterwards every drag is one undo step and undoing them all puts the synth
// back where it started.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kiv/platform/kiv_platform.h"
#include "kiv/services/kiv_queue_sink.h"
#include "modular/modular.h"
#include "modules/analog/graph/lyrant_synth.h"
#include "tests/library/library_test_support.h"
#include "tests/support/scripted_interaction.h"
#include "tests/ui/queue_parameter_set_ui.h"
#include "tests/vek/lyrant_headless_vek.h"
#include "ui/panel/lyrant_panel_layout.h"
#include "ui/panel/lyrant_section_texts.h"
#include "ui/player/morv_command.h"
#include "ui/player/player_parameter_edits.h"
#include "vek/vek_processing_guard.h"

namespace {

// The controls' values as a panel would show them.
class HeadlessPanel : public KivQueueMessageSink {
 public:
  void OnQueueMessage(const t_message& message) override {
    t_message owned = message;
    if (owned.kind == message_int) {
      const VekParameterKey key{owned.module_id, owned.parameter_id};
      if (values.count(key)) {
        values[key] = static_cast<int>(owned.value);
        if (edits) edits->Follow(key, static_cast<int>(owned.value));
      }
    }
    message_free_text(&owned);
  }
  std::map<VekParameterKey, int> values;
  PlayerParameterEdits* edits = nullptr;
};

// The instrument started without a window over a library of its own, its parameter set's UI side
// draining into a panel, and the panel's edits.
class PlayerConcurrency : public ::testing::Test {
 protected:
  void SetUp() override {
    make_instrument_library(registry.UserLibraryPath());
    ASSERT_TRUE(vek.StartInstrument());
    HeadlessParameterSet* set = vek.Parameters();
    ui_ = std::make_unique<QueueParameterSetUi>(set, &set->writer, &vek);
    edits_ = std::make_unique<PlayerParameterEdits>(&vek, ui_.get(), vek.Document(), &panel);
    synth = static_cast<LyrantSynth*>(vek.Document()->GetSynth());
    ASSERT_NE(synth, nullptr);
  }

  TestRegistry registry;
  ScriptedInteraction boxes;
  LyrantHeadlessVek vek;
  std::unique_ptr<QueueParameterSetUi> ui_;
  HeadlessPanel panel;
  std::unique_ptr<PlayerParameterEdits> edits_;
  LyrantSynth* synth = nullptr;
};

TEST_F(PlayerConcurrency, ControlsMoveWhileTheSynthRendersAndReportsBack) {
  QueueParameterSetUi& ui = *ui_;
  PlayerParameterEdits& edits = *edits_;
  panel.edits = &edits;
  ui.SetPlayer(&panel);

  // The knobs of the panel, by their keys.
  std::vector<VekParameterKey> keys;
  for (const LyrantControlPlacement& c : kLyrantControls) {
    const VekParameterKey key{lyrant_module_id(c.module), c.parameter};
    keys.push_back(key);
    if (c.kind == LyrantControlKind::knob) panel.values[key] = 0;
  }
  edits.TakeSynth(synth, keys);
  std::map<VekParameterKey, int> start;
  {
    VekProcessingGuard guard(&vek, false);
    for (auto& entry : panel.values) {
      entry.second = static_cast<int>(
          synth->GetParameter(entry.first.module_id, entry.first.parameter_id));
      start[entry.first] = entry.second;
    }
  }

  std::atomic<bool> done{false};
  std::thread audio([&] {
    std::vector<float> left(LyrantHeadlessVek::kBlock), right(LyrantHeadlessVek::kBlock);
    for (int block = 0; !done.load(); ++block) {
      if (block % 40 == 0) vek.PostMidi(0, 0x90, 48 + block % 24, 100);
      if (block % 40 == 20) vek.PostMidi(0, 0x80, 48 + (block - 20) % 24, 0);
      vek.Render(LyrantHeadlessVek::kBlock, left.data(), right.data());
      kiv_sleep(1);
    }
  });

  // Drags of knobs along the panel, one gesture each, with reports drained between steps.
  constexpr int kDrags = 60;
  std::vector<VekParameterKey> knobs;
  for (const auto& entry : panel.values) knobs.push_back(entry.first);
  std::string text;
  for (int drag = 0; drag < kDrags; ++drag) {
    const VekParameterKey key = knobs[static_cast<size_t>(drag * 7) % knobs.size()];
    edits.BeginEdit(key);
    int value = panel.values[key];
    for (int step = 0; step < 6; ++step) {
      const int previous = value;
      value = (value + 5) % 128;
      panel.values[key] = value;
      if (MorvCommand* command = edits.UndoableChange(key, previous, value, step > 0)) {
        edits.Record(command);
      }
      edits.ChangeValue(key, value, false, &text);
      ui.DrainQueue();
    }
    edits.EndEdit(key);
    if (drag % 10 == 9) {
      // Undo and redo in the middle of it all.
      edits.Undo().Current().Undo();
      edits.Undo().Current().Redo();
    }
    kiv_sleep(1);
  }
  // A section back to its defaults, as the section menus do it.
  {
    VekProcessingGuard guard(&vek, true);
    for (const LyrantSectionText& block : lyrant_section_texts(33180)) {
      synth->ApplyParameterText(synth->GetModuleId(block.module), block.text.c_str(), true);
    }
  }
  ui.DrainQueue();

  // Every drag is one step; undoing them all puts every knob back where it started.
  int steps = 0;
  while (edits.Undo().Current().Undo()) {
    ++steps;
    ui.DrainQueue();
  }
  EXPECT_EQ(steps, kDrags);
  // The synth takes the last of the undone values with its next blocks. A position goes through
  // the parameter's own unit and back, which may land one step off.
  const auto near = [](float actual, int expected) {
    return std::abs(static_cast<int>(actual) - expected) <= 1;
  };
  for (int wait = 0; wait < 2000; ++wait) {
    int pending = 0;
    {
      VekProcessingGuard guard(&vek, false);
      for (const auto& entry : start) {
        pending += !near(synth->GetParameter(entry.first.module_id, entry.first.parameter_id),
                         entry.second);
      }
    }
    ui.DrainQueue();
    if (pending == 0) break;
    kiv_sleep(1);
  }
  done.store(true);
  audio.join();
  ui.DrainQueue();
  for (const auto& entry : start) {
    // The envelope's knobs took the section's defaults after the drags, but its drags were
    // undone after that too: all of them end where the panel started.
    EXPECT_TRUE(near(synth->GetParameter(entry.first.module_id, entry.first.parameter_id),
                     entry.second))
        << entry.first.module_id << " " << entry.first.parameter_id;
    EXPECT_EQ(panel.values[entry.first], entry.second);
  }
  EXPECT_GT(ui.begins.load(), 0);
  EXPECT_EQ(ui.begins.load(), ui.ends.load());
}

// The parameter a control makes current as it takes the focus is what MIDI learn and forget act
// on in the audio thread's block: the GUI thread moves it from control to control and arms learn
// and forget while the audio thread renders and hears controllers. Every link learned is for a
// pair the GUI thread set, never the module of one control with the parameter of another.
TEST_F(PlayerConcurrency, TheCurrentParameterMovesWhileTheAudioThreadLearns) {
  QueueParameterSetUi& ui = *ui_;
  PlayerParameterEdits& edits = *edits_;

  // Knobs of distinct modules and distinct parameters: a mixed pair is none of them.
  std::vector<VekParameterKey> keys;
  std::set<int> modules, parameters;
  for (const LyrantControlPlacement& c : kLyrantControls) {
    const VekParameterKey key{lyrant_module_id(c.module), c.parameter};
    if (c.kind != LyrantControlKind::knob || modules.count(key.module_id) ||
        parameters.count(key.parameter_id)) {
      continue;
    }
    modules.insert(key.module_id);
    parameters.insert(key.parameter_id);
    keys.push_back(key);
  }
  ASSERT_GE(keys.size(), 4u);
  // The instrument's own links are there before anything is learned.
  const auto link_names = [&] {
    std::vector<VekMidiLinkInfo> links;
    vek.Document()->CollectMidiLinks(links);
    std::map<std::string, t_midi_link_export> named;
    for (const VekMidiLinkInfo& info : links) {
      std::string name;
      for (const std::string& part : info.link.path) name += part + "/";
      name += std::to_string(info.link.parameter_id) + " " + std::to_string(info.link.channel) +
              " " + std::to_string(info.link.controller);
      named[name] = info.link;
    }
    return named;
  };
  const std::map<std::string, t_midi_link_export> before = link_names();

  std::atomic<bool> done{false};
  std::thread audio([&] {
    std::vector<float> left(LyrantHeadlessVek::kBlock), right(LyrantHeadlessVek::kBlock);
    for (int block = 0; !done.load(); ++block) {
      vek.PostMidi(0, 0xB0, static_cast<uint8_t>(20 + block % 8), static_cast<uint8_t>(block % 128));
      vek.Render(LyrantHeadlessVek::kBlock, left.data(), right.data());
      kiv_sleep(1);
    }
  });
  constexpr int kMoves = 400;
  for (int move = 0; move < kMoves; ++move) {
    edits.SetCurrent(keys[static_cast<size_t>(move) % keys.size()]);
    if (move % 10 == 3) vek.Document()->StartMidiLearn();
    if (move % 50 == 27) vek.Document()->StartMidiForget();
    ui.DrainQueue();
    if (move % 4 == 0) kiv_sleep(1);
  }
  // The last learn takes the next controller.
  vek.Document()->StartMidiLearn();
  bool armed = true;
  for (int wait = 0; wait < 5000 && armed; ++wait) {
    kiv_sleep(1);
    VekProcessingGuard guard(&vek, false);
    armed = synth->IsMidiLearnArmed();
  }
  done.store(true);
  audio.join();
  ui.DrainQueue();
  EXPECT_FALSE(armed);

  int learned = 0;
  const std::set<std::pair<int, int>> pairs = [&] {
    std::set<std::pair<int, int>> made;
    for (const VekParameterKey& key : keys) made.insert({key.module_id, key.parameter_id});
    return made;
  }();
  for (const auto& entry : link_names()) {
    if (before.count(entry.first)) continue;
    ++learned;
    const t_module* module = synth->FindModuleByPath(entry.second.path);
    ASSERT_NE(module, nullptr) << entry.first;
    EXPECT_EQ(pairs.count({module->id, entry.second.parameter_id}), 1u) << entry.first;
  }
  EXPECT_GT(learned, 0);
}

}  // namespace
