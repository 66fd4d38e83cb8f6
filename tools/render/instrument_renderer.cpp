/*
 * Drives the synth offline and gathers its output, statistics and optional recording. Start builds
 * everything and queues the recorder's start message; then AddEvent fills the MIDI context and
 * RenderBlock consumes it, block after block; Finish stops the recorder and checks the file.
 * render_midi_file runs this whole sequence for one MIDI file. The synth, the context and the
 * message queue are shared by all these steps.
 */
#include "tools/render/instrument_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "kiv/core/kiv_fpu_guard.h"
#include "modular/midi_context.h"
#include "modules/analog/output/recorder.h"
#include "modules/analog/output/wav_file_writer.h"
#include "tools/render/midi_block_player.h"

namespace {

constexpr int kRootModuleId = 1;

}  // namespace

InstrumentRenderer::InstrumentRenderer() = default;

InstrumentRenderer::~InstrumentRenderer() {
  // The synth was given the context in Init, so it is destroyed while the context still exists.
  synth_.reset();
  midi_context_destroy(context_);
}

bool InstrumentRenderer::Start(const RenderOptions& options, std::string* error) {
  options_ = options;
  if (options.block_size < 1 || options.block_size > kMaxHostBlockSize) {
    *error = "the block size must lie in 1.." + std::to_string(kMaxHostBlockSize);
    return false;
  }
  context_ = midi_context_create();
  synth_.reset(new LyrantSynth());
  if (!context_) {
    *error = "out of memory for the MIDI context";
    return false;
  }
  // A single instrument: it plays the notes of every channel.
  midi_context_set_omni(context_, 1);
  if (!synth_->Init(0, 0, nullptr, &queue_, options.sample_rate, context_, options.sync,
                    options.voices, 2, options.seed)) {
    *error = "the instrument could not be built";
    return false;
  }
  // The preset is read only after Init, which builds the modules that take its state.
  if (!options.preset_text.empty()) {
    KivFpuGuard guard;
    std::istringstream preset(options.preset_text);
    synth_->ReadModuleState(kRootModuleId, preset, true);
  }
  left_.assign(static_cast<size_t>(options.block_size), 0.0f);
  right_.assign(static_cast<size_t>(options.block_size), 0.0f);
  if (!options.wav_path.empty()) {
    t_module* recorder = synth_->GetModule(synth_->GetModuleId(LyrantModule::recorder));
    // The cast yields null if the recorder's writer is of another type, and Start then fails
    // before any recording begins.
    writer_ = dynamic_cast<WavFileWriter*>(recorder_get_writer(recorder));
    if (!writer_ || !recorder_set_file_name(recorder, options.wav_path)) {
      *error = "the recorder cannot write " + options.wav_path;
      return false;
    }
    // This only queues the message; the synth takes it when the first block is processed, so the
    // recording starts with the first rendered frame.
    Post(recorder->id, recorder_start, 1);
    recording_ = true;
  }
  return true;
}

void InstrumentRenderer::Post(int module_id, int parameter_id, int position) {
  queue_.Push(message_make(message_int, parameter_id, module_id, position));
}

void InstrumentRenderer::AddEvent(int offset, const uint8_t* bytes, int size) {
  // Needs at least one byte. Data bytes a short message lacks become 0: a two-byte program change
  // gets 0 as its third.
  t_midi_event event{offset, bytes[0], size > 1 ? bytes[1] : uint8_t{0},
                     size > 2 ? bytes[2] : uint8_t{0}};
  midi_context_add_event(context_, event);
}

void InstrumentRenderer::RenderBlock(int frame_count) {
  // The host buffers hold block_size frames, so a larger request is cut to that and a negative one
  // becomes 0.
  frame_count = std::clamp(frame_count, 0, options_.block_size);
  // Offline, the renderer may wait for the disk: nothing is ever dropped.
  if (writer_) writer_->WaitForRoom(frame_count);
  float* outputs[2] = {left_.data(), right_.data()};
  {
    KivFpuGuard guard;
    synth_->Process(context_, outputs, frame_count, nullptr);
  }
  // The events belong to this block alone; left in place, they would be played again in the next
  // one.
  midi_context_clear(context_);
  stats_.AddHost(left_.data(), right_.data(), frame_count);
  // In a longer block the synth's volume outputs would not show the whole signal, so only the host
  // buffers are measured.
  if (frame_count <= kMaxBlockSize) {
    stats_.AddInner(synth_->GetVolumeOutput(0), synth_->GetVolumeOutput(1), frame_count);
  }
  if (options_.keep_samples) {
    all_left_.insert(all_left_.end(), left_.begin(), left_.begin() + frame_count);
    all_right_.insert(all_right_.end(), right_.begin(), right_.begin() + frame_count);
  }
}

bool InstrumentRenderer::Finish(std::string* error) {
  // Without a recording there is nothing to complete. Clearing the flag makes a second call
  // succeed at once.
  if (!recording_) return true;
  recording_ = false;
  const int recorder = synth_->GetModuleId(LyrantModule::recorder);
  Post(recorder, recorder_stop, 1);
  {
    KivFpuGuard guard;
    // Processing zero frames makes the synth read its queue without adding sound. This must come
    // before Flush, which would otherwise wait on a recording that had not been told to stop.
    synth_->Process(context_, nullptr, 0, nullptr);  // takes the stop message
  }
  if (!writer_->Flush()) {
    *error = "writing " + options_.wav_path + " took too long";
    return false;
  }
  const std::string failure = writer_->GetFailure();
  if (!failure.empty()) {
    *error = failure;
    return false;
  }
  // Lost frames count as failure even when the writer itself reports none, since the file would
  // then be shorter than the render.
  if (writer_->GetDroppedFrames() != 0) {
    *error = "frames were lost on the way to " + options_.wav_path;
    return false;
  }
  return true;
}

bool render_midi_file(const MidiFile& file, const RenderOptions& options, double max_tail_seconds,
                      InstrumentRenderer* renderer, std::string* error) {
  if (!renderer->Start(options, error)) return false;
  MidiBlockPlayback playback;
  playback.sample_rate = options.sample_rate;
  playback.block_size = options.block_size;
  playback.max_tail_seconds = max_tail_seconds;
  play_midi_blocks(
      file, playback,
      [&](int offset, const uint8_t* bytes, int size) { renderer->AddEvent(offset, bytes, size); },
      [&](int frames, const float** left, const float** right, std::string*) {
        // The player gets pointers to the renderer's own buffers, which the next block overwrites.
        renderer->RenderBlock(frames);
        *left = renderer->Left();
        *right = renderer->Right();
        return true;
      },
      error);
  return renderer->Finish(error);
}
