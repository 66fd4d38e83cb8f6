/*
 * Checks how note events and a hold pedal become a list of output notes, and how notes are spread
 * over a few voices. The filter tests call Init, run one or more Process windows and read back
 * offsets, notes and velocities, with velocity 0 standing for a note-off. The allocator tests
 * compare the voice number each call answers, where -1 means no voice. Both carry state from call
 * to call, so the order of the lines in a test matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "modules/analog/keyboard/note_hold_filter.h"
#include "modules/analog/keyboard/voice_allocator.h"

// Found by argument lookup from the vector comparisons below.
inline bool operator==(const t_midi_note& a, const t_midi_note& b) {
  return a.offset == b.offset && a.note == b.note && a.velocity == b.velocity;
}

namespace {

// The output covers the latest Process call alone, so it has to be read before the next Feed.
std::vector<t_midi_note> Output(const NoteHoldFilter& filter) {
  return std::vector<t_midi_note>(filter.GetOutput(), filter.GetOutput() + filter.GetOutputCount());
}

// The read position starts at 0 for every list, so each call must bring only its own events.
// Offsets count from the same origin as start, not from the beginning of the window.
void Feed(NoteHoldFilter& filter, const std::vector<t_midi_note>& events, bool pedal,
         bool release_all = false, int start = 0, int frames = 64) {
  int index = 0;
  filter.Process(events.data(), static_cast<int>(events.size()), &index, start, frames, pedal,
                 release_all);
}

TEST(NoteHoldFilter, PassesNotesWithThePedalUp) {
  NoteHoldFilter filter;
  filter.Init(48000);
  Feed(filter, {{3, 60, 100}, {9, 60, 0}}, false);
  EXPECT_EQ(Output(filter), (std::vector<t_midi_note>{{3, 60, 100}, {9, 60, 0}}));
}

TEST(NoteHoldFilter, HoldsUnderThePedalAndReleasesTheLastPlayedNoteLast) {
  NoteHoldFilter filter;
  filter.Init(48000);
  // Played 64, 60, 67 but released 60, 64, 67: the release does not follow the playing order, and
  // 67, struck last, ends it.
  Feed(filter, {{0, 64, 90}, {1, 60, 80}, {2, 67, 70}, {3, 64, 0}, {4, 60, 0}, {5, 67, 0}}, true);
  EXPECT_EQ(filter.GetOutputCount(), 3);  // only the note-ons
  EXPECT_EQ(filter.GetNoteState(60), NoteHoldFilter::kHeld);
  EXPECT_EQ(filter.GetActiveCount(), 0);
  // No events come in; the raised pedal alone yields the note-offs, stamped with the window start
  // 128.
  Feed(filter, {}, false, false, 128);
  EXPECT_EQ(Output(filter), (std::vector<t_midi_note>{{128, 60, 0}, {128, 64, 0}, {128, 67, 0}}));
}

TEST(NoteHoldFilter, RestrikesAHeldNoteAndIgnoresADoubleNoteOn) {
  NoteHoldFilter filter;
  filter.Init(48000);
  Feed(filter, {{0, 60, 100}, {1, 60, 0}}, true);
  // Note 60 is held at offset 5, so it is ended and struck again at that offset. By offset 6 it is
  // active, and the second note-on is dropped.
  Feed(filter, {{5, 60, 90}, {6, 60, 80}}, true);
  EXPECT_EQ(Output(filter), (std::vector<t_midi_note>{{5, 60, 0}, {5, 60, 90}}));
  EXPECT_EQ(filter.GetActiveCount(), 1);
}

TEST(NoteHoldFilter, TakesOnlyTheEventsOfItsWindow) {
  NoteHoldFilter filter;
  filter.Init(48000);
  const std::vector<t_midi_note> events = {{10, 60, 100}, {70, 62, 100}, {130, 64, 100}};
  int index = 0;
  filter.Process(events.data(), 3, &index, 0, 64, false, false);
  EXPECT_EQ(index, 1);
  // The same index carries on: 10 fell in 0 to 63, 70 falls in 64 to 127, and 130 stays for a
  // later window.
  filter.Process(events.data(), 3, &index, 64, 64, false, false);
  EXPECT_EQ(Output(filter), (std::vector<t_midi_note>{{70, 62, 100}}));
  EXPECT_EQ(index, 2);
}

TEST(NoteHoldFilter, ReleaseAllEndsHeldNotesWhileThePedalStaysDown) {
  NoteHoldFilter filter;
  filter.Init(48000);
  Feed(filter, {{0, 60, 100}, {1, 60, 0}}, true);
  // The forced release is stamped 64, the window start, and comes before the new note, which keeps
  // its offset 5 although that lies before the window.
  Feed(filter, {{5, 62, 90}}, true, true, 64);
  EXPECT_EQ(Output(filter), (std::vector<t_midi_note>{{64, 60, 0}, {5, 62, 90}}));
}

TEST(NoteHoldFilter, DropsWhatItsOutputCannotHold) {
  NoteHoldFilter filter;
  filter.Init(48000);
  std::vector<t_midi_note> events;
  // Even i strikes an even note and odd i ends an odd one, so no note-off matches a struck note.
  // All 3000 events share offset 0 and fall in one window.
  for (int i = 0; i < 3000; ++i) events.push_back({0, i % 128, i % 2 ? 0 : 100});
  Feed(filter, events, false);
  EXPECT_EQ(filter.GetOutputCount(), NoteHoldFilter::kCapacity);
}

// Plays notes on an allocator: positive notes are note-ons, negative ones note-offs.
std::vector<int> Play(VoiceAllocator& allocator, const std::vector<int>& notes) {
  std::vector<int> voices;
  // Note 0 counts as a note-on, so its note-off cannot be written here.
  for (int n : notes) voices.push_back(n >= 0 ? allocator.NoteOn(n) : allocator.NoteOff(-n));
  return voices;
}

TEST(VoiceAllocator, LastNotePriorityReusesTheOldestFreeVoiceAndStealsTheOldest) {
  OptimalVoiceAllocator allocator(3, 8);
  EXPECT_EQ(Play(allocator, {60, 62, 64}), (std::vector<int>{0, 1, 2}));
  // Voice 0 has waited longest since it last started a note.
  EXPECT_EQ(Play(allocator, {-62, -60, 65}), (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(allocator.NoteOn(67), 1);
  // All busy: the oldest sounding note (64 on voice 2) is stolen.
  EXPECT_EQ(allocator.NoteOn(69), 2);
  EXPECT_EQ(allocator.GetVoice(64), -1);
  EXPECT_TRUE(allocator.IsNoteOn(69));
  // A note that sounds again keeps its voice.
  EXPECT_EQ(allocator.NoteOn(69), 2);
  EXPECT_EQ(allocator.NoteOff(69), 2);
  EXPECT_FALSE(allocator.IsNoteOn(69));
  // A released note stays on its voice, so ending it twice answers 2 again; note 50 was never
  // played.
  EXPECT_EQ(allocator.NoteOff(69), 2);
  EXPECT_EQ(allocator.NoteOff(50), -1);
}

TEST(VoiceAllocator, HighNotePriorityStealsTheLowestNoteAndPrefersUnusedVoices) {
  HighNoteVoiceAllocator allocator(3, 8);
  EXPECT_EQ(Play(allocator, {60, -60, 72}), (std::vector<int>{0, 0, 1}));  // never-used voice 1
  EXPECT_EQ(Play(allocator, {64, 67}), (std::vector<int>{2, 0}));
  EXPECT_EQ(allocator.NoteOn(70), 2);  // 64 is the lowest sounding note
  EXPECT_EQ(allocator.GetVoice(64), -1);
}

TEST(VoiceAllocator, LowNotePriorityStealsTheHighestNote) {
  LowNoteVoiceAllocator allocator(3, 8);
  EXPECT_EQ(Play(allocator, {60, 72, 64}), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(allocator.NoteOn(50), 1);  // 72 is the highest sounding note
  // Among free voices the one whose last note was highest goes first.
  EXPECT_EQ(Play(allocator, {-60, -64, 55}), (std::vector<int>{0, 2, 2}));
}

TEST(VoiceAllocator, KeepVoiceChoosesAnotherVoice) {
  OptimalVoiceAllocator allocator(2, 2);
  EXPECT_EQ(allocator.NoteOn(60), 0);
  // Note 60 already sits on voice 0, but that voice is barred, so it goes to 1. Note 62 then takes
  // 1 again although voice 0 started earlier.
  EXPECT_EQ(allocator.NoteOnKeepVoice(60, 0), 1);
  EXPECT_EQ(allocator.NoteOnKeepVoice(62, 0), 1);
  LowNoteVoiceAllocator low(1, 1);
  EXPECT_EQ(low.NoteOnKeepVoice(60, 0), 0);  // nothing else is left
}

TEST(VoiceAllocator, ResetAndReleaseAllAndCountsOutsideTheCapacity) {
  OptimalVoiceAllocator allocator(2, 4);
  Play(allocator, {60, 62});
  allocator.ReleaseAll();
  EXPECT_FALSE(allocator.IsNoteOn(60));
  EXPECT_EQ(allocator.GetVoice(60), 0);  // keeps its note
  allocator.Reset(4);
  EXPECT_EQ(allocator.GetVoice(60), -1);
  // Reset(4) raises the count from 2 to the full capacity, so the fifth note is the first that has
  // to steal.
  EXPECT_EQ(Play(allocator, {1, 2, 3, 4, 5}), (std::vector<int>{0, 1, 2, 3, 0}));
  allocator.Reset(5);  // ignored
  EXPECT_EQ(allocator.GetVoice(5), 0);

  // A count of 0 and a count above the capacity both end in an allocator that answers -1.
  OptimalVoiceAllocator empty(0, 1);
  HighNoteVoiceAllocator empty_high(2, 1);
  EXPECT_EQ(empty.NoteOn(60), -1);
  EXPECT_EQ(empty_high.NoteOn(60), -1);
  EXPECT_EQ(empty.NoteOn(200), -1);
}

}  // namespace
