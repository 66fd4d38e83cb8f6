// The Scala command reads scales on the GUI thread while the audio thread renders: each scale
// reaches the keyboard whole, through the synth queue, and the last one read is the one in use.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kiv/core/kiv_interaction.h"
#include "tests/modules/analog/keyboard/instrument_test_synth.h"

namespace {

std::string Fixture(const char* name) { return std::string(LYRANT_SCALA_FIXTURES) + name; }

class ScriptedFiles : public KivInteraction {
 public:
  ScriptedFiles() : previous_(kiv_set_interaction(this)) {}
  ~ScriptedFiles() override { kiv_set_interaction(previous_); }
  bool ShowOpenFileDialog(KivOpenFileRequest& request) override {
    request.files = next;
    return true;
  }
  std::string next;

 private:
  KivInteraction* previous_;
};

// Both threads report to the panel.
class LockedWriter : public KivGuiQueueWriter {
 public:
  void Post(const t_message& message) override {
    std::lock_guard<std::mutex> lock(mutex_);
    t_message copy = message;
    message_free_text(&copy);
    ++count_;
  }

 private:
  std::mutex mutex_;
  int count_ = 0;
};

TEST(KeyboardConcurrency, ScalesReadOnTheGuiThreadReachTheAudioThreadWhole) {
  MidiContext* context = midi_context_create();
  auto synth = std::make_unique<InstrumentTestSynth>();
  synth->keyboard_header = " 1024 0.083333336 0 8 Keyboard";
  ASSERT_TRUE(synth->Start(context));
  LockedWriter writer;
  synth->keyboard->notifier = &writer;
  pm_polyvkey_set_synth_queue(synth->keyboard, &synth->queue);

  std::atomic<bool> done{false};
  std::thread audio([&] {
    midi_context_add_event(context, t_midi_event{0, 0x90, 74, 100});
    while (!done.load()) synth->Block(context, 64);
  });
  ScriptedFiles files;
  const char* scales[] = {"et53.scl", "et12_cents.scl", "five_tritave.scl"};
  for (int i = 0; i < 60; ++i) {
    files.next = Fixture(scales[i % 3]);
    pm_polyvkey_load_scala(reinterpret_cast<intptr_t>(synth->keyboard), nullptr);
  }
  done = true;
  audio.join();
  midi_context_add_event(context, t_midi_event{0, 0x80, 74, 0});
  synth->Block(context, 64);
  midi_context_add_event(context, t_midi_event{0, 0x90, 69, 100});
  midi_context_add_event(context, t_midi_event{0, 0x90, 74, 100});
  synth->Block(context, 64);

  // The last file read was five_tritave.scl: five degrees up from note 69 is the tritave.
  std::vector<float> sounding;
  for (int v = 0; v < 8; ++v) {
    const float* gate = synth->Output(synth->keyboard, pm_polyvkey_gate_output(v));
    const float* pitch = synth->Output(synth->keyboard, pm_polyvkey_pitch_output(v));
    if (gate[40] > 0.5f) sounding.push_back(pitch[40]);
  }
  EXPECT_EQ(synth->GetParameter(InstrumentTestSynth::kKeyboardId, pm_polyvkey_tuning_type), 1);
  ASSERT_EQ(sounding.size(), 2u);
  std::sort(sounding.begin(), sounding.end());
  EXPECT_FLOAT_EQ(sounding[0], 0.75f);
  EXPECT_NEAR(sounding[1] - sounding[0], std::log2(3.0), 1e-5);
  synth.reset();
  midi_context_destroy(context);
}

}  // namespace
