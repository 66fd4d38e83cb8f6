#include "tools/render/instrument_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "kiv/kiv_fpu_guard.h"
#include "modular/midi_context.h"
#include "modules/analog/recorder.h"
#include "modules/analog/wav_file_writer.h"

namespace {

constexpr int kRootModuleId = 1;
constexpr float kSilence = 1e-4f;  // -80 dB
constexpr double kSilentTailSeconds = 0.25;

}  // namespace

namespace {

// Counts what is not a normal number and answers the peak of the rest.
float Scan(const float* samples, int frame_count, int64_t* non_finite, int64_t* subnormal) {
  float peak = 0;
  for (int i = 0; i < frame_count; ++i) {
    const float x = samples[i];
    if (!std::isfinite(x)) {
      ++*non_finite;
      continue;
    }
    if (std::fpclassify(x) == FP_SUBNORMAL) ++*subnormal;
    peak = std::max(peak, std::fabs(x));
  }
  return peak;
}

}  // namespace

void RenderStats::AddHost(const float* left, const float* right, int frame_count) {
  for (const float* channel : {left, right}) {
    peak = std::max(peak, Scan(channel, frame_count, &non_finite, &subnormal));
    for (int i = 0; i < frame_count; ++i) {
      uint32_t bits;
      std::memcpy(&bits, &channel[i], sizeof bits);
      for (int byte = 0; byte < 4; ++byte) {
        hash = (hash ^ ((bits >> (8 * byte)) & 0xFF)) * 1099511628211ull;
      }
    }
  }
  frames += frame_count;
}

void RenderStats::AddInner(const float* left, const float* right, int frame_count) {
  for (const float* channel : {left, right}) {
    inner_peak = std::max(inner_peak, Scan(channel, frame_count, &non_finite, &subnormal));
  }
}

InstrumentRenderer::InstrumentRenderer() = default;

InstrumentRenderer::~InstrumentRenderer() {
  synth_.reset();
  midi_context_destroy(context_);
}

bool InstrumentRenderer::Start(const RenderOptions& options, std::string* error) {
  options_ = options;
  if (options.block_size < 1 || options.block_size > kMaxBlockSize) {
    *error = "the block size must lie in 1.." + std::to_string(kMaxBlockSize);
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
  if (!synth_->Init(0, 0, nullptr, &queue_, options.sample_rate, context_, nullptr,
                    options.voices, 2, options.seed)) {
    *error = "the instrument could not be built";
    return false;
  }
  if (!options.preset_text.empty()) {
    KivFpuGuard guard;
    std::istringstream preset(options.preset_text);
    synth_->ReadModuleState(kRootModuleId, preset, true);
  }
  left_.assign(static_cast<size_t>(options.block_size), 0.0f);
  right_.assign(static_cast<size_t>(options.block_size), 0.0f);
  if (!options.wav_path.empty()) {
    t_module* recorder = synth_->GetModule(synth_->GetModuleId(LyrantModule::recorder));
    writer_ = dynamic_cast<WavFileWriter*>(recorder_get_writer(recorder));
    if (!writer_ || !recorder_set_file_name(recorder, options.wav_path)) {
      *error = "the recorder cannot write " + options.wav_path;
      return false;
    }
    Post(recorder->id, recorder_start, 1);
    recording_ = true;
  }
  return true;
}

void InstrumentRenderer::Post(int module_id, int parameter_id, int position) {
  queue_.Push(message_make(message_int, parameter_id, module_id, position));
}

void InstrumentRenderer::AddEvent(int offset, const uint8_t* bytes, int size) {
  t_midi_event event{offset, bytes[0], size > 1 ? bytes[1] : uint8_t{0},
                     size > 2 ? bytes[2] : uint8_t{0}};
  midi_context_add_event(context_, event);
}

void InstrumentRenderer::RenderBlock(int frame_count) {
  frame_count = std::clamp(frame_count, 0, options_.block_size);
  // Offline, the renderer may wait for the disk: nothing is ever dropped.
  if (writer_) writer_->WaitForRoom(frame_count);
  float* outputs[2] = {left_.data(), right_.data()};
  {
    KivFpuGuard guard;
    synth_->Process(context_, outputs, frame_count, nullptr);
  }
  midi_context_clear(context_);
  stats_.AddHost(left_.data(), right_.data(), frame_count);
  stats_.AddInner(synth_->GetVolumeOutput(0), synth_->GetVolumeOutput(1), frame_count);
  if (options_.keep_samples) {
    all_left_.insert(all_left_.end(), left_.begin(), left_.begin() + frame_count);
    all_right_.insert(all_right_.end(), right_.begin(), right_.begin() + frame_count);
  }
}

bool InstrumentRenderer::Finish(std::string* error) {
  if (!recording_) return true;
  recording_ = false;
  const int recorder = synth_->GetModuleId(LyrantModule::recorder);
  Post(recorder, recorder_stop, 1);
  {
    KivFpuGuard guard;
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
  if (writer_->GetDroppedFrames() != 0) {
    *error = "frames were lost on the way to " + options_.wav_path;
    return false;
  }
  return true;
}

bool render_midi_file(const MidiFile& file, const RenderOptions& options, double max_tail_seconds,
                      InstrumentRenderer* renderer, std::string* error) {
  if (!renderer->Start(options, error)) return false;
  const double rate = options.sample_rate;
  const int64_t end = static_cast<int64_t>(std::ceil(file.duration_seconds * rate));
  const int64_t tail_limit = end + static_cast<int64_t>(max_tail_seconds * rate);
  const int64_t silent_needed = static_cast<int64_t>(kSilentTailSeconds * rate);
  int64_t silent = 0;
  size_t next = 0;
  for (int64_t start = 0;; start += options.block_size) {
    if (start >= end && (silent >= silent_needed || start >= tail_limit)) break;
    const int frames = options.block_size;
    for (; next < file.events.size(); ++next) {
      const MidiFileEvent& event = file.events[next];
      const int64_t at = std::llround(event.seconds * rate);
      if (at >= start + frames) break;
      renderer->AddEvent(static_cast<int>(std::max<int64_t>(at - start, 0)), event.bytes,
                         event.size);
    }
    renderer->RenderBlock(frames);
    bool quiet = true;
    for (int i = 0; i < frames && quiet; ++i) {
      quiet = std::fabs(renderer->Left()[i]) < kSilence && std::fabs(renderer->Right()[i]) < kSilence;
    }
    silent = quiet ? silent + frames : 0;
  }
  return renderer->Finish(error);
}
