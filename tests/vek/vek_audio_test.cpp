// The audio callback and the processing gate: suspension and its fades, the ramp back in, the
// pending all-notes-off, the CPU load with the standalone form's overload skip, and what leaves
// the audio thread (MIDI activity, program changes, port requests).

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "tests/support/scripted_interaction.h"
#include "tests/vek/headless_vek.h"
#include "vek/vek_messages.h"
#include "vek/vek_processing_guard.h"

namespace {

class VekAudioTest : public ::testing::Test {
 protected:
  explicit VekAudioTest(bool plug_in = true, int sample_rate = 48000)
      : vek(plug_in, sample_rate) {}

  void SetUp() override {
    ASSERT_TRUE(vek.StartPortsOnly());
    document = vek.AddTestDocument();
  }
  void TearDown() override { vek.Shutdown(); }

  // One block through the output port; the two channels are kept for the test to read.
  int Render(int frames) {
    left.assign(frames, -7.0f);
    right.assign(frames, -7.0f);
    return vek.Render(frames, left.data(), right.data());
  }

  TestRegistry registry;
  ScriptedInteraction boxes;
  HeadlessVek vek;
  TestDocument* document = nullptr;
  std::vector<float> left;
  std::vector<float> right;
};

TEST_F(VekAudioTest, ResumingWithTheRampFadesInOverASixteenthOfASecond) {
  Render(64);  // sounding when processing is suspended
  vek.SuspendProcessing();
  Render(64);  // faded out
  vek.ResumeProcessing(true);
  Render(4096);
  for (int k = 0; k < 3000; ++k) {
    ASSERT_NEAR(left[k], k / 3000.0f, 1e-4f) << k;
    ASSERT_EQ(right[k], left[k]);
  }
  for (int k = 3000; k < 4096; ++k) ASSERT_EQ(left[k], 1.0f) << k;
  Render(64);
  EXPECT_EQ(left[0], 1.0f);
}

TEST_F(VekAudioTest, ASuspendedBlockFadesFromTheLastSampleToZero) {
  document->renderer = [](int frames, float** outputs) {
    std::fill(outputs[0], outputs[0] + frames, 0.5f);
    std::fill(outputs[1], outputs[1] + frames, 0.0f);
    return true;
  };
  Render(512);
  VekProcessingGuard guard(&vek, false);
  EXPECT_EQ(Render(512), 1);
  for (int k = 0; k < 512; ++k) {
    ASSERT_NEAR(left[k], 0.5f * (511 - k) / 511.0f, 1e-5f) << k;
    ASSERT_EQ(right[k], 0.0f);
  }
  EXPECT_EQ(left[0], 0.5f);
  EXPECT_EQ(left[511], 0.0f);
  Render(512);
  for (float sample : left) ASSERT_EQ(sample, 0.0f);
  EXPECT_EQ(document->process_calls, 1);
}

TEST_F(VekAudioTest, AOneFrameSuspendedBlockKeepsTheLastSample) {
  Render(16);
  VekProcessingGuard guard(&vek, false);
  Render(1);
  EXPECT_EQ(left[0], 1.0f);
  Render(1);
  EXPECT_EQ(left[0], 0.0f);
}

TEST_F(VekAudioTest, NestedSuspensionsNeedAsManyResumes) {
  Render(256);
  vek.SuspendProcessing();
  vek.SuspendProcessing();
  vek.ResumeProcessing(true);  // the ramp is set now, the output stays silent
  Render(256);
  EXPECT_EQ(left[255], 0.0f);
  Render(256);
  for (float sample : left) ASSERT_EQ(sample, 0.0f);
  vek.ResumeProcessing(false);
  Render(256);
  EXPECT_EQ(left[0], 0.0f);
  EXPECT_NEAR(left[255], 255 / 3000.0f, 1e-4f);
  EXPECT_EQ(document->process_calls, 2);
}

// Sound that starts after a change (the first note after opening, after a program or a state
// came in) plays at its full level: only what was sounding fades back in.
TEST_F(VekAudioTest, SoundThatStartsAfterAChangeIsNotFadedIn) {
  document->level = 0.0f;
  Render(256);
  vek.SuspendProcessing();
  vek.ResumeProcessing(true);
  document->level = 1.0f;
  Render(256);
  for (float sample : left) ASSERT_EQ(sample, 1.0f);
  // Below -100 dBFS counts as silence.
  document->level = 5e-6f;
  Render(256);
  vek.SuspendProcessing();
  vek.ResumeProcessing(true);
  document->level = 1.0f;
  Render(256);
  EXPECT_EQ(left[0], 1.0f);
}

TEST_F(VekAudioTest, ResumingWhatIsNotSuspendedChangesNothing) {
  vek.ResumeProcessing(true);
  vek.ResumeProcessing(false);
  Render(128);
  for (float sample : left) ASSERT_EQ(sample, 1.0f);
  // Processing is not suspended by a stray resume either.
  vek.SuspendProcessing();
  vek.ResumeProcessing(false);
  Render(128);
  EXPECT_EQ(left[0], 1.0f);
}

TEST_F(VekAudioTest, AllNotesOffWaitsForTheFirstBlockThatRenders) {
  std::vector<int> marks;
  document->renderer = [this, &marks](int frames, float** outputs) {
    marks.push_back(midi_context_get_channel(vek.GetMidiContext(), 0)->all_notes_off);
    std::fill(outputs[0], outputs[0] + frames, 0.0f);
    std::fill(outputs[1], outputs[1] + frames, 0.0f);
    return true;
  };
  {
    VekProcessingGuard guard(&vek, false);
    vek.RequestAllNotesOff();
    Render(64);
    Render(64);
  }
  Render(64);
  Render(64);
  EXPECT_EQ(marks, (std::vector<int>{1, 0}));
}

TEST_F(VekAudioTest, WithoutADocumentOrWhenItFailsTheBlockIsSilenceAndItsEventsGo) {
  Render(64);  // last samples 1.0
  document->renderer = [](int frames, float** outputs) {
    std::fill(outputs[0], outputs[0] + frames, 123.0f);  // garbage, then failure
    return false;
  };
  vek.PostMidi(0, 0x90, 60, 100);
  EXPECT_EQ(Render(64), 0);
  EXPECT_EQ(left[0], 1.0f);
  EXPECT_EQ(left[63], 0.0f);
  EXPECT_EQ(midi_context_get_channel(vek.GetMidiContext(), 0)->note_count, 0);

  HeadlessVek bare(true, 48000);
  ASSERT_TRUE(bare.StartPortsOnly());
  bare.PostMidi(0, 0x90, 62, 100);
  std::vector<float> l(32, 5.0f), r(32, 5.0f);
  EXPECT_EQ(bare.Render(32, l.data(), r.data()), 0);
  for (int k = 0; k < 32; ++k) ASSERT_EQ(l[k] + r[k], 0.0f);
  EXPECT_EQ(midi_context_get_channel(bare.GetMidiContext(), 0)->note_count, 0);
  bare.Shutdown();
}

class MidiActivityCounter : public KivObserver {
 public:
  void OnMessage(const KivMsg& message) override {
    if (dynamic_cast<const VekMidiReceivedMsg*>(&message)) ++count;
  }
  int count = 0;
};

TEST_F(VekAudioTest, MidiLeavesTheAudioThreadAsAFlagAndQueuedNotifications) {
  MidiActivityCounter counter;
  vek.GetMidiActivitySubject().Attach(&counter);
  vek.PostMidi(0, 0xC3, 7, 0);  // a program change only: no MIDI reaches the synth
  Render(64);
  EXPECT_FALSE(vek.PollMidiActivity());
  MidiPortNotify notify;
  ASSERT_TRUE(vek.notifications.Pop(&notify));
  EXPECT_EQ(notify.type, kMidiNotifyProgramChange);
  EXPECT_EQ(notify.value1, 3);
  EXPECT_EQ(notify.value2, 7);
  // The host form applied it: the MIDI after it goes on.
  CMidiInputPortManager& midi = vek.GetMidiInputPortManager();
  midi.ProgramChangesApplied(notify.sequence);

  vek.PostMidi(10, 0x90, 60, 100);
  vek.PostMidi(0, 0xF8, 0, 0);
  vek.PostMidi(0, 0xFA, 0, 0);
  Render(64);
  EXPECT_EQ(counter.count, 0);  // nothing is sent from the audio thread
  EXPECT_TRUE(vek.PollMidiActivity());
  EXPECT_EQ(counter.count, 1);
  EXPECT_FALSE(vek.PollMidiActivity());
  ASSERT_TRUE(vek.notifications.Pop(&notify));
  EXPECT_EQ(notify.type, kMidiNotifyClock);
  ASSERT_TRUE(vek.notifications.Pop(&notify));
  EXPECT_EQ(notify.type, kMidiNotifyStart);
  vek.GetMidiActivitySubject().Detach(&counter);
}

// What the synth's MIDI context held for MIDI channel 1 in one block.
struct BlockMidi {
  std::vector<std::pair<int, int>> notes;  // note, velocity (0: off), in the block's order
  int controller_changes = 0;
  int modulation = -1;
  int pressure = -1;
  int pitch_bend = -1;
};

// A dialog suspends processing for as long as it is open while the player plays on: no note off
// is lost however much MIDI came, and what came reaches the synth as the state it left, in one
// block of a few records, instead of a flood.
TEST_F(VekAudioTest, MidiWhileProcessingIsSuspendedLeavesItsStateAndLosesNoRelease) {
  std::vector<BlockMidi> blocks;
  document->renderer = [&](int frames, float** outputs) {
    const MidiChannelState* channel = midi_context_get_channel(vek.GetMidiContext(), 0);
    BlockMidi block;
    for (int i = 0; channel && i < channel->note_count; ++i) {
      block.notes.emplace_back(channel->notes[i].note, channel->notes[i].velocity);
    }
    if (channel) {
      block.controller_changes = channel->changed_count;
      block.modulation = channel->modulation;
      block.pressure = channel->channel_pressure;
      block.pitch_bend = channel->pitch_bend;
    }
    blocks.push_back(block);
    std::fill(outputs[0], outputs[0] + frames, 0.0f);
    std::fill(outputs[1], outputs[1] + frames, 0.0f);
    return true;
  };
  vek.OnMessage(KivMidiChannelChangedMsg(1));
  vek.PostMidi(0, 0x90, 60, 100);  // held into the dialog
  Render(64);
  ASSERT_EQ(blocks.back().notes, (std::vector<std::pair<int, int>>{{60, 100}}));
  MidiPortNotify notify;
  while (vek.notifications.Pop(&notify)) {
  }
  {
    VekProcessingGuard dialog(&vek, false);
    // The audio callback goes on (in silence) while the player sweeps the wheel and leans on the
    // keys, and a sequencer's clock runs.
    for (int i = 0; i < 1100; ++i) {
      vek.PostMidi(0, 0xB0, 1, static_cast<uint8_t>(i % 128));
      vek.PostMidi(0, 0xD0, static_cast<uint8_t>(i % 128), 0);
      if (i % 4 == 0) vek.PostMidi(0, 0xF8, 0, 0);
      if (i % 100 == 99) Render(64);
    }
    vek.PostMidi(0, 0xE0, 0, 80);
    vek.PostMidi(0, 0x80, 60, 0);  // the note held into the dialog ends
    vek.PostMidi(0, 0x90, 65, 90);  // one played and let go while the dialog is open
    vek.PostMidi(0, 0x90, 65, 0);
    vek.PostMidi(0, 0x90, 64, 80);  // held when the dialog closes
    for (int program = 0; program < 50; ++program) {
      vek.PostMidi(0, 0xC0, static_cast<uint8_t>(program), 0);
    }
    Render(64);
  }
  blocks.clear();
  Render(64);
  // One program change, the last; the clocks counted, their timing lost.
  std::vector<MidiPortNotify> notified;
  while (vek.notifications.Pop(&notify)) notified.push_back(notify);
  std::sort(notified.begin(), notified.end(),
            [](const MidiPortNotify& a, const MidiPortNotify& b) { return a.type < b.type; });
  ASSERT_EQ(notified.size(), 2u);
  EXPECT_EQ(notified[0].type, kMidiNotifyProgramChange);
  EXPECT_EQ(notified[0].value2, 49);
  EXPECT_EQ(notified[1].type, kMidiNotifyClock);
  EXPECT_EQ(notified[1].value1, 275);
  EXPECT_EQ(notified[1].value2, kMidiClocksHeld);
  // The controllers come before the program change; the keys wait until it is in place.
  vek.GetMidiInputPortManager().ProgramChangesApplied(notified[0].sequence);
  Render(64);
  Render(64);
  ASSERT_EQ(blocks.size(), 3u);
  const BlockMidi& resumed = blocks[0];
  EXPECT_TRUE(resumed.notes.empty());
  EXPECT_EQ(resumed.modulation, 1099 % 128);
  EXPECT_EQ(resumed.pressure, 1099 % 128);
  EXPECT_EQ(resumed.pitch_bend, 80 * 128);
  EXPECT_LE(resumed.controller_changes, 3) << "the wheel's last place, the pressure, the bend";
  EXPECT_EQ(blocks[1].notes, (std::vector<std::pair<int, int>>{{60, 0}, {65, 0}, {64, 80}}));
  EXPECT_EQ(blocks[1].controller_changes, 0);
  EXPECT_TRUE(blocks[2].notes.empty());
  EXPECT_EQ(blocks[2].controller_changes, 0);
}

TEST_F(VekAudioTest, PlayerRequestsReachTheCurrentDocumentAndTheMidiChannel) {
  vek.OnMessage(KivEditCompareRequestMsg());
  vek.OnMessage(KivPolyphonyChangedMsg(12));
  EXPECT_EQ(document->compare_toggles, 1);
  EXPECT_EQ(document->polyphony, 12);
  vek.OnMessage(KivMidiChannelChangedMsg(5));
  EXPECT_EQ(vek.GetMidiChannel(), 5);
  EXPECT_FALSE(vek.GetOmni());
  EXPECT_EQ(vek.GetMidiInputPortManager().GetMidiChannel(), 5);
  EXPECT_FALSE(vek.GetMidiInputPortManager().GetOmni());
  vek.OnMessage(KivMidiChannelChangedMsg(0));
  EXPECT_EQ(vek.GetMidiChannel(), 1);
  EXPECT_TRUE(vek.GetOmni());
  EXPECT_TRUE(vek.GetMidiInputPortManager().GetOmni());
  Render(16);
  EXPECT_EQ(left[0], 1.0f);  // processing resumed after the change
}

TEST_F(VekAudioTest, SampleRateRequestsAreAppliedOnTheGuiThread) {
  TestDocument* other = vek.AddTestDocument();
  vek.SelectDocument(document);
  HeadlessAudioOutputPort* port = vek.OutputPort();
  std::thread driver([port] { port->RequestSampleRate(48000); });
  driver.join();
  vek.DeliverAudioPortNotifications();
  EXPECT_EQ(document->sample_rate_changes, 0);  // the current rate: nothing is rebuilt
  EXPECT_EQ(port->GetPendingRequestCount(), 0);  // but the port has its answer

  driver = std::thread([port] { port->RequestSampleRate(96000); });
  driver.join();
  EXPECT_EQ(document->sample_rate_changes, 0);
  vek.DeliverAudioPortNotifications();
  EXPECT_EQ(document->sample_rate, 96000);
  EXPECT_TRUE(document->rebuilt);
  EXPECT_EQ(other->sample_rate, 96000);
  EXPECT_FALSE(other->rebuilt);
  EXPECT_EQ(vek.GetOutputSampleRate(), 96000);
  EXPECT_EQ(port->GetPendingRequestCount(), 0);

  struct Case {
    int32_t type;
    intptr_t value;
    int answer;
  };
  for (const Case& c : std::vector<Case>{{kAudioNotifyBufferSize, 256, 0},
                                         {kAudioNotifyFormat, kAudioFormatFloat32, 0},
                                         {kAudioNotifyRestart, 0, 0},
                                         {kAudioNotifySampleRate, -1, -1},
                                         {kAudioNotifyBufferSize, -1, -1},
                                         {5, 0, -1},
                                         {0, 0, -1}}) {
    AudioPortNotify notify = audio_port_notify(c.type, c.value);
    EXPECT_EQ(Vek::OnAudioPortNotify(&notify, &vek), c.answer) << c.type << " " << c.value;
  }
  AudioPortNotify notify = audio_port_notify(kAudioNotifyRestart, 0);
  EXPECT_EQ(Vek::OnAudioPortNotify(&notify, nullptr), -1);
  EXPECT_EQ(vek.GetAudioPortManager().GetOutputProperties()->GetBufferSize(), 256);
  // Requests the application cannot take are answered all the same: the port, which renders only
  // while none is pending, does not wait for ever.
  port->RequestSampleRate(-1);
  port->RequestSampleRate(0);
  port->RequestBufferSize(-1);
  vek.DeliverAudioPortNotifications();
  EXPECT_EQ(port->GetPendingRequestCount(), 0);
  EXPECT_EQ(vek.GetOutputSampleRate(), 96000);
}

TEST_F(VekAudioTest, AnEmptyBlockTouchesNothing) {
  float l = 3.0f, r = 3.0f;
  float* outputs[2] = {&l, &r};
  EXPECT_TRUE(vek.ProcessAudio(0, 0, outputs));
  EXPECT_EQ(l, 3.0f);
  EXPECT_EQ(document->process_calls, 0);
  EXPECT_EQ(Vek::RenderCallback(0, 1, outputs, nullptr), -1);
}

class VekOverloadTest : public VekAudioTest,
                        public ::testing::WithParamInterface<bool> {
 protected:
  VekOverloadTest() : VekAudioTest(GetParam()) {}
};

TEST_P(VekOverloadTest, AnOverloadedBlockSkipsBlocksInTheStandaloneFormOnly) {
  const bool plug_in = GetParam();
  struct Case {
    double load;
    int skipped_standalone;
  };
  for (const Case& c : std::vector<Case>{{96.0, 1}, {145.0, 1}, {200.0, 3}, {50.0, 0}}) {
    SCOPED_TRACE(c.load);
    const int skipped = plug_in ? 0 : c.skipped_standalone;
    std::vector<double> loads{c.load};
    loads.resize(1 + skipped + 1, 10.0);
    vek.ScriptLoad(loads);
    const int calls = document->process_calls;
    Render(256);
    if (plug_in || c.load <= 95.0) {
      EXPECT_FLOAT_EQ(vek.GetCpuUsage(), std::min(c.load, 100.0));
    }
    for (int block = 0; block < skipped; ++block) {
      Render(256);
      EXPECT_EQ(vek.GetCpuUsage(), 100.0f);
      EXPECT_EQ(left[255], 0.0f);
    }
    EXPECT_EQ(document->process_calls, calls + 1);
    Render(256);
    EXPECT_EQ(document->process_calls, calls + 2);
    EXPECT_FLOAT_EQ(vek.GetCpuUsage(), 10.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, VekOverloadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "PlugIn" : "Standalone";
                         });

TEST_F(VekAudioTest, TheSyncPortMovesOnByEachBlock) {
  vek.Shutdown();
  HeadlessVek synced(true, 48000);
  synced.scripted_sync = true;
  ASSERT_TRUE(synced.StartPortsOnly());
  auto* sync = static_cast<ScriptedSyncInputPort*>(synced.GetSyncInputPort());
  sync->SetTransport(true, 120.0f, 4.0);
  std::vector<float> l(480), r(480);
  synced.Render(480, l.data(), r.data());  // no document: the transport still moves
  synced.Render(480, l.data(), r.data());
  EXPECT_EQ(sync->advances, 2);
  EXPECT_EQ(sync->GetCurrentPosition().position, 4.0 + 0.02f);
  EXPECT_NEAR(sync->GetNextPosition().position, 4.04, 1e-6);
  synced.Shutdown();
}

}  // namespace
