#pragma once
// The DirectX form's audio output: each block the engine renders into two buffers of the port's
// own, which are then converted into the host's output sample in the sample format of the
// connection, or of a format the sample announces itself (16-, 24- or 32-bit integer, or float).
// The host's input sample is the engine's audio input (interleaved stereo floats).

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "vek/audio_port_manager/audio_port.h"
#include "vek/audio_port_manager/template_audio_in_source.h"

// The fields of a wave format (WAVEFORMATEX) the port reads.
struct DxiWaveFormat {
  uint16_t format_tag;  // 1 PCM, 3 IEEE float
  uint16_t channels;
  uint32_t samples_per_second;
  uint16_t block_align;
  uint16_t bits_per_sample;
};

// The sample format id (AudioSampleFormat) of a stereo wave format: PCM of 16, 24 or 32 bits or
// 32-bit float; 0 for any other format.
int dxi_sample_format_of(const DxiWaveFormat& format);

class CDirectXAudioPortProperties : public CAudioPortProperties {
 public:
  int GetBufferSize() const override { return buffer_size_.load(std::memory_order_relaxed); }
  void SetBufferSize(int frames) override { buffer_size_.store(frames, std::memory_order_relaxed); }
  int GetSampleRate() const override { return sample_rate_.load(std::memory_order_relaxed); }
  void SetSampleRate(int hz) override { sample_rate_.store(hz, std::memory_order_relaxed); }
  // 16-, 24-, 32-bit integers and float.
  int GetSupportedFormats() const override { return 0x2038; }
  int GetFormat() const override { return format_.load(std::memory_order_relaxed); }
  // Takes the four supported ids; any other changes nothing.
  void SetFormat(int format) override;

 private:
  std::atomic<int> buffer_size_{1024};
  std::atomic<int> sample_rate_{44100};
  std::atomic<int> format_{kAudioFormatFloat32};
};

using DirectXAudioInSource = TemplateAudioInSource<float, 1, 0, 2>;

class CDirectXAudioOutputPort : public CAudioPort {
 public:
  // The longest block the port renders; a longer one is left silent.
  static constexpr int kMaxFrames = 32768;

  bool ApplyBufferSize(int frames) override;
  bool ApplySampleRate(int hz) override;
  void PresetBufferSize(int frames) override { properties_.SetBufferSize(frames); }
  CAudioPortProperties* GetProperties() override { return &properties_; }
  AudioInSource* GetAudioInSource() override { return &source_; }

  // Streaming thread: renders a block of frames into the host's output data (host_bytes long,
  // silent already) and answers whether it did. input is the host's interleaved stereo input
  // for the block, or null. announced is the wave format the output sample announces for itself,
  // or null: a format the port cannot write leaves the block silent. The block is left silent
  // too when it is longer than kMaxFrames. Nothing is written past host_bytes.
  bool Render(const float* input, void* host_data, size_t host_bytes, int frames,
              const DxiWaveFormat* announced);
  // Converts frames of the render buffers into the host's data in the current format; false
  // when the format is none of the four.
  bool ConvertOutput(const float* left, const float* right, int frames);
  // Bytes the current format writes per frame, and so the data length of a rendered block.
  int GetFrameBytes() const;

 private:
  CDirectXAudioPortProperties properties_;
  DirectXAudioInSource source_;
  uint8_t* host_data_ = nullptr;
  size_t host_bytes_ = 0;
  float left_[kMaxFrames] = {};
  float right_[kMaxFrames] = {};
};
