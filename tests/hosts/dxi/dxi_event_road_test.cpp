#include "hosts/dxi/events/dxi_event_road.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "tests/hosts/dxi/dxi_road_harness.h"

namespace {

constexpr int32_t kBlock = 512;
constexpr int32_t kTrack = 7;

// A message as {offset, status, data 1, data 2}, comparable in one go.
using Message = std::tuple<int32_t, int, int, int>;

std::vector<Message> messages(const std::vector<t_midi_event>& events) {
  std::vector<Message> out;
  for (const t_midi_event& e : events) out.emplace_back(e.offset, e.status, e.data1, e.data2);
  return out;
}

// A road on a converter of one sample per tick, so tick times are sample times; the transport
// plays from tick 0.
class EventRoadTest : public ::testing::Test {
 protected:
  EventRoadTest() {
    clock.converter = true;
    clock.samples_per_tick = 1;
    road.Start(0);
  }

  void Sequence(const DxiHostEvent& event, int32_t track = kTrack) {
    ASSERT_EQ(road.QueueEvent(track, event), kDxiOk);
  }
  void Live(uint8_t status, uint8_t data1, uint8_t data2, int32_t track = kTrack) {
    ASSERT_EQ(road.QueueInput(track, DxiInputItem{0, status, data1, data2}), kDxiOk);
  }
  void Notify(DxiNotifyType type, uint8_t value, uint8_t mask = 0, int32_t track = kTrack) {
    road.OnNotify(DxiNotifyMessage{type, track, value, mask});
  }
  // Runs one block and answers what it sent.
  std::vector<Message> Block(int32_t frames = kBlock) {
    sink.events.clear();
    EXPECT_EQ(RunBlock(road, frames, sink), kDxiOk);
    return messages(sink.events);
  }

  ScriptedHostClock clock;
  TestInstrument instrument;
  DxiEventRoad road{clock, instrument};
  RecordingSink sink;
};

TEST_F(EventRoadTest, ANoteShorterThanABlockEndsOnItsLastSample) {
  Sequence(dxi_note_event(100, 2, 60, 90, 200));
  EXPECT_EQ(Block(), (std::vector<Message>{{100, 0x92, 60, 90}, {299, 0x92, 60, 0}}));
  EXPECT_TRUE(road.ActiveEvents().empty());
  EXPECT_TRUE(road.PendingEvents().empty());
}

TEST_F(EventRoadTest, ANoteFromABlocksLastSampleEndsTwoBlocksLaterOnItsLastSample) {
  Sequence(dxi_note_event(kBlock - 1, 0, 64, 100, 2 * kBlock));
  EXPECT_EQ(Block(), (std::vector<Message>{{kBlock - 1, 0x90, 64, 100}}));
  EXPECT_TRUE(Block().empty());
  // The last sample: 511 + 1024 - 1 = 1534, which is sample 510 of the third block.
  EXPECT_EQ(Block(), (std::vector<Message>{{kBlock - 2, 0x90, 64, 0}}));
  EXPECT_TRUE(road.ActiveEvents().empty());
}

TEST_F(EventRoadTest, AHeldNoteEndsOnTheLastSampleOfTheBlockOfItsRelease) {
  Sequence(dxi_note_event(100, 0, 60, 80, kDxiHeldNote));
  Sequence(dxi_note_event(2 * kBlock + 40, 0, 60, 0, 0));
  EXPECT_EQ(Block(), (std::vector<Message>{{100, 0x90, 60, 80}}));
  EXPECT_TRUE(Block().empty());
  EXPECT_EQ(Block(), (std::vector<Message>{{kBlock - 1, 0x90, 60, 0}}));
  EXPECT_TRUE(road.ActiveEvents().empty());
}

TEST_F(EventRoadTest, EachReleaseEndsTheFirstHeldNoteOfItsKeyOnly) {
  Sequence(dxi_note_event(0, 0, 60, 80, kDxiHeldNote));
  Sequence(dxi_note_event(10, 1, 60, 70, kDxiHeldNote));  // another channel, same key
  Block();
  Sequence(dxi_note_event(kBlock + 5, 5, 60, 0, 0));
  EXPECT_EQ(Block(), (std::vector<Message>{{kBlock - 1, 0x90, 60, 0}}));
  ASSERT_EQ(road.ActiveEvents().size(), 1u);
  EXPECT_EQ(road.ActiveEvents()[0].event.channel, 1);

  // Two notes of a key and two releases in one block: both end (one release each), not only
  // the first, which would leave the second sounding until the transport stops.
  Sequence(dxi_note_event(2 * kBlock, 0, 60, 80, kDxiHeldNote));
  Block();
  Sequence(dxi_note_event(3 * kBlock + 1, 0, 60, 0, 0));
  Sequence(dxi_note_event(3 * kBlock + 2, 0, 60, 0, 0));
  EXPECT_EQ(Block(), (std::vector<Message>{{kBlock - 1, 0x91, 60, 0}, {kBlock - 1, 0x90, 60, 0}}));
  EXPECT_TRUE(road.ActiveEvents().empty());
}

TEST_F(EventRoadTest, AReleaseEndsTheNoteItsKeyDownStartedWhateverTheTrackChangedMeanwhile) {
  // The track moves its keys up 2: the key-down of 60 sounds 62. Between key-down and release
  // the user changes the track; the release (of 60, as the host sends it) must still end 62.
  const struct {
    const char* what;
    DxiNotifyMessage change;
  } changes[] = {
      {"key offset changed", {kDxiNotifyKeyOffset, 0, 7, 0}},
      {"key trim changed", {kDxiNotifyKeyTrim, 0, static_cast<uint8_t>(-5), 0}},
      {"track muted", {kDxiNotifyMute, 0, 0x01, 0xFF}},
      {"channel forced", {kDxiNotifyForcedChannel, 0, 3, 0}},
  };
  int32_t track = 100;
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    ++track;
    Notify(kDxiNotifyKeyOffset, 2, 0, track);
    for (bool live : {true, false}) {
      SCOPED_TRACE(live ? "live" : "sequenced");
      const int32_t now = static_cast<int32_t>(road.SynthPosition());
      if (live) {
        Live(0x90, 60, 100, track);
      } else {
        Sequence(dxi_note_event(now + 3, 0, 60, 100, kDxiHeldNote), track);
      }
      EXPECT_EQ(Block(), (std::vector<Message>{{live ? 0 : 3, 0x90, 62, 100}}));
      DxiNotifyMessage change = c.change;
      change.source_key = track;
      road.OnNotify(change);
      if (live) {
        Live(0x80, 60, 0, track);
      } else {
        Sequence(dxi_note_event(now + kBlock + 9, 0, 60, 0, 0), track);
      }
      EXPECT_EQ(Block(), (std::vector<Message>{{kBlock - 1, 0x90, 62, 0}}));
      // Its slot is free again.
      EXPECT_TRUE(road.ActiveEvents().empty());
      road.OnNotify(DxiNotifyMessage{kDxiNotifyMute, track, 0, 0xFF});
      road.OnNotify(DxiNotifyMessage{kDxiNotifyForcedChannel, track, kDxiNoForcedChannel, 0});
      Notify(kDxiNotifyKeyOffset, 2, 0, track);
      Notify(kDxiNotifyKeyTrim, 0, 0, track);
    }
  }
}

TEST_F(EventRoadTest, AReleaseEndsItsOwnTracksNoteFirstAndAnotherTracksWhenItsOwnHoldsNone) {
  Live(0x90, 60, 100, 1);
  Live(0x91, 60, 90, 2);
  Block();
  // Track 2's release ends track 2's note, though track 1's came first.
  Live(0x80, 60, 0, 2);
  EXPECT_EQ(Block(), (std::vector<Message>{{kBlock - 1, 0x91, 60, 0}}));
  // A release from a track that holds none of its key ends the first such note elsewhere (live
  // input that moved to another track while the key was down).
  Live(0x80, 60, 0, 3);
  EXPECT_EQ(Block(), (std::vector<Message>{{kBlock - 1, 0x90, 60, 0}}));
  EXPECT_TRUE(road.ActiveEvents().empty());
  // A release never ends a note whose key goes down after it.
  Live(0x80, 61, 0, 1);
  Live(0x90, 61, 100, 1);
  EXPECT_EQ(Block(), (std::vector<Message>{{0, 0x90, 61, 100}}));
  EXPECT_EQ(road.ActiveEvents().size(), 1u);
}

TEST_F(EventRoadTest, ReleasesWithoutHeldNotesAndNotesOfDurationZeroNeverSound) {
  Sequence(dxi_note_event(20, 0, 61, 100, 0));
  Live(0x80, 62, 0);
  Live(0x90, 63, 0);  // a note-on of velocity 0 releases too
  EXPECT_TRUE(Block().empty());
  EXPECT_TRUE(road.ActiveEvents().empty());
  EXPECT_TRUE(road.PendingEvents().empty());
}

TEST_F(EventRoadTest, AMutedTrackDropsSequencedNotesAndLetsLiveNotesThroughOnlyWithBit8) {
  Notify(kDxiNotifyMute, 0x01, 0xFF);
  Sequence(dxi_note_event(10, 0, 60, 100, 50));
  Live(0x90, 61, 100);
  Sequence(dxi_controller_event(20, 0, 7, 99));
  EXPECT_EQ(Block(), (std::vector<Message>{{0, 0xB0, 7, 99}}));

  Notify(kDxiNotifyMute, 0x08, 0x08);  // bits 0x01 | 0x08
  Sequence(dxi_note_event(kBlock + 10, 0, 60, 100, 50));
  Live(0x90, 61, 100);
  EXPECT_EQ(Block(), (std::vector<Message>{{0, 0x90, 61, 100}}));

  Notify(kDxiNotifyMute, 0x00, 0xFF);
  Sequence(dxi_note_event(2 * kBlock + 10, 0, 60, 100, 50));
  EXPECT_EQ(Block(), (std::vector<Message>{{10, 0x90, 60, 100}, {59, 0x90, 60, 0}}));
}

TEST_F(EventRoadTest, KeyAndVelocityOffsetsAreClampedAndTheForcedChannelAppliesToEveryType) {
  Notify(kDxiNotifyKeyOffset, 10);
  Notify(kDxiNotifyKeyTrim, 10);
  Notify(kDxiNotifyVelocityOffset, static_cast<uint8_t>(-100));
  Notify(kDxiNotifyVelocityTrim, static_cast<uint8_t>(-10));
  Notify(kDxiNotifyForcedChannel, 0x13);
  Sequence(dxi_note_event(5, 0, 120, 90, 10));
  Sequence(dxi_controller_event(6, 9, 1, 64));
  EXPECT_EQ(Block(),
            (std::vector<Message>{{5, 0x93, 127, 0}, {14, 0x93, 127, 0}, {0, 0xB3, 1, 64}}));
  // The settings belong to their track only.
  Sequence(dxi_note_event(kBlock, 0, 120, 90, 10), kTrack + 1);
  EXPECT_EQ(Block(), (std::vector<Message>{{0, 0x90, 120, 90}, {9, 0x90, 120, 0}}));
}

TEST_F(EventRoadTest, ControllersProgramsAndPitchGoToTheStartOfTheirBlock) {
  Sequence(dxi_controller_event(300, 4, 74, 12));
  Sequence(dxi_program_event(301, 4, 33));
  Sequence(dxi_pitch_event(302, 4, -8192));
  Sequence(dxi_pitch_event(303, 4, 8191));
  Sequence(dxi_pitch_event(304, 4, 0));
  EXPECT_EQ(Block(), (std::vector<Message>{{0, 0xB4, 74, 12},
                                           {0, 0xC4, 33, 0},
                                           {0, 0xE4, 0x00, 0x00},
                                           {0, 0xE4, 0x7F, 0x7F},
                                           {0, 0xE4, 0x00, 0x40}}));
  // Played out, they leave the road with their block.
  EXPECT_TRUE(road.ActiveEvents().empty());
}

TEST_F(EventRoadTest, EventsTooLateForTheirBlockPlayAtTheStartOfTheNextOne) {
  Sequence(dxi_note_event(0, 0, 50, 100, kDxiHeldNote));
  Block();
  Block();
  // A note and a release the host queued after their time had passed: they are not kept
  // waiting (for ever, growing the queue), and the release does not leave its note stuck.
  Sequence(dxi_note_event(100, 0, 52, 90, 30));
  Sequence(dxi_note_event(200, 0, 50, 0, 0));
  EXPECT_EQ(Block(), (std::vector<Message>{
                         {kBlock - 1, 0x90, 50, 0}, {0, 0x90, 52, 90}, {29, 0x90, 52, 0}}));
  EXPECT_TRUE(road.PendingEvents().empty());
  EXPECT_TRUE(road.ActiveEvents().empty());
}

TEST_F(EventRoadTest, ANoteOfNoLengthEndsWhereItStartsNotBefore) {
  // One tick at 120 beats per minute is half a millisecond: no sample at 44.1 kHz.
  clock.converter = false;
  road.Start(0);
  Sequence(dxi_note_event(960, 0, 60, 100, 1));  // 500 ms = sample 22050
  std::vector<Message> sent;
  for (int i = 0; i < 44; ++i) {
    std::vector<Message> block = Block();
    sent.insert(sent.end(), block.begin(), block.end());
  }
  // Block 43 starts at 22016: the note is at 34.
  EXPECT_EQ(sent, (std::vector<Message>{{34, 0x90, 60, 100}, {34, 0x90, 60, 0}}));
}

TEST_F(EventRoadTest, LiveInputBecomesHostEventsForTheNextBlock) {
  road.AdvanceSynthPosition(1000);
  ASSERT_EQ(road.QueueInput(3, DxiInputItem{77, 0x95, 0x80 | 60, 100}), kDxiOk);
  ASSERT_EQ(road.QueueInput(3, DxiInputItem{77, 0xC2, 5, 6}), kDxiOk);
  ASSERT_EQ(road.QueueInput(3, DxiInputItem{77, 0xE1, 0x7F, 0x3F}), kDxiOk);
  for (uint8_t dropped : {0xA0, 0xD0, 0xF8, 0x40}) {
    ASSERT_EQ(road.QueueInput(3, DxiInputItem{77, dropped, 1, 2}), kDxiOk);
  }
  const std::vector<DxiQueuedEvent>& pending = road.PendingEvents();
  ASSERT_EQ(pending.size(), 3u);
  for (const DxiQueuedEvent& e : pending) {
    EXPECT_EQ(e.sample_time, 1000);
    EXPECT_EQ(e.origin, kDxiOriginLive);
    EXPECT_EQ(e.source_key, 3);
    EXPECT_EQ(e.event.time, 77);
    EXPECT_EQ(e.event.port, 0);
  }
  EXPECT_EQ(pending[0].event.channel, 5);
  EXPECT_EQ(dxi_event_key(pending[0].event), 60);
  EXPECT_EQ(dxi_event_velocity(pending[0].event), 100);
  EXPECT_EQ(dxi_event_byte(pending[0].event, 12), 64);
  EXPECT_EQ(dxi_event_duration(pending[0].event), kDxiHeldNote);
  EXPECT_EQ(uint32_t{pending[1].event.type}, kDxiEventProgram);
  EXPECT_EQ(dxi_event_program(pending[1].event), 5);
  EXPECT_EQ(dxi_event_byte(pending[1].event, 11), 6);
  EXPECT_EQ(dxi_event_byte(pending[1].event, 12), 0xFF);
  EXPECT_EQ(dxi_event_byte(pending[1].event, 13), 0xFF);
  EXPECT_EQ(dxi_event_pitch(pending[2].event), 0x3F * 128 + 0x7F - 8192);
}

TEST_F(EventRoadTest, StartAndLoopPlaceSequencedEventsOnTheSynthTimeLine) {
  road.Start(1000);
  EXPECT_EQ(road.StartOffset(), 1000);
  Sequence(dxi_note_event(1100, 0, 60, 100, 10));
  EXPECT_EQ(Block(500), (std::vector<Message>{{100, 0x90, 60, 100}, {109, 0x90, 60, 0}}));
  Block(500);
  // The host plays from 2000 back to 1000: the synth keeps counting on.
  road.Loop(1000, 2000);
  EXPECT_EQ(road.LoopOffset(), 1000);
  Sequence(dxi_note_event(1000, 0, 61, 100, 10));
  EXPECT_EQ(road.PendingEvents().at(0).sample_time, 1000);
  EXPECT_EQ(Block(500), (std::vector<Message>{{0, 0x90, 61, 100}, {9, 0x90, 61, 0}}));
}

TEST_F(EventRoadTest, StopDropsEverythingQueuedAndKeepsTheTempoInForce) {
  EXPECT_EQ(DxiEventRoad(clock, instrument).GetCurrentTempo(), 120);
  clock.tempos = {{0, 12000}, {1920, 9000}};
  road.Start(2000);
  ASSERT_EQ(road.TempoList().size(), 2u);
  EXPECT_EQ(road.TempoList()[1].sample_position, 1920);
  EXPECT_EQ(road.GetCurrentTempo(), 9000);
  Sequence(dxi_note_event(2000, 0, 60, 100, kDxiHeldNote));
  Sequence(dxi_note_event(9000, 0, 61, 100, 10));
  Block();
  ASSERT_FALSE(road.ActiveEvents().empty());
  road.Stop();
  EXPECT_FALSE(road.IsPlaying());
  EXPECT_TRUE(road.ActiveEvents().empty());
  EXPECT_TRUE(road.PendingEvents().empty());
  ASSERT_EQ(road.TempoList().size(), 1u);
  EXPECT_EQ(road.GetCurrentTempo(), 9000);
  // Track settings stay.
  Notify(kDxiNotifyKeyOffset, 1);
  road.Start(0);
  Sequence(dxi_note_event(0, 0, 60, 100, 5));
  EXPECT_EQ(Block().at(0), Message(0, 0x90, 61, 100));
}

TEST_F(EventRoadTest, TheTransportStateComesFromTheTempoMapAtTheSongPosition) {
  clock.tempos = {{0, 12000}, {5000, 14050}};
  road.Start(4000);
  Block(500);
  Block(500);
  double position = 0.0;
  float tempo = 0.0f;
  bool playing = false;
  ASSERT_TRUE(road.GetTransportState(&position, &tempo, &playing));
  EXPECT_EQ(position, 5000.0);
  EXPECT_EQ(tempo, 140.5f);
  EXPECT_TRUE(playing);
  road.Loop(4000, 5000);
  ASSERT_TRUE(road.GetTransportState(&position, &tempo, &playing));
  EXPECT_EQ(position, 4000.0);
  EXPECT_EQ(tempo, 120.0f);
  clock.tempo_map = false;
  EXPECT_FALSE(road.GetTransportState(&position, &tempo, &playing));
}

TEST_F(EventRoadTest, TicksAndSamplesGoThroughTheConverterElseTheTempoMapAtTheInputRate) {
  clock.samples_per_tick = 3;
  EXPECT_EQ(road.TicksToSamples(960), 2880);
  EXPECT_EQ(road.SamplesToTicks(2880), 960);
  EXPECT_GT(clock.converter_calls, 0);
  clock.converter = false;
  // 960 ticks at 120 beats per minute: 500 ms.
  EXPECT_EQ(road.TicksToSamples(960), 22050);
  EXPECT_EQ(road.SamplesToTicks(22050), 960);
  instrument.sample_rate = 48000;
  EXPECT_EQ(road.TicksToSamples(960), 24000);
  // Before the input connects there is no rate: no samples, and no division by zero.
  instrument.sample_rate = 0;
  EXPECT_EQ(road.TicksToSamples(960), 0);
  EXPECT_EQ(road.SamplesToTicks(22050), 0);
  clock.tempo_map = false;
  instrument.sample_rate = 44100;
  EXPECT_EQ(road.TicksToSamples(960), 0);
  EXPECT_EQ(road.SamplesToTicks(960), 0);
}

TEST_F(EventRoadTest, AFailedNoteStartEndsTheDispatchAndLeavesLaterEventsQueued) {
  Sequence(dxi_note_event(1, 0, 60, 100, 10));
  Sequence(dxi_controller_event(2, 0, 1, 2));
  instrument.begin_answer = kDxiOutOfMemory;
  EXPECT_EQ(dxi_dispatch_events(road, kBlock), kDxiOutOfMemory);
  EXPECT_EQ(road.PendingEvents().size(), 1u);
  EXPECT_TRUE(road.ActiveEvents().empty());
  // An answer other than success and failure drops the note.
  instrument.begin_answer = kDxiFalse;
  Sequence(dxi_note_event(3, 0, 60, 100, 10));
  EXPECT_EQ(dxi_dispatch_events(road, kBlock), kDxiOk);
  ASSERT_EQ(road.ActiveEvents().size(), 1u);
  EXPECT_EQ(uint32_t{road.ActiveEvents()[0].event.type}, kDxiEventController);
}

TEST_F(EventRoadTest, AStartedNoteIsNeededToConvert) {
  Sequence(dxi_note_event(1, 0, 60, 100, 10));
  ASSERT_EQ(dxi_dispatch_events(road, kBlock), kDxiOk);
  road.ActiveEvents()[0].started = false;
  EXPECT_EQ(dxi_convert_events(road.ActiveEvents(), 0, kBlock, sink), kDxiUnexpected);
}

TEST_F(EventRoadTest, BothQueuesAreBounded) {
  DxiEventRoad small(clock, instrument, 4);
  small.Start(0);
  for (uint8_t key = 0; key < 4; ++key) {
    ASSERT_EQ(small.QueueEvent(kTrack, dxi_note_event(0, 0, key, 100, kDxiHeldNote)), kDxiOk);
  }
  EXPECT_EQ(small.QueueEvent(kTrack, dxi_controller_event(0, 0, 1, 1)), kDxiOutOfMemory);
  ASSERT_EQ(RunBlock(small, kBlock, sink), kDxiOk);
  ASSERT_EQ(small.ActiveEvents().size(), 4u);
  // With no room left, a new note waits for its block; a release still ends a note.
  ASSERT_EQ(small.QueueEvent(kTrack, dxi_note_event(kBlock, 0, 9, 100, 10)), kDxiOk);
  ASSERT_EQ(small.QueueEvent(kTrack, dxi_note_event(kBlock, 0, 2, 0, 0)), kDxiOk);
  sink.events.clear();
  ASSERT_EQ(RunBlock(small, kBlock, sink), kDxiOk);
  EXPECT_EQ(messages(sink.events), (std::vector<Message>{{kBlock - 1, 0x90, 2, 0}}));
  EXPECT_EQ(small.PendingEvents().size(), 1u);
  sink.events.clear();
  ASSERT_EQ(RunBlock(small, kBlock, sink), kDxiOk);
  EXPECT_EQ(messages(sink.events), (std::vector<Message>{{0, 0x90, 9, 100}, {9, 0x90, 9, 0}}));
  EXPECT_TRUE(small.PendingEvents().empty());
}

}  // namespace
