/*
 * Drives a renderer through a MIDI file in equal blocks, handing over each block's messages before
 * asking for its sound. Event times in seconds become absolute sample frames, and one cursor moves
 * through the time-ordered list. Past the file's end the loop runs on until the output has been
 * quiet long enough or the tail limit is reached.
 */
#include "tools/render/midi_block_player.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr float kSilence = 1e-4f;  // -80 dB
constexpr double kSilentTailSeconds = 0.25;

bool IsQuiet(const float* left, const float* right, int frame_count) {
  for (int i = 0; i < frame_count; ++i) {
    if (std::fabs(left[i]) >= kSilence || std::fabs(right[i]) >= kSilence) return false;
  }
  return true;
}

}  // namespace

bool play_midi_blocks(const MidiFile& file, const MidiBlockPlayback& playback,
                      const MidiBlockEvent& add_event, const MidiBlockRender& render_block,
                      std::string* error) {
  const double rate = playback.sample_rate;
  const int64_t end = static_cast<int64_t>(std::ceil(file.duration_seconds * rate));
  const int64_t tail_limit = end + static_cast<int64_t>(playback.max_tail_seconds * rate);
  const int64_t silent_needed = static_cast<int64_t>(kSilentTailSeconds * rate);
  int64_t silent = 0;
  size_t next = 0;
  for (int64_t start = 0;; start += playback.block_size) {
    // Quiet blocks inside the file count too, so a file that ends in a long rest can stop right at
    // its end.
    if (start >= end && (silent >= silent_needed || start >= tail_limit)) break;
    const int frames = playback.block_size;
    for (; next < file.events.size(); ++next) {
      const MidiFileEvent& event = file.events[next];
      const int64_t at = std::llround(event.seconds * rate);
      // An event at 0.01 s is frame 441 at 44100 Hz: with blocks of 256 it waits out the first
      // block and enters the second at offset 185.
      if (at >= start + frames) break;
      add_event(static_cast<int>(std::max<int64_t>(at - start, 0)), event.bytes, event.size);
    }
    const float* left = nullptr;
    const float* right = nullptr;
    if (!render_block(frames, &left, &right, error)) return false;
    // One loud sample in either channel restarts the count, so a pause between echoes shorter than
    // a quarter of a second does not end the render.
    silent = IsQuiet(left, right, frames) ? silent + frames : 0;
  }
  return true;
}
