// The standalone program's application object: program changes and transport messages on
// their way out of the audio thread, the parameter set's two channels, where the main window
// opens, and start-up failures that leave nothing running.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "hosts/standalone/ports/dummy_audio_output_port.h"
#include "hosts/standalone/ports/midi_sync_input_port.h"
#include "hosts/standalone/standalone_main.h"
#include "hosts/standalone/standalone_window_place.h"
#include "hosts/standalone/vek_parameter_set_standalone.h"
#include "kiv/services/kiv_queue_sink.h"
#include "tests/hosts/standalone/standalone_test_app.h"
#include "tests/support/scripted_interaction.h"
#include "vek/synth_document.h"
#include "vek/vek_processing_guard.h"

namespace {

TEST(StandaloneWindowPlace, TheSavedPositionWithinTheSettingsLimitsAndTheDesktop) {
  const KivSize desktop(1280, 1024);
  const struct {
    bool has_x;
    int x;
    bool has_y;
    int y;
    KivSize desktop;
    KivPoint expected;
  } cases[] = {
      {true, 900, true, 700, desktop, {600, 450}},
      {false, 0, false, 0, desktop, {0, 0}},  // never saved
      {true, 123, true, 77, desktop, {123, 77}},
      {true, -40, true, -3000, desktop, {0, 0}},  // off the desktop's near edges
      {true, 90, false, 0, desktop, {90, 0}},
      {true, 600, true, 450, KivSize(640, 480), {540, 430}},  // a small screen keeps the caption
      {true, 600, true, 450, KivSize(50, 20), {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(standalone_window_position(c.has_x, c.x, c.has_y, c.y, c.desktop), c.expected)
        << c.x << "," << c.y;
  }
}

TEST(VekStandalone, ProgramChangesWaitForTheTimerInArrivalOrderAndAFullQueueDropsTheRest) {
  StandaloneTestRegistry registry;
  TestStandalone application;
  EXPECT_EQ(VekStandalone::Instance(), &application);
  for (int i = 0; i < VekStandalone::kNotifyCapacity + 1; ++i) {
    EXPECT_TRUE(application.PostMidiPortNotify(
        midi_port_notify(kMidiNotifyProgramChange, i % 16, i % 128)));
  }
  // Transport messages without a sync port go nowhere.
  EXPECT_TRUE(application.PostMidiPortNotify(midi_port_notify(kMidiNotifyStart, 0, 0)));
  EXPECT_TRUE(application.program_changes.empty()) << "nothing before the timer";
  application.OnTimer();
  ASSERT_EQ(application.program_changes.size(), static_cast<size_t>(VekStandalone::kNotifyCapacity));
  for (int i = 0; i < VekStandalone::kNotifyCapacity; ++i) {
    EXPECT_EQ(application.program_changes[i], std::make_pair(i % 16, i % 128)) << i;
  }
  application.OnTimer();
  EXPECT_EQ(application.program_changes.size(), static_cast<size_t>(VekStandalone::kNotifyCapacity))
      << "the 1025th was lost";
}

// A started application: the program's ports (the silent output renders), the library and the
// first document.
class StartedStandalone : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(application.StartApplication()); }
  void TearDown() override { application.Shutdown(); }

  // Blocks the silent output rendered since it opened.
  long Blocks() {
    auto* port =
        dynamic_cast<CDummyAudioOutputPort*>(application.GetAudioPortManager().GetOutputPort());
    return port ? port->GetBlockCount() : 0;
  }
  void WaitForBlocks(long count) {
    const long until = Blocks() + count;
    while (Blocks() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A notification as the audio thread's MIDI dispatch hands it over, between two blocks.
  void Notify(int32_t type, intptr_t value) {
    VekProcessingGuard between_blocks(&application, false);
    application.PostMidiPortNotify(midi_port_notify(type, value, 0));
  }

  StandaloneTestRegistry registry;
  ScriptedInteraction boxes;
  TestStandalone application;
};

TEST_F(StartedStandalone, TransportMessagesMoveTheSyncPortsSongPosition) {
  CMidiSyncInputPort* sync = application.GetMidiSyncPort();
  ASSERT_NE(sync, nullptr);
  EXPECT_EQ(application.GetSyncInputPort(), sync);
  Notify(kMidiNotifySongPosition, 272);
  Notify(kMidiNotifyClock, 24);
  EXPECT_EQ(sync->GetSongPosition(), 1656);
  Notify(kMidiNotifyStart, 0);
  Notify(kMidiNotifyClock, 48);
  EXPECT_EQ(sync->GetSongPosition(), 47);
  EXPECT_TRUE(sync->IsRunning());
  Notify(kMidiNotifyStop, 0);
  EXPECT_FALSE(sync->IsRunning());
  WaitForBlocks(2);
  EXPECT_EQ(sync->GetCurrentPosition().running, 0);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(StartedStandalone, ThePanelsEditsReachTheSynthThroughItsQueue) {
  SynthDocument* document = application.GetCurrentDocument();
  ASSERT_NE(document, nullptr);
  auto* parameters = dynamic_cast<VekParameterSetStandalone*>(document->GetParameterSet());
  ASSERT_NE(parameters, nullptr);
  // A published switch of the instrument, as the panel moves it.
  VekParameterKey key = VekParameterSet::kUnusedKey;
  for (const auto& [candidate, descriptor] : parameters->GetDescriptors()) {
    if (descriptor.kind == kParameterSwitch) key = candidate;
  }
  ASSERT_NE(key.module_id, -1);
  const int before = static_cast<int>(parameters->GetValue(key));
  VekParameterSetUIStandalone ui(parameters);
  {
    VekProcessingGuard no_block_meanwhile(&application, false);
    ui.BeginEdit(key);
    ui.PerformEdit(key, 1 - before);
    ui.EndEdit(key);
    EXPECT_EQ(static_cast<int>(parameters->GetValue(key)), before) << "not written from here";
  }
  WaitForBlocks(2);
  EXPECT_EQ(static_cast<int>(parameters->GetValue(key)), 1 - before) << "taken by the synth";

  // An edit marked with Ctrl changes the synth at once, with processing held off.
  ui.PerformEdit(VekParameterKey{key.module_id | static_cast<int>(0x80000000u), key.parameter_id},
                 before);
  EXPECT_EQ(static_cast<int>(parameters->GetValue(key)), before);

  // The synth's reports reach the panel on the timer, in order; one reader per parameter set.
  struct Panel : KivQueueMessageSink {
    void OnQueueMessage(const t_message& message) override {
      t_message owned = message;
      message_free_text(&owned);
      ++received;
    }
    int received = 0;
  } panel;
  ui.SetPlayer(&panel);
  ui.PerformEdit(key, 1 - before);
  WaitForBlocks(2);
  ui.DrainQueue();
  EXPECT_GT(panel.received, 0);
  VekParameterSetUIStandalone second(parameters);
  KivTimerCallback timer;
  second.AttachTimer(&timer);
  EXPECT_EQ(timer.GetEntryCount(), 1);
  second.AttachTimer(nullptr);
  timer.Tick();
  EXPECT_EQ(timer.GetEntryCount(), 0);
}

#ifdef _WIN32
TEST(VekStandaloneStart, AMissingMenuFailsTheStartAndTheRunShutsDownWhatStarted) {
  StandaloneTestRegistry registry;
  ScriptedInteraction boxes;
  TestStandalone application;
  // This test program carries no menu resource.
  EXPECT_EQ(run_standalone_application(&application, ""), 1);
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes.back().text, "Object initialization error.\n");
  EXPECT_EQ(boxes.boxes.back().caption, "Error");
  EXPECT_EQ(application.GetAudioPortManager().GetOutputPort(), nullptr)
      << "the silent output's thread does not outlive the failed start";
  EXPECT_EQ(application.GetMidiSyncPort(), nullptr);
  EXPECT_EQ(application.GetMainWindow(), nullptr);
}

TEST(VekStandaloneStart, NoApplicationIsAFailure) {
  ScriptedInteraction boxes;
  EXPECT_EQ(run_standalone_application(nullptr, ""), 1);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Invalid pointer eror.\n");
}
#endif

}  // namespace
