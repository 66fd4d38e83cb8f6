#pragma once
// Plays a MIDI file block by block, as a host does: each message goes with the block that holds
// its sample frame, at its offset there; after the file's end the blocks go on until the output
// has stayed silent (below -80 dB) for a quarter of a second, or the longest tail has passed.

#include <functional>
#include <string>

#include "tools/render/midi_file.h"

struct MidiBlockPlayback {
  double sample_rate = 44100;
  int block_size = 256;
  double max_tail_seconds = 8.0;
};

// Hands a message of the coming block to the renderer, offset frames into it.
using MidiBlockEvent = std::function<void(int offset, const uint8_t* bytes, int size)>;
// Renders one block of frame_count frames and points at its two channels; false (with one line
// in error) stops the playback.
using MidiBlockRender = std::function<bool(int frame_count, const float** left, const float** right,
                                           std::string* error)>;

// False when a block failed.
bool play_midi_blocks(const MidiFile& file, const MidiBlockPlayback& playback,
                      const MidiBlockEvent& add_event, const MidiBlockRender& render_block,
                      std::string* error);
