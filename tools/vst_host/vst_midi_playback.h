#pragma once
// Plays a MIDI file through a hosted effect: each message at its frame's offset in its block,
// then the tail until the output falls silent, every block to a sink and into the statistics.
// The effect must be open, with its rate and block size set and processing resumed.

#include <functional>
#include <string>

#include "tools/render/midi_block_player.h"
#include "tools/render/render_stats.h"
#include "tools/vst_host/vst_hosted_effect.h"

// Receives each rendered block; false (with one line in error) stops the playback.
using VstBlockSink =
    std::function<bool(const float* left, const float* right, int frame_count, std::string* error)>;

bool vst_play_midi(VstHostedEffect& effect, const MidiFile& file, const MidiBlockPlayback& playback,
                   const VstBlockSink& sink, RenderStats* stats, std::string* error);
