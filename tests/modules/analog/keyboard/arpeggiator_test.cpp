/*
 * Feeds note events to the arpeggiator in blocks of varying length and judges it by the notes it
 * emits. ArpRun passes each block on and copies the output into one log on a running time line,
 * from which the tests read note order and spacing. Patterns run on the module's own clock, except
 * in the test that supplies a transport clock.
 */
#include <gtest/gtest.h>

#include <vector>

#include "modules/analog/keyboard/arpeggiator.h"

namespace {

constexpr float kRate = 48000;

// Drives an arpeggiator call by call, each call a host block of its own, and logs its output
// with times counted from the start.
class ArpRun {
 public:
  // The own clock unless a test chooses the transport.
  ArpRun() {
    arp.Init(nullptr, kRate);
    arp.sync.SetPosition(0);
  }

  void Block(const std::vector<t_midi_note>& events, int frames, const float* clock = nullptr,
             bool pedal = false) {
    int index = 0;
    arp.Process(events.data(), static_cast<int>(events.size()), &index, clock, 0, frames, pedal);
    for (int i = 0; i < arp.GetOutputCount(); ++i) {
      const t_midi_note& e = arp.GetOutput()[i];
      // Output offsets count from the block's start; adding the frames already run makes them
      // comparable across blocks, so time may advance only after this loop.
      log.push_back({time + e.offset, e.note, e.velocity});
    }
    time += frames;
  }
  void Hold(const std::vector<int>& notes) {
    std::vector<t_midi_note> events;
    for (int n : notes) events.push_back({0, n, 100});
    Block(events, 1);
  }
  void RunUntil(size_t note_ons) {
    // The limit of 1000 blocks ends the run when a pattern stays silent. A block can bring more
    // than one note-on, so the log may hold more than was asked for.
    for (int i = 0; i < 1000 && NoteOns().size() < note_ons; ++i) Block({}, 1024);
  }
  std::vector<int> NoteOns() const {
    std::vector<int> notes;
    for (const t_midi_note& e : log) {
      if (e.velocity > 0) notes.push_back(e.note);
    }
    return notes;
  }
  std::vector<int> NoteOnTimes() const {
    std::vector<int> times;
    for (const t_midi_note& e : log) {
      if (e.velocity > 0) times.push_back(e.offset);
    }
    return times;
  }
  void Set(IntParameter& parameter, int position) { parameter.SetPosition(position); }

  Arpeggiator arp;
  std::vector<t_midi_note> log;
  int time = 0;
};

std::vector<int> Pattern(int order, int range, int span, const std::vector<int>& held, size_t count) {
  ArpRun run;
  run.arp.note_order.SetPosition(order);
  run.arp.octave_range.SetPosition(range);
  run.arp.octave_span.SetPosition(span);
  run.arp.rate.SetValue(50);
  run.Hold(held);
  run.RunUntil(count);
  std::vector<int> notes = run.NoteOns();
  // Cuts off surplus note-ons from the last block; std::min keeps a short result from being padded
  // with zeros, so kNoNote compares as empty.
  notes.resize(std::min(notes.size(), count));
  return notes;
}

TEST(Arpeggiator, WalksTheHeldNotesInEachOrder) {
  using Notes = std::vector<int>;
  // Range 2 covers two octaves: span 1 goes up from the key (60, 72, 84), span 2 both ways (36 to
  // 84). Span 0, tried with range 1, goes down (48, 60).
  EXPECT_EQ(Pattern(Arpeggiator::kForward, 2, 1, {60}, 4), (Notes{60, 72, 84, 60}));
  EXPECT_EQ(Pattern(Arpeggiator::kForward, 2, 2, {60}, 6), (Notes{36, 48, 60, 72, 84, 36}));
  EXPECT_EQ(Pattern(Arpeggiator::kForward, 1, 0, {60}, 3), (Notes{48, 60, 48}));
  EXPECT_EQ(Pattern(Arpeggiator::kBackward, 0, 1, {60, 61}, 4), (Notes{61, 60, 61, 60}));
  // The inclusive order plays the turning notes twice (67, 67 and 60, 60), the exclusive one once;
  // with a single key the walk must still go on.
  EXPECT_EQ(Pattern(Arpeggiator::kRockInclusive, 0, 1, {60, 64, 67}, 8),
            (Notes{60, 64, 67, 67, 64, 60, 60, 64}));
  EXPECT_EQ(Pattern(Arpeggiator::kRockExclusive, 0, 1, {60, 64, 67}, 6),
            (Notes{60, 64, 67, 64, 60, 64}));
  EXPECT_EQ(Pattern(Arpeggiator::kRockExclusive, 0, 1, {60}, 3), (Notes{60, 60, 60}));
  EXPECT_EQ(Pattern(Arpeggiator::kNoNote, 0, 1, {60, 64}, 1), (Notes{}));
}

TEST(Arpeggiator, EndsEachStepBeforeTheNextAndSoundsChordsTogether) {
  ArpRun run;
  run.arp.note_order.SetPosition(Arpeggiator::kChord);
  run.arp.rate.SetValue(50);
  run.Hold({60, 64});
  run.RunUntil(4);
  ASSERT_GE(run.log.size(), 6u);
  // 60 and 64 start together, end together, start again.
  EXPECT_EQ(run.log[0].note, 60);
  EXPECT_EQ(run.log[1].note, 64);
  EXPECT_EQ(run.log[0].offset, run.log[1].offset);
  EXPECT_EQ(run.log[2].velocity, 0);
  EXPECT_EQ(run.log[3].velocity, 0);
  EXPECT_EQ(run.log[4].velocity, 100);
  // The release is logged before the new note-on though both fall on the same sample; the other
  // order would let the release end the repeated note.
  EXPECT_EQ(run.log[2].offset, run.log[4].offset);
}

TEST(Arpeggiator, OwnClockGivesRateStepsPerSecond) {
  ArpRun run;
  run.arp.rate.SetValue(10);
  run.Hold({60});
  run.RunUntil(3);
  const std::vector<int> times = run.NoteOnTimes();
  ASSERT_GE(times.size(), 3u);
  EXPECT_NEAR(times[2] - times[1], kRate / 10, 2);
}

TEST(Arpeggiator, TransportSyncStepsEverySixteenthAt120Bpm) {
  // The transport's square wave at 120 BPM and 48 kHz: 240 ticks per quarter note, a toggle
  // every 50 samples.
  std::vector<float> clock(6000 * 4);
  for (size_t s = 0; s < clock.size(); ++s) clock[s] = (s / 50) % 2 ? 1.0f : 0.0f;
  ArpRun run;
  run.arp.sync.SetPosition(20);  // a sixteenth note
  run.Hold({60});
  // A quarter note lasts 24000 samples, so a sixteenth is 6000. Starting at index 1 gives every
  // block, the first included, a valid clock sample just before its pointer.
  for (size_t at = 1; at + 1000 <= clock.size(); at += 1000) run.Block({}, 1000, &clock[at]);
  const std::vector<int> times = run.NoteOnTimes();
  ASSERT_GE(times.size(), 3u);
  EXPECT_EQ(times[1] - times[0], 6000);  // 0.125 s
  EXPECT_EQ(times[2] - times[1], 6000);
}

TEST(Arpeggiator, LengthAndStepSwitchesShapeThePattern) {
  ArpRun run;
  run.arp.rate.SetValue(50);
  // Position 1 means two steps and position 0 one, so note-ons here are 2 * 960 = 1920 samples
  // apart.
  run.arp.length.SetPosition(1);
  run.arp.steps[1].SetPosition(0);
  run.Hold({60, 62});
  run.RunUntil(3);
  // Two steps, the second a rest: the walk advances only on sounding steps.
  EXPECT_EQ(run.NoteOns(), (std::vector<int>{60, 62, 60}));
  const std::vector<int> times = run.NoteOnTimes();
  EXPECT_NEAR(times[1] - times[0], 2 * kRate / 50, 4);  // two steps of the own clock

  ArpRun silent;
  silent.arp.rate.SetValue(50);
  silent.arp.length.SetPosition(0);
  silent.arp.steps[0].SetPosition(0);
  silent.Hold({60});
  for (int i = 0; i < 20; ++i) silent.Block({}, 1024);
  EXPECT_TRUE(silent.log.empty());
}

TEST(Arpeggiator, AStepSwitchedOffWhileItSoundsStillReleasesItsNote) {
  ArpRun run;
  run.arp.rate.SetValue(50);
  run.Hold({60});
  // A step lasts 960 samples at this rate, so after 16 frames just the note-on is out and the note
  // still sounds when the steps go off.
  run.Block({}, 16);
  ASSERT_EQ(run.log.size(), 1u);
  for (IntParameter& step : run.arp.steps) step.SetPosition(0);
  for (int i = 0; i < 4; ++i) run.Block({}, 1024);
  ASSERT_EQ(run.log.size(), 2u);
  EXPECT_EQ(run.log[1].note, 60);
  EXPECT_EQ(run.log[1].velocity, 0);
}

TEST(Arpeggiator, LatchKeepsThePatternAndANewKeyReplacesItWithoutRestarting) {
  ArpRun run;
  run.arp.rate.SetValue(50);
  run.arp.latch.SetPosition(1);
  run.Hold({60, 64});
  run.RunUntil(2);
  run.Block({{0, 60, 0}, {0, 64, 0}}, 1);
  run.RunUntil(5);
  EXPECT_EQ(run.NoteOns(), (std::vector<int>{60, 64, 60, 64, 60}));

  const int steps_before = run.arp.GetStepIndex();
  const int time_before = run.time;
  // No key is down here, so 67 starts a new set that drops 60 and 64; the unchanged step index
  // shows that only the notes were swapped.
  run.Block({{0, 67, 90}}, 1);
  EXPECT_TRUE(run.arp.IsLatchRunning());
  EXPECT_EQ(run.arp.GetStepIndex(), steps_before);
  run.RunUntil(7);
  const std::vector<int> notes = run.NoteOns();
  EXPECT_EQ(notes[5], 67);
  EXPECT_EQ(notes[6], 67);
  // The next step came on the pattern's own beat, not a restart.
  const std::vector<int> times = run.NoteOnTimes();
  EXPECT_GT(times[5], time_before);
  EXPECT_NEAR(times[5] - times[4], times[4] - times[3], 4);

  run.arp.latch.SetPosition(0);
  run.arp.ClearLatchRunning();
  EXPECT_FALSE(run.arp.IsLatchRunning());
}

TEST(Arpeggiator, ResetForgetsTheNotesButKeepsThePosition) {
  ArpRun run;
  run.arp.rate.SetValue(50);
  run.Hold({60, 62, 64});
  run.RunUntil(2);
  const int step = run.arp.GetStepIndex();
  run.arp.Reset();
  EXPECT_EQ(run.arp.GetStepIndex(), step);
  const size_t logged = run.log.size();
  for (int i = 0; i < 4; ++i) run.Block({}, 1024);
  // Equal counts mean that not even a release comes out after Reset, so a note sounding at that
  // moment has to be ended elsewhere.
  EXPECT_EQ(run.log.size(), logged);
}

}  // namespace
