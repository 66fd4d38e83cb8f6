// The dense music the loudness is measured on (dense_material.h): minutes of chords and lines in
// three parts, every note ended, never a key struck again while it sounds, and a file that
// carries it whole.
#include "tools/render/dense_material.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "tools/render/midi_file.h"

namespace {

TEST(DenseMaterial, IsMusicOfChordsAndLinesInThreeParts) {
  const MidiFile music = dense_material();
  EXPECT_GE(music.duration_seconds, 75);
  std::map<std::pair<int, int>, double> sounding;  // (channel, key) -> since
  std::set<int> channels;
  int lowest = 127, highest = 0, most = 0;
  double note_seconds = 0;
  for (const MidiFileEvent& event : music.events) {
    ASSERT_EQ(event.size, 3);
    const int channel = event.bytes[0] & 0x0F;
    const std::pair<int, int> key{channel, event.bytes[1]};
    if ((event.bytes[0] & 0xF0) == 0x90) {
      ASSERT_EQ(sounding.count(key), 0u) << "key " << key.second << " again at " << event.seconds;
      sounding[key] = event.seconds;
      channels.insert(channel);
      lowest = std::min(lowest, key.second);
      highest = std::max(highest, key.second);
      most = std::max(most, static_cast<int>(sounding.size()));
    } else {
      ASSERT_EQ(event.bytes[0] & 0xF0, 0x80);
      ASSERT_EQ(sounding.count(key), 1u) << "key " << key.second << " ends unstruck";
      note_seconds += event.seconds - sounding[key];
      sounding.erase(key);
    }
  }
  EXPECT_TRUE(sounding.empty());
  EXPECT_EQ(channels.size(), 3u);
  EXPECT_LE(lowest, 38);
  EXPECT_GE(highest, 88);
  // Dense: on average more than five notes at once, up to a two-handed chord.
  EXPECT_GT(note_seconds / music.duration_seconds, 5);
  EXPECT_GE(most, 7);
}

// Written as a standard MIDI file, the music reads back with every message at its time (within
// half a millisecond).
TEST(DenseMaterial, AFileCarriesItWhole) {
  const MidiFile music = dense_material();
  const std::vector<uint8_t> bytes = midi_file_serialize(music);
  MidiFile read;
  std::string error;
  ASSERT_TRUE(midi_file_parse(bytes.data(), bytes.size(), &read, &error)) << error;
  ASSERT_EQ(read.events.size(), music.events.size());
  for (size_t i = 0; i < music.events.size(); ++i) {
    EXPECT_NEAR(read.events[i].seconds, music.events[i].seconds, 0.00026) << i;
    EXPECT_EQ(read.events[i].size, music.events[i].size) << i;
    EXPECT_EQ(0, std::memcmp(read.events[i].bytes, music.events[i].bytes, 3)) << i;
  }
  EXPECT_NEAR(read.duration_seconds, music.duration_seconds, 0.00026);
}

}  // namespace
