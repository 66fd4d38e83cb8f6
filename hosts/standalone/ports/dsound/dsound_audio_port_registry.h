#pragma once
// The DirectSound output's settings in the process's settings object: "Sampling_Rate" (Hz),
// "Buffer_Size" (frames) and "Audio_Format" (bits per sample), each kept within its range both
// when read and when written.

#include "kiv/services/kiv_registry.h"

class DSoundAudioPortRegistry : public virtual KivRegistry {
 public:
  static constexpr int kDefaultSampleRate = 44100;
  static constexpr int kMinSampleRate = 22050;
  static constexpr int kMaxSampleRate = 96000;
  static constexpr int kDefaultBufferSize = 1024;
  static constexpr int kMinBufferSize = 10;
  static constexpr int kMaxBufferSize = 2048;
  static constexpr int kDefaultBits = 16;

  // Missing values (or no process registry with this section) read as the defaults.
  static int GetSampleRate();
  static int GetBufferSize();
  static int GetBits();
  static void SetSampleRate(int hz);
  static void SetBufferSize(int frames);
  static void SetBits(int bits);

  static int ClampSampleRate(int hz);
  static int ClampBufferSize(int frames);
  // 16, 24 or 32; any other value is 16.
  static int ValidBits(int bits);
};
