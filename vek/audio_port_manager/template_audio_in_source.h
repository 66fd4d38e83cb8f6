#pragma once
// A host's audio input read as the synth reads it (AudioInSource): a left and a right channel of
// samples at a fixed stride, converted to float as sample * kGain + kOffset. The VST form hands
// over two separate float channels (stride 1); the DirectX form one interleaved stereo buffer
// (the right channel one sample after the left, stride 2).
//
// A read position, kept by the caller, walks the left channel from Start; the right sample is
// at the same distance from the right channel's start. Without input every read gives zeros
// and the position stays null.

#include "vek/audio_port_manager/audio_port.h"

template <class Sample, int kGain, int kOffset, int kStride>
class TemplateAudioInSource : public AudioInSource {
 public:
  // Both channels or neither (null): a host that gives one channel gives no input.
  void SetChannels(const Sample* left, const Sample* right) {
    if (!left || !right) left = right = nullptr;
    left_ = left;
    right_ = right;
  }

  const float* Start() override { return reinterpret_cast<const float*>(left_); }

  void ReadFrames(const float*& position, int frames, float* left, float* right) override {
    for (int i = 0; i < frames; ++i) ReadFrame(position, &left[i], &right[i]);
  }

  void ReadLeft(const float*& position, int count, float* left) override {
    for (int i = 0; i < count; ++i) left[i] = ReadLeftSample(position);
  }

  void ReadFrame(const float*& position, float* left, float* right) override {
    const Sample* at = Cursor(position);
    if (!at) {
      *left = *right = 0.0f;
      return;
    }
    *left = Convert(*at);
    *right = Convert(right_[at - left_]);
    position = reinterpret_cast<const float*>(at + kStride);
  }

  float ReadLeftSample(const float*& position) override {
    const Sample* at = Cursor(position);
    if (!at) return 0.0f;
    position = reinterpret_cast<const float*>(at + kStride);
    return Convert(*at);
  }

 private:
  // The position as a sample of the left channel; null without input.
  const Sample* Cursor(const float*& position) const {
    if (!left_ || !position) {
      position = nullptr;
      return nullptr;
    }
    return reinterpret_cast<const Sample*>(position);
  }
  static float Convert(Sample sample) {
    return static_cast<float>(sample) * kGain + static_cast<float>(kOffset);
  }

  const Sample* left_ = nullptr;
  const Sample* right_ = nullptr;
};
