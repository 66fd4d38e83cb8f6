/*
 * Connects a hosted effect to the shared block player: one callback queues each MIDI message on
 * the effect, the other renders a block, adds it to the statistics and passes it to the sink.
 */
#include "tools/vst_host/vst_midi_playback.h"

#include <vector>

bool vst_play_midi(VstHostedEffect& effect, const MidiFile& file, const MidiBlockPlayback& playback,
                   const VstBlockSink& sink, RenderStats* stats, std::string* error) {
  // Both buffers outlive the callbacks, so the pointers put in out_left and out_right stay valid
  // until play_midi_blocks returns.
  std::vector<float> left(playback.block_size), right(playback.block_size);
  return play_midi_blocks(
      file, playback,
      [&](int offset, const uint8_t* bytes, int size) {
        effect.AddMidiEvent(offset, bytes[0], size > 1 ? bytes[1] : 0, size > 2 ? bytes[2] : 0);
      },
      [&](int frames, const float** out_left, const float** out_right, std::string* why) {
        effect.RenderBlock(frames, left.data(), right.data());
        // Between blocks a host's thread runs the plug-in's timers.
        effect.PumpMessagesWhenDue();
        stats->AddHost(left.data(), right.data(), frames);
        *out_left = left.data();
        *out_right = right.data();
        return sink(left.data(), right.data(), frames, why);
      },
      error);
}
