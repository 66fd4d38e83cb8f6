/*
 * Feeds raw channel messages, each with an offset inside the block, into a MidiContext and reads
 * back the state they leave in a slot: ordered notes, controller values, the list of changes and
 * the reference counts. Slots count from 0, so status 0x90 belongs to slot 0 and 0x94 to slot 4. A
 * slot must be in use before it can record anything, and the tests keep one state pointer and read
 * through it again after later events. Ending a block is a separate call, midi_context_clear.
 */
#include "modular/midi_context.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Ties the context's lifetime to the test body, so an ASSERT that leaves a test early still
// destroys it.
struct ContextDeleter {
  void operator()(MidiContext* context) const { midi_context_destroy(context); }
};
using ContextPtr = std::unique_ptr<MidiContext, ContextDeleter>;

ContextPtr NewContext() { return ContextPtr(midi_context_create()); }

// Takes plain ints so that tests can write literals; the casts are needed because a braced
// initialiser refuses to narrow an int to uint8_t.
t_midi_event Event(int offset, int status, int data1, int data2) {
  return t_midi_event{offset, static_cast<uint8_t>(status), static_cast<uint8_t>(data1),
                      static_cast<uint8_t>(data2)};
}

TEST(MidiContext, CreatedWithChannelOneAndOmni) {
  ContextPtr context = NewContext();
  ASSERT_NE(context, nullptr);
  // Slot 0 and the omni slot have a state from creation. Slot 1 is a real channel that nobody has
  // acquired, so it gives null just as 17 and -1 do.
  EXPECT_NE(midi_context_get_channel(context.get(), 0), nullptr);
  EXPECT_NE(midi_context_get_channel(context.get(), kMidiOmniSlot), nullptr);
  EXPECT_EQ(midi_context_get_channel(context.get(), 1), nullptr);
  EXPECT_EQ(midi_context_get_channel(context.get(), 17), nullptr);
  EXPECT_EQ(midi_context_get_channel(context.get(), -1), nullptr);
  // 8192 is the centre of the 14-bit bend range 0 to 16383, so a new channel starts unbent.
  EXPECT_EQ(midi_context_get_channel(context.get(), 0)->pitch_bend, 8192);
  EXPECT_EQ(midi_context_get_selected_channel(context.get()), 0);
}

TEST(MidiContext, NotesKeepTimeOrderAndVelocityZeroIsNoteOff) {
  ContextPtr context = NewContext();
  midi_context_add_event(context.get(), Event(10, 0x90, 60, 100));
  midi_context_add_event(context.get(), Event(10, 0x90, 62, 0));   // note off by velocity 0
  midi_context_add_event(context.get(), Event(5, 0x80, 64, 70));   // earlier: goes first
  midi_context_add_event(context.get(), Event(10, 0x90, 65, 90));  // same offset: behind
  midi_context_add_event(context.get(), Event(3, 0x91, 66, 90));   // channel 2: nobody listens
  const MidiChannelState* state = midi_context_get_channel(context.get(), 0);
  ASSERT_EQ(state->note_count, 4);
  // Rows hold offset, note and velocity. The 0x80 event came with release velocity 70 but is
  // stored with 0, so a reader knows both forms of note off by velocity 0. The three events at
  // offset 10 stay in order of arrival.
  const int expected[4][3] = {{5, 64, 0}, {10, 60, 100}, {10, 62, 0}, {10, 65, 90}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(state->notes[i].offset, expected[i][0]) << i;
    EXPECT_EQ(state->notes[i].note, expected[i][1]) << i;
    EXPECT_EQ(state->notes[i].velocity, expected[i][2]) << i;
  }
  EXPECT_EQ(state->active, 1);
}

TEST(MidiContext, ControllersPressureAndBend) {
  ContextPtr context = NewContext();
  // Three changes of one controller leave a single entry in the changed list, and the value kept
  // is the last, 30.
  for (int value : {10, 20, 30}) midi_context_add_event(context.get(), Event(0, 0xB0, 7, value));
  // MIDI counts 64 and above as pedal down, so this is the lowest value that sets sustain.
  midi_context_add_event(context.get(), Event(0, 0xB0, 64, 64));
  midi_context_add_event(context.get(), Event(0, 0xB0, 1, 99));
  midi_context_add_event(context.get(), Event(4, 0xB0, 123, 0));
  // The low seven bits come first: 0 + 64 * 128 = 8192. The controller table has room for the high
  // seven bits alone, so its bend entry reads 64.
  midi_context_add_event(context.get(), Event(0, 0xE0, 0, 64));
  // Channel pressure has one data byte, 55 here; the last argument merely fills the event.
  midi_context_add_event(context.get(), Event(0, 0xD0, 55, 0));
  const MidiChannelState* state = midi_context_get_channel(context.get(), 0);
  EXPECT_EQ(state->controller_values[7], 30);
  EXPECT_EQ(state->sustain, 1);
  EXPECT_EQ(state->modulation, 99);
  EXPECT_EQ(state->all_notes_off, 1);
  EXPECT_EQ(state->all_notes_off_offset, 4);
  EXPECT_EQ(state->pitch_bend, 8192);
  EXPECT_EQ(state->controller_values[kMidiPitchBendEntry], 64);
  EXPECT_EQ(state->channel_pressure, 55);
  EXPECT_EQ(state->controller_values[kMidiPressureEntry], 55);
  // The list follows the order of first change, and bend and pressure stand in it as entries of
  // their own beside the real controllers.
  const std::vector<int> changed(state->changed_list, state->changed_list + state->changed_count);
  EXPECT_EQ(changed, (std::vector<int>{7, 64, 1, 123, kMidiPitchBendEntry, kMidiPressureEntry}));

  // The walk gives every change with its current value, then false, then starts again.
  int slot, entry, value;
  ASSERT_TRUE(midi_context_next_controller_change(context.get(), &slot, &entry, &value));
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(entry, 7);
  EXPECT_EQ(value, 30);
  int walked = 1;
  while (midi_context_next_controller_change(context.get(), &slot, &entry, &value)) ++walked;
  EXPECT_EQ(walked, 6);
  ASSERT_TRUE(midi_context_next_controller_change(context.get(), &slot, &entry, &value));
  EXPECT_EQ(entry, 7);

  // The block ends: lists and marks go, values stay.
  midi_context_clear(context.get());
  EXPECT_EQ(state->changed_count, 0);
  EXPECT_EQ(state->changed[7], 0);
  EXPECT_EQ(state->all_notes_off, 0);
  EXPECT_EQ(state->controller_values[7], 30);
  EXPECT_EQ(state->sustain, 1);
  EXPECT_FALSE(midi_context_next_controller_change(context.get(), &slot, &entry, &value));
  // The clear took away the mark of controller 7, so this change is listed anew. A mark left
  // standing would make it look like a repeat.
  midi_context_add_event(context.get(), Event(0, 0xB0, 7, 31));
  EXPECT_EQ(state->changed_count, 1);
}

TEST(MidiContext, OmniStateHearsEveryChannel) {
  ContextPtr context = NewContext();
  // Without this reference slot 4 has no state, and the notes sent to it below could not be
  // counted.
  midi_context_acquire_channel(context.get(), 4);
  midi_context_add_event(context.get(), Event(0, 0x94, 60, 100));
  EXPECT_EQ(midi_context_get_channel(context.get(), kMidiOmniSlot)->note_count, 0);
  midi_context_set_omni(context.get(), 1);
  // With omni on, the note goes to both states: slot 4 now holds two notes, and the omni state
  // holds the one that came after the switch.
  midi_context_add_event(context.get(), Event(0, 0x94, 61, 100));
  EXPECT_EQ(midi_context_get_channel(context.get(), 4)->note_count, 2);
  EXPECT_EQ(midi_context_get_channel(context.get(), kMidiOmniSlot)->note_count, 1);
  EXPECT_EQ(midi_context_get_channel(context.get(), 0)->note_count, 0);
}

TEST(MidiContext, AllNotesOffResetsEveryStateInUse) {
  ContextPtr context = NewContext();
  midi_context_add_event(context.get(), Event(0, 0x90, 60, 100));
  midi_context_add_event(context.get(), Event(0, 0xB0, 64, 127));
  midi_context_add_event(context.get(), Event(0, 0xE0, 5, 100));
  midi_context_all_notes_off(context.get());
  // Both states exist from creation, and the omni one is reset although omni is off. The bend of
  // slot 0 was 100 * 128 + 5 = 12805 before it went back to the centre.
  for (int slot : {0, kMidiOmniSlot}) {
    const MidiChannelState* state = midi_context_get_channel(context.get(), slot);
    EXPECT_EQ(state->all_notes_off, 1);
    EXPECT_EQ(state->pitch_bend, 8192);
    EXPECT_EQ(state->sustain, 0);
  }
  // Notes and controller values stay; no controller change is made up.
  const MidiChannelState* state = midi_context_get_channel(context.get(), 0);
  EXPECT_EQ(state->note_count, 1);
  EXPECT_EQ(state->controller_values[64], 127);
  EXPECT_EQ(state->changed[123], 0);
}

TEST(MidiContext, FullNoteStoreKeepsNoteOffs) {
  ContextPtr context = NewContext();
  // The offset equals the index, so the checks below can tell by its offset which note sits where;
  // the note number wraps to stay below 128.
  for (int i = 0; i < kMidiNoteCapacity; ++i) {
    midi_context_add_event(context.get(), Event(i, 0x90, i % 128, 100));
  }
  const MidiChannelState* state = midi_context_get_channel(context.get(), 0);
  ASSERT_EQ(state->note_count, kMidiNoteCapacity);
  midi_context_add_event(context.get(), Event(2000, 0x90, 1, 100));  // dropped
  EXPECT_EQ(state->note_count, kMidiNoteCapacity);
  EXPECT_EQ(state->notes[kMidiNoteCapacity - 1].offset, kMidiNoteCapacity - 1);
  // The note on with offset 5 sits at index 5, and an equal offset goes behind it, so the note off
  // lands at index 6. Room is made by dropping the note on with the latest offset, which leaves
  // capacity - 2 as the last offset.
  midi_context_add_event(context.get(), Event(5, 0x80, 5, 0));  // gets in
  EXPECT_EQ(state->note_count, kMidiNoteCapacity);
  EXPECT_EQ(state->notes[6].offset, 5);
  EXPECT_EQ(state->notes[6].velocity, 0);
  EXPECT_EQ(state->notes[kMidiNoteCapacity - 1].offset, kMidiNoteCapacity - 2);  // latest on gone
  // A store of nothing but note offs drops the next one.
  midi_context_clear(context.get());
  // With no note on to give up its place, the last three of these events find the store full and
  // are left out.
  for (int i = 0; i < kMidiNoteCapacity + 3; ++i) {
    midi_context_add_event(context.get(), Event(i, 0x80, 60, 0));
  }
  EXPECT_EQ(state->note_count, kMidiNoteCapacity);
}

TEST(MidiContext, ReferenceCountsStayBalanced) {
  ContextPtr context = NewContext();
  MidiContext* c = context.get();
  EXPECT_EQ(midi_context_acquire_channel(c, 17), nullptr);
  EXPECT_EQ(midi_context_acquire_channel(c, -1), nullptr);
  midi_context_release_channel(c, 99);
  midi_context_release_channel(c, 3);  // count 0: nothing
  EXPECT_EQ(c->reference_counts[3], 0);
  // Two references need two releases: the state survives the first and is gone after the second. A
  // third leaves the count at 0 and does not make it negative.
  ASSERT_NE(midi_context_acquire_channel(c, 3), nullptr);
  ASSERT_NE(midi_context_acquire_channel(c, 3), nullptr);
  midi_context_release_channel(c, 3);
  EXPECT_NE(midi_context_get_channel(c, 3), nullptr);
  midi_context_release_channel(c, 3);
  EXPECT_EQ(midi_context_get_channel(c, 3), nullptr);
  midi_context_release_channel(c, 3);
  EXPECT_EQ(c->reference_counts[3], 0);

  // The selected channel moves its reference; the omni slot and bad slots are not channels.
  midi_context_select_channel(c, 5);
  EXPECT_EQ(midi_context_get_channel(c, 0), nullptr);
  EXPECT_NE(midi_context_get_channel(c, 5), nullptr);
  for (int bad : {-1, 16, 99}) {
    midi_context_select_channel(c, bad);
    EXPECT_EQ(midi_context_get_selected_channel(c), 5);
  }
}

}  // namespace
