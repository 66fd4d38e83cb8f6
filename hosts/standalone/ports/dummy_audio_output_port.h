#pragma once
// The silent output, the audio system "None": one output port whose thread calls the render
// callback with blocks of 1536 frames and throws the samples away, so that the instrument keeps
// running (its recorder, meters and MIDI) when no sound device can or should be used. It is the
// last port of the list, the one the port manager falls back to when every device fails.
//
// The thread renders in real time at the rate its properties report: a block follows the one
// before by the block's duration, never faster, so that tempo-following modules, MIDI timing and
// the CPU see what a sound card would give them.

#include <atomic>
#include <chrono>

#include "kiv/core/kiv_thread.h"
#include "vek/audio_port_manager/audio_port.h"

class CDummyAudioPortProperties : public CAudioPortProperties {
 public:
  static constexpr int kBufferSize = 64;
  static constexpr int kSampleRate = 44100;

  int GetBufferSize() const override { return kBufferSize; }
  int GetMaxBufferSize() const override { return kBufferSize; }
  int GetMinBufferSize() const override { return kBufferSize; }
  int GetBufferSizeGranularity() const override { return 0; }
  int GetSampleRate() const override { return kSampleRate; }
  int GetMaxSampleRate() const override { return kSampleRate; }
  int GetMinSampleRate() const override { return kSampleRate; }
  int IsContinuousRate() const override { return 0; }
  int GetSupportedFormats() const override { return kAudioFormatFloat32; }
  int GetFormat() const override { return kAudioFormatFloat32; }
  bool HasBufferSizeRange() const override { return false; }
  bool HasSampleRateRange() const override { return false; }
};

// When the silent output's next block is due: one block's duration after the one before, and
// never a burst to catch up after a stall (a late block starts the count afresh).
class DummyOutputPace {
 public:
  using Clock = std::chrono::steady_clock;
  // How late the thread may fall behind before it stops catching up.
  static constexpr int kMaxLateBlocks = 4;

  DummyOutputPace(int frames, int sample_rate);

  // The first block is due now.
  void Begin(Clock::time_point now) { due_ = now; }
  // How long to wait before the due block at `now` (zero when it is due).
  Clock::duration Wait(Clock::time_point now) const;
  // The block went out at `now`: the next one is due one block later.
  void BlockDone(Clock::time_point now);

  Clock::duration GetBlockDuration() const { return block_; }

 private:
  Clock::duration block_;
  Clock::time_point due_;
};

class CDummyAudioOutputPort : public CAudioPort {
 public:
  static constexpr int kFrames = 1536;
  // The thread looks at its running flag at least this often while it waits.
  static constexpr int kMaxSleepMilliseconds = 10;

  CDummyAudioOutputPort();
  // Closes the port: the thread has ended when the object goes.
  ~CDummyAudioOutputPort() override;

  // The base's, then the thread starts; false when it cannot (or the port is open already).
  bool Init(int device_id, AudioPortNotifyCallback notify, void* notify_user,
            AudioPortRenderCallback render, void* render_user, AudioPortManager* owner) override;
  // Returns once the thread has finished its last block.
  int Close() override;

  int GetDeviceCount() const override { return 1; }
  std::string GetDriverName(int device) const override { return "No driver"; }
  std::string GetDeviceName(int device) const override { return "No audio output"; }
  std::string GetDeviceShortName(int device) const override { return "None"; }
  CAudioPortProperties* GetProperties() override { return &properties_; }

  bool IsThreadRunning() { return thread_.IsRunning(); }
  // Blocks rendered since the port opened.
  long GetBlockCount() const { return blocks_.load(); }

 private:
  static unsigned ThreadBody(KivThread* thread, void* port);
  void RenderLoop();
  void StopThread();

  CDummyAudioPortProperties properties_;
  float left_[kFrames] = {};
  float right_[kFrames] = {};
  std::atomic<bool> running_{false};
  std::atomic<long> blocks_{0};
  KivThread thread_;
};
