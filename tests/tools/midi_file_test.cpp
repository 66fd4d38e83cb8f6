/*
 * Builds small MIDI files byte by byte in memory and checks what midi_file_parse makes of them:
 * event times in seconds, message bytes, merge order and refusals. The helpers nest: Track closes
 * an event list and wraps it with Chunk, Header writes the file's opening chunk, and Join strings
 * the pieces into one buffer. Well-formed files go through Parse, which expects success, while the
 * broken ones call midi_file_parse directly so that its error text can be checked.
 */
#include "tools/render/midi_file.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Append(Bytes& out, std::initializer_list<int> bytes) {
  for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
}

// Writes the low count bytes of value, highest first, as MIDI stores its numbers: 480 in two bytes
// is 0x01E0, so 0x01 goes out before 0xE0. Bits above those bytes are dropped.
void AppendBigEndian(Bytes& out, uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

Bytes Header(int format, int tracks, int division) {
  Bytes out;
  Append(out, {'M', 'T', 'h', 'd', 0, 0, 0, 6});
  AppendBigEndian(out, format, 2);
  AppendBigEndian(out, tracks, 2);
  AppendBigEndian(out, division, 2);
  return out;
}

// The length is taken from the body, so it always matches; a case that needs a wrong length spells
// out its bytes instead. The id must have at least four characters, as exactly four are copied.
Bytes Chunk(const char* id, const Bytes& body) {
  Bytes out(id, id + 4);
  AppendBigEndian(out, static_cast<uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// Passing false for end leaves the marker off, for a track that carries its own or has to stop in
// the middle of an event.
Bytes Track(Bytes events, bool end = true) {
  if (end) events.insert(events.end(), kEndOfTrack.begin(), kEndOfTrack.end());
  return Chunk("MTrk", events);
}

MidiFile Parse(const Bytes& bytes) {
  MidiFile file;
  std::string error;
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
  // return. After a failed parse the caller's own checks therefore still run.
  EXPECT_TRUE(midi_file_parse(bytes.data(), bytes.size(), &file, &error)) << error;
  return file;
}

TEST(MidiFile, TimesEventsAlongTempoChangesWithRunningStatus) {
  // 480 ticks per quarter at the default 120 BPM, then one second per quarter from tick 480.
  const Bytes track = {
      0x00, 0x90, 60, 100,                    // note on at 0 s
      0x83, 0x60, 60, 0,                      // running status, tick 480: 0.5 s
      0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,  // tempo 1,000,000 us per quarter
      0x83, 0x60, 0xC0, 5,                    // program change at tick 960: 1.5 s
      0x81, 0x70, 0xE0, 0x00, 0x40,           // pitch bend at tick 1200: 2.0 s
  };
  // The two-byte deltas hold seven bits each: 0x83 0x60 is 3 * 128 + 96 = 480 ticks, and 0x81 0x70
  // is 128 + 112 = 240, half a second at the new tempo.
  const MidiFile file = Parse(Join({Header(0, 1, 480), Track(track)}));
  ASSERT_EQ(file.events.size(), 4u);
  const double times[] = {0.0, 0.5, 1.5, 2.0};
  const int sizes[] = {3, 3, 2, 3};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(file.events[i].seconds, times[i]) << i;
    EXPECT_EQ(file.events[i].size, sizes[i]) << i;
  }
  EXPECT_EQ(file.events[1].bytes[0], 0x90);
  EXPECT_EQ(file.events[1].bytes[2], 0);
  EXPECT_DOUBLE_EQ(file.duration_seconds, 2.0);
}

TEST(MidiFile, MergesTracksUnderTheFirstTracksTempoMap) {
  const Bytes tempo_track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // 0.5 s per quarter
                             0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}; // 1 s from tick 96
  const Bytes melody = {0x00, 0x91, 64, 90, 0x81, 0x40, 0x81, 64, 0};   // off at tick 192
  const Bytes bass = {0x60, 0x92, 40, 90};                              // on at tick 96
  const MidiFile file =
      Parse(Join({Header(1, 3, 96), Track(tempo_track), Track(melody), Track(bass)}));
  ASSERT_EQ(file.track_count, 3);
  ASSERT_EQ(file.events.size(), 3u);
  EXPECT_EQ(file.events[0].bytes[0], 0x91);
  EXPECT_DOUBLE_EQ(file.events[1].seconds, 0.5);
  EXPECT_EQ(file.events[1].bytes[0], 0x92);
  // Tick 192 is 96 ticks at 0.5 s per quarter and 96 at 1 s, so 0.5 + 1.0. Had the tempo change
  // not reached the melody's track, this would be 1.0.
  EXPECT_DOUBLE_EQ(file.events[2].seconds, 1.5);
  EXPECT_EQ(file.events[2].bytes[0], 0x81);
}

TEST(MidiFile, ReadsSmpteTimeAndSkipsWhatItDoesNotPlay) {
  // 25 frames of 40 ticks: 1000 ticks per second. A sysex, an unknown chunk, a text event and
  // bytes after the end of the track are all passed over.
  const Bytes track = {0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7,
                       0x00, 0xFF, 0x01, 0x02, 'h', 'i',
                       0x87, 0x68, 0x90, 60, 1,  // tick 1000: 1 s
                       0x00, 0xFF, 0x2F, 0x00,
                       0x00, 0x90, 61, 1};
  // The high byte 0xE7 is -25 as a signed byte, which marks SMPTE time, and 0x28 is 40 ticks per
  // frame. The unknown chunk has an odd length and no padding, so it must be skipped by exactly
  // its three bytes.
  const MidiFile file = Parse(
      Join({Header(0, 1, 0xE728), Chunk("XFIH", {1, 2, 3}), Track(track, false)}));
  ASSERT_EQ(file.events.size(), 1u);
  EXPECT_DOUBLE_EQ(file.events[0].seconds, 1.0);
  EXPECT_EQ(file.events[0].bytes[1], 60);
}

TEST(MidiFile, RefusesBrokenFilesWithOneLine) {
  const Bytes good_track = Track({0x00, 0x90, 60, 1});
  // The short message is built without the end marker, whose leading 0x00 would otherwise pass for
  // the missing velocity. The long delta has four continuation bytes and so runs to a fifth, one
  // more than MIDI allows.
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"no header", Join({Chunk("RIFF", {}), good_track})},
      {"header cut short", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}},
      {"format 2", Join({Header(2, 1, 96), good_track})},
      {"division 0", Join({Header(0, 1, 0), good_track})},
      {"format 0 with two tracks", Join({Header(0, 2, 96), good_track, good_track})},
      {"missing track", Join({Header(1, 2, 96), good_track})},
      {"chunk longer than the file", Join({Header(0, 1, 96), Bytes{'M', 'T', 'r', 'k', 0, 0, 1, 0}})},
      {"data without status", Join({Header(0, 1, 96), Track({0x00, 60, 1})})},
      {"five-byte delta", Join({Header(0, 1, 96), Track({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1})})},
      {"message cut short", Join({Header(0, 1, 96), Track({0x00, 0x90, 60}, false)})},
      {"status inside a message", Join({Header(0, 1, 96), Track({0x00, 0x90, 60, 0x80, 1})})},
      {"meta longer than the track", Join({Header(0, 1, 96), Track({0x00, 0xFF, 0x01, 0x7F, 'x'}, false)})},
      {"system message in a track", Join({Header(0, 1, 96), Track({0x00, 0xF8})})},
  };
  for (const Case& c : cases) {
    MidiFile file;
    // A leftover event from earlier use: a refused file must leave the list empty, not merely
    // untouched.
    file.events.push_back({});
    std::string error;
    EXPECT_FALSE(midi_file_parse(c.bytes.data(), c.bytes.size(), &file, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
    EXPECT_TRUE(file.events.empty()) << c.what;
  }
}

TEST(MidiFile, ReadingAMissingFileNamesIt) {
  MidiFile file;
  std::string error;
  EXPECT_FALSE(midi_file_read("/nonexistent/phrase.mid", &file, &error));
  EXPECT_NE(error.find("/nonexistent/phrase.mid"), std::string::npos);
}

}  // namespace
