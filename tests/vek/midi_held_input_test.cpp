/*
 * Feeds MIDI events to a MidiHeldInput and checks that it gives back the state they left instead
 * of replaying them one by one. The table tests go through Held, which holds the events, releases
 * them into one buffer, takes the clocks and then expects nothing to remain. The last test calls
 * the class directly, to see a release continue across several buffers.
 */
#include "vek/audio_port_manager/midi_held_input.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Record {
  uint8_t status, data1, data2;
  bool operator==(const Record& other) const {
    return status == other.status && data1 == other.data1 && data2 == other.data2;
  }
};

// GoogleTest finds this by argument lookup to print mismatches. The int conversions matter, since
// a uint8_t would be streamed as a character.
void PrintTo(const Record& record, std::ostream* out) {
  *out << std::hex << "{" << int{record.status} << " " << int{record.data1} << " "
       << int{record.data2} << "}";
}

std::vector<Record> Held(const std::vector<Record>& events, int* clocks = nullptr) {
  MidiHeldInput held;
  for (const Record& event : events) {
    held.Hold(t_midi_event{0, event.status, event.data1, event.data2});
  }
  // Ample for the table cases, which release four records at most, so a single Release empties the
  // state.
  t_midi_event out[512];
  std::vector<Record> records;
  const int count = held.Release(out, 512);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(out[i].offset, 0);
    records.push_back({out[i].status, out[i].data1, out[i].data2});
  }
  // Clocks are counted apart from the released events, and are taken even without a pointer so
  // that the emptiness check follows both.
  const int taken = held.TakeClocks();
  if (clocks) *clocks = taken;
  EXPECT_TRUE(held.IsEmpty());
  return records;
}

// The transport's messages come back as the position, running state and clocks they left.
TEST(MidiHeldInput, TheTransportLeavesItsPositionRunningStateAndClocks) {
  // A start discards the clocks before it: F8 FA F8 leaves a count of 1. A position after a start
  // turns the start into a continue (FB), and a final stop absorbs the stop and continue before
  // it.
  const struct Case {
    const char* name;
    std::vector<Record> events;
    std::vector<Record> released;
    int clocks;
  } cases[] = {
      {"clocks alone", {{0xF8, 0, 0}, {0xF8, 0, 0}}, {}, 2},
      {"start, then clocks", {{0xF8, 0, 0}, {0xFA, 0, 0}, {0xF8, 0, 0}}, {{0xFA, 0, 0}}, 1},
      {"start, then a position",
       {{0xFA, 0, 0}, {0xF2, 0x10, 0x02}},
       {{0xF2, 0x10, 0x02}, {0xFB, 0, 0}},
       0},
      {"start, then stop",
       {{0xFA, 0, 0}, {0xF8, 0, 0}, {0xFC, 0, 0}},
       {{0xFA, 0, 0}, {0xFC, 0, 0}},
       1},
      {"reset, then continue", {{0xFF, 0, 0}, {0xFB, 0, 0}}, {{0xFF, 0, 0}, {0xFB, 0, 0}}, 0},
      {"stop and continue", {{0xFC, 0, 0}, {0xFB, 0, 0}, {0xFC, 0, 0}}, {{0xFC, 0, 0}}, 0},
      {"other system messages", {{0xF0, 0, 0}, {0xF1, 3, 0}, {0xFE, 0, 0}}, {}, 0},
  };
  for (const Case& c : cases) {
    // Starts at a value no case expects, so a count that was never written fails.
    int clocks = -1;
    EXPECT_EQ(Held(c.events, &clocks), c.released) << c.name;
    EXPECT_EQ(clocks, c.clocks) << c.name;
  }
}

// A channel's messages come back as the state they left, in an order that keeps its meaning.
TEST(MidiHeldInput, AChannelLeavesItsControllersModesProgramAndKeys) {
  // A note on with velocity 0 counts as a release, so 62 on channel 2 comes back as 0x81 alone.
  // Off then on keeps both, in that order. Controller 121 drops the controller and bend values
  // held before it, and 126 brings a 123 along.
  const struct Case {
    const char* name;
    std::vector<Record> events;
    std::vector<Record> released;
  } cases[] = {
      {"a sweep of the wheel", {{0xB0, 1, 3}, {0xB0, 1, 90}, {0xB0, 1, 40}}, {{0xB0, 1, 40}}},
      {"a key let go, one played and let go, one held",
       {{0x90, 64, 80}, {0x81, 60, 0}, {0x91, 62, 70}, {0x91, 62, 0}, {0x91, 64, 90}},
       {{0x90, 64, 80}, {0x81, 60, 0}, {0x81, 62, 0}, {0x91, 64, 90}}},
      {"let go and played again", {{0x80, 60, 0}, {0x90, 60, 50}}, {{0x80, 60, 0}, {0x90, 60, 50}}},
      {"controllers reset, then one moved",
       {{0xB2, 7, 100}, {0xE2, 0, 80}, {0xB2, 121, 0}, {0xB2, 1, 9}},
       {{0xB2, 121, 0}, {0xB2, 1, 9}}},
      {"all notes off ends the keys before it",
       {{0x90, 60, 80}, {0x80, 61, 0}, {0xB0, 123, 0}, {0x90, 62, 70}},
       {{0xB0, 123, 0}, {0x90, 62, 70}}},
      {"mono mode ends every note too",
       {{0x90, 60, 80}, {0xB0, 126, 1}},
       {{0xB0, 126, 1}, {0xB0, 123, 0}}},
      {"the last program, pressure and bend",
       {{0xC3, 5, 0}, {0xC3, 9, 0}, {0xD3, 20, 0}, {0xD3, 30, 0}, {0xE3, 1, 2}, {0xA3, 60, 7}},
       {{0xE3, 1, 2}, {0xD3, 30, 0}, {0xC3, 9, 0}, {0xA3, 60, 7}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Held(c.events), c.released) << c.name;
}

// More than a block takes goes on in the next one, in the same order.
TEST(MidiHeldInput, AReleaseGoesOnWhereItStopped) {
  MidiHeldInput held;
  for (int channel = 0; channel < 3; ++channel) {
    for (int note = 0; note < 128; ++note) {
      held.Hold(
          t_midi_event{0, static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(note), 0});
    }
  }
  // Three channels of 128 note offs make 384 events. The first 256 end at note 127 of the second
  // channel, leaving 128 that begin with note 0 of the third.
  t_midi_event out[256];
  EXPECT_EQ(held.Release(out, 256), 256);
  EXPECT_EQ(out[255].status, 0x81);
  EXPECT_EQ(out[255].data1, 127);
  EXPECT_FALSE(held.IsEmpty());
  EXPECT_EQ(held.Release(out, 256), 128);
  EXPECT_EQ(out[0].status, 0x82);
  EXPECT_EQ(out[0].data1, 0);
  EXPECT_TRUE(held.IsEmpty());
  EXPECT_EQ(held.Release(out, 256), 0);
}

}  // namespace
