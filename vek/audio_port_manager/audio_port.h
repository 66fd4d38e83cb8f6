#pragma once
// The audio ports of a host form: an output port that calls the render callback once per device
// block, its properties (buffer size, sample rate, sample format and their limits) and, where
// the host has one, the source of the audio input. The bases answer neutral defaults so that each
// host form overrides only what its device has.

#include <atomic>
#include <cstdint>
#include <string>

#include "vek/audio_port_manager/port_notify.h"

class AudioPortManager;

// The device's settings, reached only through these operations.
class CAudioPortProperties {
 public:
  virtual ~CAudioPortProperties() = default;

  virtual int GetBufferSize() const = 0;
  virtual int GetMaxBufferSize() const { return -1; }
  virtual int GetMinBufferSize() const { return -1; }
  virtual int GetBufferSizeGranularity() const { return -1; }
  virtual void SetBufferSize(int frames) {}
  virtual void SetMinBufferSize(int frames) {}
  virtual void SetMaxBufferSize(int frames) {}
  virtual void SetBufferSizeGranularity(int frames) {}
  // Whether the three buffer-size limits carry the device's.
  virtual bool HasBufferSizeRange() const { return false; }

  virtual int GetSampleRate() const = 0;
  virtual int GetMaxSampleRate() const { return -1; }
  virtual int GetMinSampleRate() const { return -1; }
  // Every rate between the limits is possible (-1: not known).
  virtual int IsContinuousRate() const { return -1; }
  virtual void SetSampleRate(int hz) {}
  virtual void SetMinSampleRate(int hz) {}
  virtual void SetMaxSampleRate(int hz) {}
  virtual void SetContinuousRate(int flag) {}
  virtual bool HasSampleRateRange() const { return false; }

  // A mask of AudioSampleFormat ids, and the current id.
  virtual int GetSupportedFormats() const = 0;
  virtual int GetFormat() const = 0;
  virtual void SetFormat(int format) {}
  virtual void SetSupportedFormats(int mask) {}

  // Bits per sample of a format id (its mask bits 8/16/32 and their wider partners): 16, 24 or
  // 32; -1 for anything else.
  static int GetBitsPerSample(int format);
};

// The host's audio input as the synth reads it. A read position, kept by the caller, walks the
// left channel from Start; each read moves it on by what was read. Without input every read
// gives zeros and the position stays null.
class AudioInSource {
 public:
  virtual ~AudioInSource() = default;
  virtual const float* Start() = 0;
  virtual void ReadFrames(const float*& position, int frames, float* left, float* right) = 0;
  virtual void ReadLeft(const float*& position, int count, float* left) = 0;
  virtual void ReadFrame(const float*& position, float* left, float* right) = 0;
  virtual float ReadLeftSample(const float*& position) = 0;
};

class CAudioPort {
 public:
  virtual ~CAudioPort() = default;
  CAudioPort() = default;
  CAudioPort(const CAudioPort&) = delete;
  CAudioPort& operator=(const CAudioPort&) = delete;

  // Stores the device id, both callbacks with their user pointers and the owning manager.
  virtual bool Init(int device_id, AudioPortNotifyCallback notify, void* notify_user,
                    AudioPortRenderCallback render, void* render_user, AudioPortManager* owner);
  // Forgets the owner, the callbacks and the requests still pending; the device id becomes -1.
  virtual int Close();
  virtual void RefreshDevices() {}
  virtual int GetDeviceCount() const { return 1; }
  virtual std::string GetDriverName(int device) const { return std::string(); }
  virtual std::string GetDeviceName(int device) const { return std::string(); }
  // The name stored as "Audio_Default" when the user picks this device.
  virtual std::string GetDeviceShortName(int device) const { return std::string(); }
  // The same properties object seen as this port's own properties class; none by default.
  virtual CAudioPortProperties* CastProperties(CAudioPortProperties* properties) {
    return nullptr;
  }
  virtual bool HasControlPanel() const { return false; }
  // In milliseconds; -1 when the port cannot tell.
  virtual int GetLatency() const { return -1; }
  virtual int ComputeLatency(int frames, int sample_rate) const { return -1; }

  // Requests go to the notification callback at once, each counted as pending until the port
  // applies it (or the callback refuses it, answering below 0); nothing happens without a
  // callback.
  virtual void RequestBufferSize(int frames);
  virtual void RequestSampleRate(int hz);
  virtual void RequestFormat(int format);
  virtual void RequestRestart();

  // The application's answers to the requests.
  virtual bool ApplyBufferSize(int frames) { return AcknowledgeRequest(); }
  virtual bool ApplySampleRate(int hz) { return AcknowledgeRequest(); }
  virtual bool ApplyFormat(int format) { return AcknowledgeRequest(); }
  virtual bool ApplyRestart() { return true; }
  // Called on a port made again before Init, with the buffer size it is to take.
  virtual void PresetBufferSize(int frames) {}

  virtual CAudioPortProperties* GetProperties() { return nullptr; }
  virtual bool ShowControlPanel(void* parent_window) { return false; }
  virtual AudioInSource* GetAudioInSource() { return nullptr; }

  // One request fewer pending, never fewer than none; true.
  bool AcknowledgeRequest();
  int GetPendingRequestCount() const { return pending_requests_.load(); }
  int GetDeviceId() const { return device_id_; }
  AudioPortManager* GetOwner() const { return owner_; }

 protected:
  // Renders one block through the render callback (on the audio thread); -1 without one.
  int Render(intptr_t first_argument, int frame_count, float** outputs);

 private:
  void Request(int32_t type, intptr_t value);

  AudioPortManager* owner_ = nullptr;
  AudioPortNotifyCallback notify_ = nullptr;
  AudioPortRenderCallback render_ = nullptr;
  void* notify_user_ = nullptr;
  void* render_user_ = nullptr;
  int device_id_ = -1;
  // Requests come from driver threads, acknowledgements from the thread that handles them.
  std::atomic<int> pending_requests_{0};
};
