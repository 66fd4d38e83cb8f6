// The standalone program's application object: program changes and transport messages on
// their way out of the audio thread, the parameter set's two channels, where the main window
// opens, and start-up failures that leave nothing running.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "hosts/standalone/ports/dummy_audio_output_port.h"
#include "hosts/standalone/ports/midi_sync_input_port.h"
#include "hosts/standalone/standalone_main.h"
#include "hosts/standalone/standalone_window_place.h"
#include "hosts/standalone/vek_parameter_set_standalone.h"
#include "kiv/services/kiv_queue_sink.h"
#include "modules/analog/graph/lyrant_synth.h"
#include "modules/analog/output/recorder.h"
#include "modules/analog/output/wav_file_writer.h"
#include "tests/hosts/standalone/standalone_test_app.h"
#include "tests/support/signal_measure.h"
#include "tests/support/scripted_interaction.h"
#include "tools/render/factory_presets.h"
#include "tools/render/instrument_renderer.h"
#include "vek/prepatched_common/prepatched_document.h"
#include "vek/synth_document.h"
#include "vek/vek_processing_guard.h"
#include "vek/vek_messages.h"
#include "vek/vek_midi_bank.h"
#include "vek/vek_registry.h"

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

TEST(VekStandalone, TransportMessagesWithoutASyncPortGoNowhere) {
  StandaloneTestRegistry registry;
  TestStandalone application;
  EXPECT_EQ(VekStandalone::Instance(), &application);
  EXPECT_TRUE(application.PostMidiPortNotify(midi_port_notify(kMidiNotifyStart, 0, 0)));
  EXPECT_EQ(application.GetMidiSyncPort(), nullptr);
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

// A controller sweep sends a burst of program changes: each one applied stores, switches and
// fades in a program, so a tick applies only the last one this instrument takes, and none is lost
// however many came.
TEST_F(StartedStandalone, ATickAppliesOnlyTheLastProgramChangeThisInstrumentTakes) {
  VekMidiBank& bank = *application.GetMidiBank();
  const struct Case {
    const char* name;
    int count;
    bool omni;
    std::pair<int, int> applied;  // channel, program
  } cases[] = {
      {"a burst in omni mode", 256, true, {255 % 16, 255 % 128}},
      {"more than any queue holds", 3000, true, {2999 % 16, 2999 % 128}},
      {"channel 3 only", 256, false, {2, 242 % 128}},  // 242 is the last of channel index 2
  };
  for (const Case& c : cases) {
    application.OnMessage(KivMidiChannelChangedMsg(c.omni ? 0 : 3));
    application.program_changes.clear();
    for (int i = 0; i < c.count; ++i) {
      EXPECT_TRUE(application.PostMidiPortNotify(
          midi_port_notify(kMidiNotifyProgramChange, i % 16, i % 128)));
    }
    EXPECT_TRUE(application.program_changes.empty()) << c.name << ": nothing before the timer";
    application.OnTimer();
    EXPECT_EQ(application.program_changes, (std::vector<std::pair<int, int>>{c.applied}))
        << c.name;
    EXPECT_EQ(bank.GetCurrentIndex(), c.applied.second) << c.name;
    application.OnTimer();
    EXPECT_EQ(application.program_changes.size(), 1u) << c.name << ": each change once";
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

// A musician holds a note into a dialog that suspends processing, sweeps the modulation wheel
// and lets the note go while the dialog is open: two seconds after it closed the note has died
// away.
TEST_F(StartedStandalone, ANoteLetGoWhileADialogIsOpenEnds) {
  CMidiInputPortManager& midi = application.GetMidiInputPortManager();
  const auto play = [&](uint8_t status, uint8_t data1, uint8_t data2) {
    midi.QueueEvent(t_midi_event{0, status, data1, data2});  // as a MIDI port's driver does
  };
  play(0x90, 60, 110);
  WaitForBlocks(20);
  ASSERT_GT(application.TakePeak(), 0.01f) << "the note sounds";
  {
    VekProcessingGuard dialog(&application, false);
    for (int i = 0; i < 1100; ++i) play(0xB0, 1, static_cast<uint8_t>(i % 128));
    play(0x80, 60, 0);
    WaitForBlocks(3);
  }
  WaitForBlocks(2 * CDummyAudioPortProperties::kSampleRate / CDummyAudioOutputPort::kFrames);
  application.TakePeak();
  WaitForBlocks(10);
  const float peak = application.TakePeak();
  EXPECT_LT(peak, 1e-3f) << "the note ended";
  std::printf("peak two seconds after the dialog: %g\n", peak);
  EXPECT_TRUE(boxes.boxes.empty());
}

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
  CountingPanel panel;
  ui.SetPlayer(&panel);
  ui.PerformEdit(key, 1 - before);
  WaitForBlocks(2);
  ui.DrainQueue();
  EXPECT_GT(panel.received, 0);
  {
    // A tick hands the panel a bounded share; the rest comes at the next ticks.
    VekProcessingGuard no_block_meanwhile(&application, false);
    while (panel.received > 0) {
      panel.received = 0;
      ui.DrainQueue();
    }
    for (int i = 0; i < 300; ++i) parameters->GetGuiQueueWriter()->PostInt(nullptr, 1, i);
    ui.DrainQueue();
    EXPECT_EQ(panel.received, 256);
    ui.DrainQueue();
    EXPECT_EQ(panel.received, 300);
  }
  VekParameterSetUIStandalone second(parameters);
  KivTimerCallback timer;
  second.AttachTimer(&timer);
  EXPECT_EQ(timer.GetEntryCount(), 1);
  second.AttachTimer(nullptr);
  timer.Tick();
  EXPECT_EQ(timer.GetEntryCount(), 0);
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// Notes on two channels, controllers and pitch bend, a program change and the transport (song
// position, continue, clocks, stop), as a keyboard and a sequencer send them. The program change
// comes last: what follows one waits until the GUI thread's timer has applied it, and this test
// runs the timer only after the stream.
std::vector<ScriptedMidiMessage> PlayedStream() {
  std::vector<ScriptedMidiMessage> stream = {
      {0, {0xF2, 16, 0}},    // song position: 16 sixteenths
      {1, {0x90, 60, 100}},  {1, {0xB0, 1, 40}},
      {2, {0xFB, 0, 0}},     // continue
      {10, {0x90, 64, 90}},  {10, {0xB0, 64, 127}},
      {12, {0xE0, 0, 84}},   {25, {0xE0, 0, 64}},
      {30, {0x80, 60, 0}},   {30, {0x80, 64, 0}},   {30, {0xB0, 64, 0}},
      {40, {0x91, 67, 110}}, {50, {0xFC, 0, 0}},    // stop
      {55, {0x81, 67, 0}},   {56, {0xC0, 5, 0}},
  };
  for (long block = 2; block < 50; ++block) stream.push_back({block, {0xF8, 0, 0}});
  return stream;
}

TEST(VekStandaloneScript, AMidiStreamThroughTheSilentOutputRecordsWhatTheRenderToolRenders) {
  constexpr long kBlocks = 72;  // 2.5 s
  StandaloneTestRegistry registry;
  ScriptedInteraction boxes;
  // The render tool's keyboard setting.
  VekRegistry::SetPitchBendRange(2);
  TestStandalone application;
  application.Hold();
  ASSERT_TRUE(application.StartApplication());
  SynthDocument* document = application.GetCurrentDocument();
  ASSERT_NE(document, nullptr);
  auto* prepatched = dynamic_cast<PrepatchedDocument*>(document);
  ASSERT_NE(prepatched, nullptr);
  const int voices = document->GetPolyphony();
  // The instrument plays the library's default preset, in a synth built afresh for it, as the
  // render tool builds its own.
  FactoryPresets presets;
  std::string error;
  ASSERT_TRUE(read_factory_presets(registry.UserLibraryPath(), &presets, &error)) << error;
  const FactoryPreset* preset = presets.Find(presets.default_name);
  ASSERT_NE(preset, nullptr) << presets.Names();
  ASSERT_TRUE(prepatched->LoadPresetText(preset->text, false));
  ASSERT_TRUE(prepatched->RebuildSynthKeepingEdits());
  auto* synth = dynamic_cast<LyrantSynth*>(document->GetSynth());
  ASSERT_NE(synth, nullptr);
  std::string state;
  ASSERT_TRUE(prepatched->SavePresetText(state, false));

  // The instrument's recorder records from the first block the stream plays in.
  const std::string recorded = ::testing::TempDir() + "standalone_stream.wav";
  t_module* recorder = synth->GetModule(synth->GetModuleId(LyrantModule::recorder));
  ASSERT_NE(recorder, nullptr);
  ASSERT_TRUE(recorder_set_file_name(recorder, recorded));
  KivSynthQueue& queue = document->GetParameterSet()->GetSynthQueue();
  queue.Push(message_make(message_int, recorder_start, recorder->id, 1));
  const std::vector<ScriptedMidiMessage> stream = PlayedStream();
  application.Play(stream, kBlocks, &queue,
                   message_make(message_int, recorder_stop, recorder->id, 1));
  if (!application.WaitForScriptBlock(kBlocks + 1)) {
    ADD_FAILURE() << "the silent output played " << application.GetScriptBlock() << " of "
                  << kBlocks + 1 << " blocks in a minute";
    std::fflush(stdout);
    return;
  }
  auto* writer = dynamic_cast<WavFileWriter*>(recorder_get_writer(recorder));
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(writer->Flush());
  EXPECT_EQ(writer->GetDroppedFrames(), 0);
  EXPECT_EQ(writer->GetFailure(), "");

  // The program change waits for the GUI thread; the transport moved the sync port: 16
  // sixteenths are 96 clocks, and 48 clocks followed before the stop.
  EXPECT_TRUE(application.program_changes.empty());
  application.OnTimer();
  EXPECT_EQ(application.program_changes, (std::vector<std::pair<int, int>>{{0, 5}}));
  ASSERT_NE(application.GetMidiSyncPort(), nullptr);
  EXPECT_EQ(application.GetMidiSyncPort()->GetSongPosition(), 96 + 48);
  EXPECT_FALSE(application.GetMidiSyncPort()->IsRunning());
  application.Shutdown();
  EXPECT_TRUE(boxes.boxes.empty());

  // The render tool, given the instrument's state, seed and voices, the same notes and
  // controllers in the same blocks, and a transport that the same messages move as the
  // program's MIDI input moves it: the block moves on, then its messages arrive.
  CMidiSyncInputPort transport;
  RenderOptions options;
  options.sync = &transport;
  options.voices = voices;
  options.seed = TestStandalone::kSeed;
  options.block_size = CDummyAudioOutputPort::kFrames;
  options.preset_text = state;
  options.wav_path = ::testing::TempDir() + "standalone_stream_render.wav";
  InstrumentRenderer renderer;
  ASSERT_TRUE(renderer.Start(options, &error)) << error;
  // As the document holds the voices for a second after it loads a preset.
  renderer.GetSynth().HoldVoices(CDummyAudioPortProperties::kSampleRate);
  for (long block = 0; block < kBlocks; ++block) {
    transport.Advance(CDummyAudioOutputPort::kFrames, CDummyAudioPortProperties::kSampleRate);
    int clocks = 0;
    for (const ScriptedMidiMessage& message : stream) {
      if (message.block != block) continue;
      switch (message.bytes[0]) {
        case 0xF2: transport.OnNotify(kMidiNotifySongPosition, message.bytes[1]); break;
        case 0xF8: ++clocks; break;
        case 0xFB: transport.OnNotify(kMidiNotifyContinue, 0); break;
        case 0xFC: transport.OnNotify(kMidiNotifyStop, 0); break;
      }
    }
    if (clocks > 0) transport.OnNotify(kMidiNotifyClock, clocks);
    for (const ScriptedMidiMessage& message : stream) {
      const bool channel_voice = message.bytes[0] < 0xF0 && (message.bytes[0] & 0xF0) != 0xC0;
      if (message.block == block && channel_voice) renderer.AddEvent(0, message.bytes, 3);
    }
    renderer.RenderBlock(CDummyAudioOutputPort::kFrames);
  }
  ASSERT_TRUE(renderer.Finish(&error)) << error;

  const std::vector<uint8_t> ours = FileBytes(recorded);
  const std::vector<uint8_t> theirs = FileBytes(options.wav_path);
  // A 44-byte header, then every block in 16-bit stereo.
  ASSERT_GE(ours.size(), 44u + kBlocks * CDummyAudioOutputPort::kFrames * 4);
  // It sounds: 16-bit samples well above the noise floor.
  int peak = 0;
  for (size_t at = 44; at + 1 < ours.size(); at += 2) {
    peak = std::max(peak, std::abs(static_cast<int16_t>(ours[at] | (ours[at + 1] << 8))));
  }
  EXPECT_GT(peak, 3000);
  EXPECT_EQ(ours.size(), theirs.size());
  const auto differ = std::mismatch(ours.begin(), ours.end(), theirs.begin(), theirs.end());
  EXPECT_TRUE(ours == theirs) << "the recording differs from the render tool's from frame "
                              << (differ.first - ours.begin() - 44) / 4;
  std::remove(recorded.c_str());
  std::remove(options.wav_path.c_str());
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

namespace {

constexpr long kNoteBlocks = 30;  // about 1 s
constexpr long kMaxWaitBlocks = 1000;
constexpr size_t kBlockFrames = CDummyAudioOutputPort::kFrames;

// The first frame of either channel above silence; -1 when there is none.
long FirstSoundingFrame(const TestStandalone& application) {
  for (size_t i = 0; i < application.Recorded(0).size(); ++i) {
    if (std::fabs(application.Recorded(0)[i]) > 1e-4f ||
        std::fabs(application.Recorded(1)[i]) > 1e-4f) {
      return static_cast<long>(i);
    }
  }
  return -1;
}

}  // namespace

// A program change and a note at the same moment from a MIDI port (as a sequencer starts a song):
// the note waits until the GUI thread's timer has put the new program in place, and then plays
// as the same note does on that program from the start; never with the program it replaced.
TEST(VekStandaloneScript, TheNoteAfterAProgramChangeWaitsForTheTimerAndPlaysTheNewProgram) {
  constexpr int kProgram = 3;  // holds a preset of its own, unlike the first program
  const size_t note_frames = kNoteBlocks * kBlockFrames;
  std::vector<float> reference[2];
  {
    StandaloneTestRegistry registry;
    ScriptedInteraction boxes;
    TestStandalone application;
    application.Hold();
    ASSERT_TRUE(application.StartApplication());
    ASSERT_TRUE(application.SelectProgram(kProgram + 1));
    application.Record(note_frames);
    application.Play({{0, {0x90, 60, 100}}}, -1, nullptr, t_message{});
    ASSERT_TRUE(application.WaitForScriptBlock(kNoteBlocks + 1));
    ASSERT_EQ(FirstSoundingFrame(application) / static_cast<long>(kBlockFrames), 0);
    reference[0] = application.Recorded(0);
    reference[1] = application.Recorded(1);
    application.Shutdown();
  }
  StandaloneTestRegistry registry;
  ScriptedInteraction boxes;
  TestStandalone application;
  application.Hold();
  ASSERT_TRUE(application.StartApplication());
  application.Record((kMaxWaitBlocks + kNoteBlocks + 2) * kBlockFrames);
  application.Play({{0, {0xC0, kProgram, 0}}, {0, {0x90, 60, 100}}}, -1, nullptr, t_message{});
  // The main window's timer, on this thread.
  while (application.program_changes.empty() && application.GetScriptBlock() < kMaxWaitBlocks) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    application.OnTimer();
  }
  const long applied = application.GetScriptBlock();
  ASSERT_LT(applied, kMaxWaitBlocks) << "the timer never applied the change";
  EXPECT_EQ(application.program_changes, (std::vector<std::pair<int, int>>{{0, kProgram}}));
  // A change taken the moment it was posted is known to be in place by the next tick at the
  // latest.
  application.OnTimer();
  const long next_tick = application.GetScriptBlock();
  ASSERT_TRUE(application.WaitForScriptBlock(next_tick + kNoteBlocks + 2));
  const long onset = FirstSoundingFrame(application);
  ASSERT_GE(onset, 0) << "the note never sounded";
  const size_t from = static_cast<size_t>(onset) / kBlockFrames * kBlockFrames;
  std::printf("the change was applied after %ld blocks; the note waited %zu blocks of %zu frames\n",
              applied, from / kBlockFrames, kBlockFrames);
  EXPECT_LE(static_cast<long>(from / kBlockFrames), next_tick + 1)
      << "the note waited on after its change was in place";
  for (int channel = 0; channel < 2; ++channel) {
    const SoundMatch match = sound_match(application.Recorded(channel).data() + from,
                                         reference[channel].data(), note_frames);
    std::printf("channel %d: level %+.3f dB, correlation %.6f\n", channel, match.level_db,
                match.correlation);
    EXPECT_NEAR(match.level_db, 0.0, 0.2) << channel;
    EXPECT_GT(match.correlation, 0.99999) << channel;
  }
  application.Shutdown();
  EXPECT_TRUE(boxes.boxes.empty());
}
