/*
 * Exercises tempo handling in two layers: the tap calculator fed with plain gaps in seconds, and
 * the transport module running inside a test synth. The transport tests share a fixture whose
 * Start must come first. After it, Message changes a parameter of the clock, Block renders
 * samples, and Out reads what the block left in an output. Tempo changes made by a message can be
 * read at once, while a host's tempo and the start pulse need a block to show. The last test
 * drives the base sync port without a synth.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "modules/analog/keyboard/tap_tempo.h"
#include "tests/modules/analog/keyboard/instrument_test_synth.h"

namespace {

// Press takes a gap in seconds, and 60 divided by that gap is the tempo: 0.5 gives 120.
TEST(TapTempo, TakesTheMeanOfTheLastThreeIntervals) {
  TapTempo tap;
  tap.Press(100);  // the first tap of a series: no tempo yet
  EXPECT_EQ(tap.GetTempo(), 0.0f);
  tap.Press(0.5);
  EXPECT_FLOAT_EQ(tap.GetTempo(), 120);
  tap.Press(0.6);   // 100
  tap.Press(0.4);   // 150
  tap.Press(0.75);  // 80; the 120 drops out
  // Five presses came in, but the count stops at four, the number of taps that bound three
  // intervals.
  EXPECT_EQ(tap.GetCount(), 4);
  // The tempos are averaged, not the gaps: the result is 110, whereas the mean gap of 0.5833 s
  // would give about 102.9.
  EXPECT_FLOAT_EQ(tap.GetTempo(), (100.0f + 150 + 80) / 3);
}

TEST(TapTempo, APauseOrALongPressStartsANewSeries) {
  TapTempo tap;
  tap.Press(0);
  tap.Press(0.5);
  tap.Press(2.5);  // a pause
  EXPECT_EQ(tap.GetCount(), 1);
  tap.Press(1.0);
  // Only the gap after the pause counts. Had the earlier 120 stayed in, the mean would be 90.
  EXPECT_FLOAT_EQ(tap.GetTempo(), 60);
  tap.Release(1.5);  // held too long
  // The gap of 0.5 would be fine by itself; it is the long hold before it that ends the series.
  tap.Press(0.5);
  EXPECT_EQ(tap.GetCount(), 1);
  // Taps at the same instant give the highest tempo, never an infinite one.
  tap.Press(0);
  EXPECT_FLOAT_EQ(tap.GetTempo(), TapTempo::kMaxTempo);
}

class Transport : public ::testing::Test {
 protected:
  // ASSERT_TRUE works only in a void function, and a failure leaves this helper, not the test that
  // called it.
  void Start(CSyncInputPort* sync = nullptr) { ASSERT_TRUE(synth_.Start(nullptr, sync)); }
  void Message(int id, int value) { synth_.SetParameterInt(InstrumentTestSynth::kClockId, id, value); }
  // Goes through the synth's parameters, while Tempo asks the module directly, so tests can
  // compare the two views.
  int Reported(int id) { return static_cast<int>(synth_.GetParameter(InstrumentTestSynth::kClockId, id)); }
  float Tempo() { return transport_get_tempo(synth_.clock); }
  const float* Out(int number) { return synth_.Output(synth_.clock, number); }

  InstrumentTestSynth synth_;
};

// A beat at 120 BPM lasts 24000 samples, so each of 240 ticks takes 100: one rise and one fall.
TEST_F(Transport, TicksTwoHundredFortyTimesPerBeat) {
  Start();
  synth_.Block(nullptr, 1024);
  // 120 BPM at 48 kHz: a toggle every 50 samples.
  std::vector<int> toggles;
  for (int s = 1; s < 1024; ++s) {
    if (Out(transport_clock_output)[s] != Out(transport_clock_output)[s - 1]) toggles.push_back(s);
  }
  // Must be fatal, because the next line reads the first element.
  ASSERT_GE(toggles.size(), 10u);
  EXPECT_EQ(toggles[0], 50);
  for (size_t i = 1; i < toggles.size(); ++i) EXPECT_EQ(toggles[i] - toggles[i - 1], 50);
  // The clock ticks even though the transport has not been set running.
  EXPECT_EQ(Out(transport_running_output)[0], 0.0f);
}

TEST_F(Transport, CoarseAndFineTempoKeepTheOtherPart) {
  Start();
  Message(transport_fine_tempo, 5);
  EXPECT_FLOAT_EQ(Tempo(), 120.5f);
  // Coarse position 99 means 100 BPM, one more than the position, and the fine position counts
  // tenths, so the half BPM stays.
  Message(transport_coarse_tempo, 99);
  EXPECT_FLOAT_EQ(Tempo(), 100.5f);
  EXPECT_EQ(Reported(transport_coarse_tempo), 99);
  EXPECT_EQ(Reported(transport_fine_tempo), 5);
  // A float position below the range still leaves a positive tempo.
  synth_.SetParameterFloat(InstrumentTestSynth::kClockId, transport_coarse_tempo, -500);
  EXPECT_EQ(Tempo(), kTransportMinTempo);
}

TEST_F(Transport, RunsStartsAndTaps) {
  Start();
  Message(transport_run, 1);
  synth_.Block(nullptr, 64);
  EXPECT_EQ(Out(transport_running_output)[63], 1.0f);
  // Setting run alone gives no start pulse.
  EXPECT_EQ(Out(transport_start_output)[0], 0.0f);
  Message(transport_restart, 1);
  synth_.Block(nullptr, 64);
  // The restart pulse lasts one sample, the first of the next block, and the running output is low
  // on that sample.
  EXPECT_EQ(Out(transport_start_output)[0], 1.0f);
  EXPECT_EQ(Out(transport_start_output)[1], 0.0f);
  EXPECT_EQ(Out(transport_running_output)[0], 0.0f);
  synth_.Block(nullptr, 64);
  EXPECT_EQ(Out(transport_start_output)[0], 0.0f);

  // Two taps in one block land within microseconds: the tempo is the highest, and finite.
  Message(transport_tap, 1);
  // The zero between the two ones releases the button, so the second one is a new tap.
  Message(transport_tap, 0);
  Message(transport_tap, 1);
  EXPECT_EQ(Tempo(), TapTempo::kMaxTempo);
  synth_.Block(nullptr, 64);
  for (int s = 0; s < 64; ++s) EXPECT_TRUE(std::isfinite(Out(transport_clock_output)[s]));
}

TEST_F(Transport, WritesAndReadsItsStateLines) {
  Start();
  Message(transport_fine_tempo, 5);
  std::ostringstream out;
  synth_.WriteModuleState(InstrumentTestSynth::kClockId, out);
  EXPECT_EQ(out.str(), "transport Clock version 1\n{\n   tempo       120.5\n   sync_on_off 0\n}\n");

  // The texts go into the same module one after another, and an unknown key such as colour must
  // not upset the reading.
  for (const char* text : {"transport Clock version 1 { tempo 90 colour red }",
                           "transport Clock version 1 { tempo -3 }",
                           "transport Clock version 1 { tempo nan }"}) {
    std::istringstream in(text);
    synth_.ReadModuleState(InstrumentTestSynth::kClockId, in, false);
  }
  EXPECT_EQ(Tempo(), kTransportMinTempo);
  std::istringstream in("transport Clock version 1 { tempo 1e9 }");
  synth_.ReadModuleState(InstrumentTestSynth::kClockId, in, false);
  EXPECT_EQ(Tempo(), kTransportMaxTempo);
}

TEST_F(Transport, FollowsTheHostOnlyThroughAnAvailablePort) {
  // Without an available port, sync stays requested.
  CSyncInputPort unavailable;
  Start(&unavailable);
  Message(transport_sync, 1);
  EXPECT_EQ(Reported(transport_sync), 1);
  synth_.Block(nullptr, 64);
  EXPECT_FLOAT_EQ(Tempo(), 120);
  // Sync off clears both, and the state says so.
  Message(transport_sync, 0);
  EXPECT_EQ(Reported(transport_sync), 0);
}

TEST_F(Transport, TakesTheHostsTempoAndStart) {
  TestSyncPort host;
  // The first argument says whether the host is running, the second is its tempo.
  host.Set(false, 96);
  Start(&host);
  Message(transport_sync, 1);
  synth_.Block(nullptr, 64);
  EXPECT_FLOAT_EQ(Tempo(), 96);
  EXPECT_EQ(Out(transport_start_output)[0], 0.0f);
  host.Set(true, 96);
  synth_.Block(nullptr, 64);
  // The host's change from stopped to running gives the pulse, and here running is already high on
  // the same sample, unlike after a restart.
  EXPECT_EQ(Out(transport_start_output)[0], 1.0f);
  EXPECT_EQ(Out(transport_running_output)[0], 1.0f);
  // Taps are ignored while the host leads; a tempo the host gets wrong stays positive.
  Message(transport_tap, 1);
  Message(transport_tap, 0);
  Message(transport_tap, 1);
  EXPECT_FLOAT_EQ(Tempo(), 96);
  host.Set(true, 0);
  synth_.Block(nullptr, 64);
  EXPECT_EQ(Tempo(), kTransportMinTempo);
  host.Set(true, NAN);
  synth_.Block(nullptr, 64);
  EXPECT_EQ(Tempo(), kTransportMinTempo);
}

TEST_F(Transport, SyncFromStateEngagesWhenAPortIsAvailable) {
  TestSyncPort host;
  host.Set(true, 140);
  Start(&host);
  std::istringstream in("transport Clock version 1 { sync_on_off 1 }");
  synth_.ReadModuleState(InstrumentTestSynth::kClockId, in, false);
  synth_.Block(nullptr, 64);
  EXPECT_FLOAT_EQ(Tempo(), 140);
  // Joining a host that is already running counts as a start, although no change from stopped to
  // running was seen.
  EXPECT_EQ(Out(transport_start_output)[0], 1.0f);
}

TEST(SyncInputPort, TheBaseIsNotAvailableAndCountsBeats) {
  CSyncInputPort port;
  EXPECT_FALSE(port.IsAvailable());
  EXPECT_FALSE(port.IsSyncSource());
  port.Advance(24000, 48000);  // half a second at 120 BPM: one beat
  EXPECT_DOUBLE_EQ(port.GetCurrentPosition().position, 0.0);
  EXPECT_DOUBLE_EQ(port.GetNextPosition().position, 1.0);
  // Each call makes the old next position the current one, so the second block begins at beat 1.
  port.Advance(24000, 48000);
  EXPECT_DOUBLE_EQ(port.GetCurrentPosition().position, 1.0);
  // Beats are counted even though the port does not report itself as running.
  EXPECT_EQ(port.GetCurrentPosition().running, 0);
}

}  // namespace
