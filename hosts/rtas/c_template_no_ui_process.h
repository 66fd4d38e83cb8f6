#pragma once
// Lyrant's process: one instance in the host, running the VST build of the instrument through
// the kit's VST host. Construction loads the VST build beside the plug-in file and brings its
// effect to life at the host's rate and buffer size; a change of the host's buffer size
// suspends the effect, hands it the new block size and resumes it; destruction switches the
// effect off, closes it and unloads the VST build.
//
// Render calls never wait: while the buffer size changes on another thread they answer
// silence. A render call longer than the effect's block size, or than the process's channel
// buffers, is rendered in slices, with each MIDI event in the slice that holds its frame.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "hosts/rtas/kit/c_effect_process.h"
#include "hosts/rtas/kit/fx_shared.h"
#include "hosts/rtas/kit/vst_host_wrapper.h"

class CTemplateNoUIProcess : public CEffectProcess, private FxSharedListener {
 public:
  // The length of each of the process's own channel buffers (16384 bytes).
  static constexpr int32_t kChannelFrames = 4096;
  // The rate when the host has told none.
  static constexpr double kDefaultSampleRate = 44100;

  CTemplateNoUIProcess(const RtasEffectType& type, double host_sample_rate);
  ~CTemplateNoUIProcess() override;

  void Render(const float* const* inputs, float* const* outputs, int32_t frames) override;

 private:
  // While one lives, render calls answer silence; it waits for a render call in progress.
  class RenderHold;

  void BufferSizeChanged(int32_t frames) override;
  // Hands the effect the block size for a host buffer size (0: not told).
  void ApplyBlockSize(int32_t buffer_size);
  void RenderSlice(const float* const* inputs, float* const* outputs, int32_t start,
                   int32_t frames, bool last, int* next_event);
  void Silence(float* const* outputs, int32_t frames) const;

  VstHostWrapper wrapper_;
  // The effect's outputs: a zeroed buffer for each, taking what the layout has no channel for,
  // and the channels handed to each processing call.
  std::vector<std::unique_ptr<float[]>> channel_buffers_;
  std::vector<float*> channels_;
  // The effect's inputs: the layout's channels, silence for the rest.
  std::vector<float> silence_;
  std::vector<float*> inputs_;
  int32_t block_size_ = 0;
  std::atomic<int32_t> slice_frames_{kChannelFrames};

  std::atomic<int> rendering_{0};
  std::atomic<int> holding_{0};
  std::mutex change_mutex_;
};
