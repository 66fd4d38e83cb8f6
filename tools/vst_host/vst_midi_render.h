#pragma once
// Plays a MIDI file through a hosted effect, block by block: each message goes to the block that
// holds its sample frame, at its offset in that block, and every block's two output channels go
// to a sink. The effect must be open, with its rate and block size set and processing resumed.

#include <cstdint>
#include <functional>

#include "tools/render/midi_file.h"
#include "tools/vst_host/vst_hosted_effect.h"

struct VstMidiRenderSettings {
  double sample_rate = 44100.0;
  int block_size = 256;
  double tail_seconds = 2.0;  // rendered after the file's end, for releases and reverb
};

// What a render produced, for the person at the command line and for tests.
struct VstRenderSummary {
  int64_t frames = 0;
  float peak = 0.0f;       // largest magnitude of a finite sample
  int64_t non_finite = 0;  // samples that were NaN or infinite
  // FNV-1a over every sample's bits, left then right per block.
  uint64_t checksum = 1469598103934665603ull;
};

// Receives each block: frame_count samples of each channel. False stops the render.
using VstBlockSink = std::function<bool(const float* left, const float* right, int frame_count)>;

// Renders the whole file and its tail. False when the sink stopped it.
bool vst_render_midi(VstHostedEffect& effect, const MidiFile& midi,
                     const VstMidiRenderSettings& settings, const VstBlockSink& sink,
                     VstRenderSummary* summary);

// Adds a block to a summary.
void vst_summarize_block(const float* left, const float* right, int frame_count,
                         VstRenderSummary* summary);
