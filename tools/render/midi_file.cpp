/*
 * Turns the bytes of a MIDI file into one list of channel messages timed in seconds. Each track is
 * first read into a shared list of events stamped with absolute ticks, tempo changes among them.
 * Only when all tracks are in can that list be sorted and walked once to turn ticks into seconds,
 * since a tempo change in one track also moves the notes of the others. Reading goes through a
 * bounded cursor, and a failure at any stage leaves the caller's file empty.
 */
#include "tools/render/midi_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

constexpr size_t kMaxFileSize = 64u << 20;
constexpr size_t kMaxEvents = 16u << 20;
constexpr uint32_t kDefaultTempo = 500000;  // microseconds per quarter note (120 BPM)

// One byte cursor over a span that never reads past its end.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // position_ never passes size_, so this subtraction cannot wrap; the other methods rely on that.
  size_t Left() const { return size_ - position_; }
  bool AtEnd() const { return position_ >= size_; }
  bool Byte(uint8_t* value) {
    if (AtEnd()) return false;
    *value = data_[position_++];
    return true;
  }
  // A failed read consumes nothing. The result holds 32 bits, so bytes must be at most 4.
  bool BigEndian(int bytes, uint32_t* value) {
    if (Left() < static_cast<size_t>(bytes)) return false;
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | data_[position_++];
    *value = v;
    return true;
  }
  // A variable-length quantity: at most four bytes, seven bits each.
  bool VariableLength(uint32_t* value) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b;
      if (!Byte(&b)) return false;
      // The high bit says that another byte follows, and the low seven bits are the value: 0x81
      // 0x48 gives 1 * 128 + 72 = 200.
      v = (v << 7) | (b & 0x7F);
      if (!(b & 0x80)) {
        *value = v;
        return true;
      }
    }
    // The fourth byte still announced another one, which the format does not permit.
    return false;
  }
  // Checks before moving, so a length taken from the file cannot push the cursor beyond the span.
  bool Skip(size_t count) {
    if (Left() < count) return false;
    position_ += count;
    return true;
  }
  const uint8_t* Here() const { return data_ + position_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// An event before its time in seconds is known. Either tempo (microseconds per quarter note) or
// message is meaningful, as is_tempo tells.
struct TickEvent {
  uint64_t tick;
  int track;
  size_t order;  // within the file, so that equal ticks keep file order
  bool is_tempo;
  uint32_t tempo;
  MidiFileEvent message;
};

// Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
// messages two. The low four bits are the channel and are masked off.
int DataByteCount(uint8_t status) {
  const uint8_t kind = status & 0xF0;
  return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// Reads one track's events into events; end_tick receives the track's last tick.
bool ReadTrack(ByteReader track, int index, std::vector<TickEvent>* events, uint64_t* end_tick,
               std::string* error) {
  const std::string where = "track " + std::to_string(index + 1) + ": ";
  uint64_t tick = 0;
  // The last channel status, which later messages may leave out; 0 means there is none to reuse.
  uint8_t running_status = 0;
  while (!track.AtEnd()) {
    uint32_t delta;
    if (!track.VariableLength(&delta)) return Fail(error, where + "bad delta time");
    // Deltas add up to an absolute tick, which makes events from different tracks comparable. 64
    // bits leave room for many large deltas.
    tick += delta;
    uint8_t status;
    if (!track.Byte(&status)) return Fail(error, where + "event cut short");
    if (status == 0xFF) {
      uint8_t type;
      uint32_t length;
      // Checking the length here lets the tempo bytes be read directly and the later Skip succeed.
      if (!track.Byte(&type) || !track.VariableLength(&length) || track.Left() < length)
        return Fail(error, where + "meta event cut short");
      if (type == 0x2F) {  // end of track: what follows it is ignored
        *end_tick = tick;
        return true;
      }
      if (type == 0x51 && length == 3) {
        const uint8_t* p = track.Here();
        // Three bytes, high byte first: 07 A1 20 is 500000 microseconds, or 120 BPM.
        const uint32_t tempo = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        // A tempo of zero would give all later ticks no duration, so it is dropped and the tempo
        // before it stays.
        if (tempo > 0) events->push_back({tick, index, events->size(), true, tempo, {}});
      }
      track.Skip(length);
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {  // system exclusive: skipped
      uint32_t length;
      if (!track.VariableLength(&length) || !track.Skip(length))
        return Fail(error, where + "system exclusive event cut short");
      // System exclusive cancels running status, so the next channel message must bring its own
      // status byte.
      running_status = 0;
      continue;
    }
    MidiFileEvent message{};
    if (status & 0x80) {
      if (status >= 0xF0) return Fail(error, where + "unexpected system message");
      running_status = status;
      message.bytes[0] = status;
      message.size = 1;
    } else {
      if (!running_status) return Fail(error, where + "data byte without a status");
      message.bytes[0] = running_status;
      // Under running status the byte just read is already the first data byte: after 90 3C 64,
      // the bytes 3E 64 following the next delta become 90 3E 64.
      message.bytes[1] = status;
      message.size = 2;
    }
    const int wanted = 1 + DataByteCount(message.bytes[0]);
    while (message.size < wanted) {
      uint8_t data;
      if (!track.Byte(&data)) return Fail(error, where + "channel message cut short");
      if (data & 0x80) return Fail(error, where + "status byte inside a channel message");
      message.bytes[message.size++] = data;
    }
    if (events->size() >= kMaxEvents) return Fail(error, "too many events");
    // The list is shared by all tracks, so its size at this moment serves as the event's order in
    // the whole file.
    events->push_back({tick, index, events->size(), false, 0, message});
  }
  *end_tick = tick;  // a track without its end event is taken as ending here
  return true;
}

// Converts ticks to seconds along the tempo map (a tempo change in any track applies to all).
void TimeEvents(std::vector<TickEvent>& events, uint64_t last_tick, int16_t division,
                MidiFile* file) {
  // Tracks were appended one after another, so the list is not yet in time order. At equal ticks
  // an earlier track comes first, and a tempo change keeps its place among the notes.
  std::stable_sort(events.begin(), events.end(), [](const TickEvent& a, const TickEvent& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  double seconds_per_tick;
  const bool smpte = division < 0;
  if (smpte) {
    // A negative division holds minus the frame rate in its high byte and the ticks per frame in
    // its low byte: 0xE728 means 25 frames of 40 ticks, so a tick lasts 1 ms.
    const int frames = -(division >> 8);  // 24, 25, 29 (29.97) or 30
    const int ticks_per_frame = division & 0xFF;
    const double fps = frames == 29 ? 29.97 : frames;
    seconds_per_tick = 1.0 / (fps * std::max(1, ticks_per_frame));
  } else {
    seconds_per_tick = kDefaultTempo * 1e-6 / division;
  }
  uint64_t tick = 0;
  double seconds = 0;
  for (const TickEvent& event : events) {
    // The gap up to an event runs at the tempo in force before it, so the time must be added
    // before a tempo event changes the rate.
    seconds += static_cast<double>(event.tick - tick) * seconds_per_tick;
    tick = event.tick;
    if (event.is_tempo) {
      // SMPTE ticks have a fixed length in real time, so tempo events leave them alone.
      if (!smpte) seconds_per_tick = event.tempo * 1e-6 / division;
      continue;
    }
    MidiFileEvent message = event.message;
    message.seconds = seconds;
    file->events.push_back(message);
  }
  // last_tick is the largest end tick of the tracks and no event lies beyond its own track's end,
  // so the difference cannot go negative. A rest after the last note counts towards the duration.
  file->duration_seconds = seconds + static_cast<double>(last_tick - tick) * seconds_per_tick;
}

}  // namespace

bool midi_file_parse(const uint8_t* data, size_t size, MidiFile* file, std::string* error) {
  *file = MidiFile{};
  ByteReader reader(data, size);
  uint32_t id, length, format, track_count, division;
  if (!reader.BigEndian(4, &id) || id != 0x4D546864 /* MThd */)
    return Fail(error, "not a standard MIDI file (no MThd header)");
  // A header longer than six bytes is accepted and the surplus skipped. The test for less than six
  // comes first, or length - 6 would wrap.
  if (!reader.BigEndian(4, &length) || length < 6 || !reader.BigEndian(2, &format) ||
      !reader.BigEndian(2, &track_count) || !reader.BigEndian(2, &division) ||
      !reader.Skip(length - 6))
    return Fail(error, "MIDI file header cut short");
  if (format > 1) return Fail(error, "MIDI file format " + std::to_string(format) +
                                         " is not supported (only 0 and 1)");
  if (division == 0) return Fail(error, "MIDI file has a time division of 0");
  if (format == 0 && track_count != 1) return Fail(error, "format 0 MIDI file must have 1 track");

  std::vector<TickEvent> events;
  uint64_t last_tick = 0;
  int found = 0;
  while (found < static_cast<int>(track_count) && !reader.AtEnd()) {
    if (!reader.BigEndian(4, &id) || !reader.BigEndian(4, &length))
      return Fail(error, "chunk header cut short");
    if (reader.Left() < length) return Fail(error, "chunk longer than the file");
    // The track gets its own reader over just this chunk, so a damaged event cannot run on into
    // the next chunk.
    ByteReader chunk(reader.Here(), length);
    reader.Skip(length);
    if (id != 0x4D54726B /* MTrk */) continue;  // unknown chunks are skipped, as the format asks
    uint64_t end_tick = 0;
    if (!ReadTrack(chunk, found, &events, &end_tick, error)) {
      *file = MidiFile{};
      return false;
    }
    last_tick = std::max(last_tick, end_tick);
    ++found;
  }
  if (found < static_cast<int>(track_count))
    return Fail(error, "MIDI file has " + std::to_string(found) + " of its " +
                           std::to_string(track_count) + " tracks");
  file->format = static_cast<int>(format);
  file->track_count = found;
  // The cast gives the 16-bit field back its sign, which tells SMPTE timing from ticks per quarter
  // note.
  TimeEvents(events, last_tick, static_cast<int16_t>(division), file);
  return true;
}

bool midi_file_read(const std::string& path, MidiFile* file, std::string* error) {
  *file = MidiFile{};
  // The path is UTF-8; the file system's own path type opens wide names on Windows.
  std::ifstream stream(std::filesystem::u8path(path), std::ios::binary);
  if (!stream) return Fail(error, "cannot open " + path);
  std::vector<uint8_t> bytes;
  char buffer[65536];
  // The last, partly filled read sets the stream's fail state, yet its bytes are in the buffer;
  // gcount keeps them from being lost.
  while (stream.read(buffer, sizeof buffer) || stream.gcount() > 0) {
    bytes.insert(bytes.end(), buffer, buffer + stream.gcount());
    if (bytes.size() > kMaxFileSize) return Fail(error, path + " is larger than 64 MiB");
  }
  if (stream.bad()) return Fail(error, "cannot read " + path);
  if (!midi_file_parse(bytes.data(), bytes.size(), file, error)) {
    if (error) *error = path + ": " + *error;
    return false;
  }
  return true;
}
