#pragma once
// Plays MIDI through the instrument (LyrantSynth) offline, block by block, as a host would:
// events go into the MIDI context with their offsets, each block renders under the
// floating-point guard into a pair of host buffers, and the recorder writes the WAV file through
// its own writer. The render tool, the end-to-end tests and the benchmarks all render here.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kiv/services/kiv_synth_queue.h"
#include "modules/analog/graph/lyrant_synth.h"
#include "tools/render/midi_file.h"
#include "tools/render/render_stats.h"

class CSyncInputPort;
struct MidiContext;
class WavFileWriter;

constexpr uint32_t kRenderDefaultSeed = 1;

struct RenderOptions {
  int sample_rate = 44100;
  int voices = 32;
  uint32_t seed = kRenderDefaultSeed;
  int block_size = 256;
  // The state text of the whole instrument (a preset); empty keeps the graph's own defaults.
  std::string preset_text;
  // The WAV file the recorder writes (UTF-8 path); empty for none.
  std::string wav_path;
  // Keep every rendered sample (tests).
  bool keep_samples = false;
  // The host's transport, which its owner advances before each block; none for a fixed tempo.
  CSyncInputPort* sync = nullptr;
};

class InstrumentRenderer {
 public:
  // A block of at most one sub-block of the synth shows the renderer the whole signal before
  // the limiter; a longer one (a host's large block) is measured at the host's buffers alone.
  static constexpr int kMaxBlockSize = Synth::kSubBlockSize;
  static constexpr int kMaxHostBlockSize = 8192;

  InstrumentRenderer();
  ~InstrumentRenderer();
  InstrumentRenderer(const InstrumentRenderer&) = delete;
  InstrumentRenderer& operator=(const InstrumentRenderer&) = delete;

  // Builds the synth, reads the preset and starts the recording. False with one line.
  bool Start(const RenderOptions& options, std::string* error);
  // A channel message for the next block, at a frame offset inside it.
  void AddEvent(int offset, const uint8_t* bytes, int size);
  // One host block of up to the options' block size; the events added go with it.
  void RenderBlock(int frame_count);
  // Stops the recording and completes the file. False with one line.
  bool Finish(std::string* error);

  LyrantSynth& GetSynth() { return *synth_; }
  // Hands a panel message to the synth's queue (applied at the start of the next block).
  void Post(int module_id, int parameter_id, int position);
  const float* Left() const { return left_.data(); }
  const float* Right() const { return right_.data(); }
  const RenderStats& Stats() const { return stats_; }
  // Every sample rendered, when the options asked for them.
  const std::vector<float>& AllLeft() const { return all_left_; }
  const std::vector<float>& AllRight() const { return all_right_; }
  int GetSampleRate() const { return options_.sample_rate; }

 private:
  RenderOptions options_;
  MidiContext* context_ = nullptr;
  KivSimpleSynthQueue queue_;
  std::unique_ptr<LyrantSynth> synth_;
  WavFileWriter* writer_ = nullptr;  // the recorder's
  bool recording_ = false;
  std::vector<float> left_, right_;
  std::vector<float> all_left_, all_right_;
  RenderStats stats_;
};

// Renders the whole file, then its tail until the output has stayed silent for a quarter of a
// second (at most `max_tail_seconds`). False with one line.
bool render_midi_file(const MidiFile& file, const RenderOptions& options, double max_tail_seconds,
                      InstrumentRenderer* renderer, std::string* error);
