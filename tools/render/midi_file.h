#pragma once
// A reader of standard MIDI files (format 0 and 1) for the render tool: it merges the tracks
// into one list of channel messages timed in seconds, following the file's tempo changes.
// Files come from anywhere, so every length, count and delta is checked against the bytes
// that are really there; a bad file gives an error text and no events.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MidiFileEvent {
  double seconds;     // from the start of the file
  uint8_t bytes[3];   // a channel message, status first
  uint8_t size;       // 2 or 3
};

struct MidiFile {
  int format = 0;       // 0 or 1
  int track_count = 0;
  std::vector<MidiFileEvent> events;  // in time order; equal times keep file order
  double duration_seconds = 0;        // up to the last event of any kind, end of track included
};

// Parses a whole file held in memory. On failure returns false, fills error with one line
// and leaves file empty.
bool midi_file_parse(const uint8_t* data, size_t size, MidiFile* file, std::string* error);

// Reads and parses the file at path (UTF-8; at most 64 MiB).
bool midi_file_read(const std::string& path, MidiFile* file, std::string* error);
