#pragma once
// The DirectSound output's settings as the port manager and the latency dialog see them: buffer
// size, sample rate and sample format with their limits. They start from the registry; the
// device's capabilities set the rate limits and the supported formats when a device opens.

#include "vek/audio_port_manager/audio_port.h"

class CDSoundAudioPortProperties : public CAudioPortProperties {
 public:
  // Below this a saved buffer size is not taken: the default is used instead.
  static constexpr int kSmallestSavedBufferSize = 32;

  // Reads the three settings from the registry.
  CDSoundAudioPortProperties();

  int GetBufferSize() const override { return buffer_size_; }
  int GetMaxBufferSize() const override { return max_buffer_size_; }
  int GetMinBufferSize() const override { return min_buffer_size_; }
  int GetBufferSizeGranularity() const override { return granularity_; }
  void SetBufferSize(int frames) override { buffer_size_ = frames; }
  void SetMinBufferSize(int frames) override { min_buffer_size_ = frames; }
  void SetMaxBufferSize(int frames) override { max_buffer_size_ = frames; }
  void SetBufferSizeGranularity(int frames) override { granularity_ = frames; }
  bool HasBufferSizeRange() const override { return true; }

  int GetSampleRate() const override { return sample_rate_; }
  int GetMaxSampleRate() const override { return max_sample_rate_; }
  int GetMinSampleRate() const override { return min_sample_rate_; }
  int IsContinuousRate() const override { return continuous_rate_ ? 1 : 0; }
  void SetSampleRate(int hz) override { sample_rate_ = hz; }
  void SetMinSampleRate(int hz) override { min_sample_rate_ = hz; }
  void SetMaxSampleRate(int hz) override { max_sample_rate_ = hz; }
  void SetContinuousRate(int flag) override { continuous_rate_ = flag != 0; }
  bool HasSampleRateRange() const override { return true; }

  int GetSupportedFormats() const override { return supported_formats_; }
  int GetFormat() const override { return format_; }
  void SetFormat(int format) override { format_ = format; }
  void SetSupportedFormats(int mask) override { supported_formats_ = mask; }

  // The format id of a bit depth (24 -> 16, 32 -> 32, anything else 16 bits -> 8), and back.
  static int FormatOfBits(int bits);
  static int BitsOfFormat(int format);

 private:
  int format_;
  int supported_formats_ = 0;
  int buffer_size_;
  int sample_rate_;
  int min_buffer_size_ = 64;
  int min_sample_rate_ = 22100;
  int max_buffer_size_ = 2048;
  int max_sample_rate_ = 96000;
  int granularity_ = 64;
  bool continuous_rate_ = false;
};
