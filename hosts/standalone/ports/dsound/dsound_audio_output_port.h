#pragma once
// The DirectSound output: a looping secondary buffer divided into a ring of equal blocks, filled
// from a periodic multimedia timer at time-critical priority, each block rendered through the
// port's render callback just before the device's write cursor reaches it (dsound_block_ring.h).
//
// The device list is built once per refresh, and each device is measured then: how far its
// write cursor runs ahead of its play cursor, which sizes the ring and the latency the port
// reports. The settings (buffer size, rate, format) come from the registry and change through
// the latency dialog (dsound_latency_dialog.h).
//
// DirectSound is reached through two entries of its library taken at run time (creation and
// enumeration); tests hand the port entries of their own to make each step fail.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/standalone/ports/dsound/dsound_audio_port_properties.h"
#include "hosts/standalone/ports/dsound/dsound_block_ring.h"
#include "vek/audio_port_manager/audio_port.h"

struct IDirectSound;
struct IDirectSoundBuffer;
struct IUnknown;
struct _GUID;

// The two entries of the DirectSound library the port uses, as its exports 1 and 2 give them.
struct DSoundEntries {
  using Create = long(__stdcall*)(const _GUID* device, IDirectSound** object, IUnknown* outer);
  using EnumerateCallback = int(__stdcall*)(_GUID* device, const char* description,
                                            const char* module, void* context);
  using Enumerate = long(__stdcall*)(EnumerateCallback callback, void* context);
  Create create = nullptr;
  Enumerate enumerate = nullptr;

  // The system's library (both null when it is missing), or the override.
  static DSoundEntries System();
  // Tests: the entries every port made afterwards takes; null gives the system's again.
  static void Override(const DSoundEntries* entries);
};

// A DirectSound device of the process-wide list.
struct DSoundDevice {
  std::string name;
  std::string short_name;
  uint8_t guid[16] = {};
  // The largest step of the write cursor between two timer ticks, and the largest distance of
  // the write cursor ahead of the play cursor, in bytes, as measured when the list was built.
  int write_advance = 0;
  int write_distance = 0;
};

class CDSoundAudioOutputPort : public CAudioPort {
 public:
  static constexpr int kMaxDevices = 32;
  static constexpr int kMeasureFrames = 4410;
  static constexpr int kMeasureAttempts = 2;

  CDSoundAudioOutputPort();
  explicit CDSoundAudioOutputPort(const DSoundEntries& entries);
  // Stops and releases everything.
  ~CDSoundAudioOutputPort() override;

  bool Init(int device_id, AudioPortNotifyCallback notify, void* notify_user,
            AudioPortRenderCallback render, void* render_user, AudioPortManager* owner) override;
  int Close() override;
  void RefreshDevices() override;
  int GetDeviceCount() const override;
  std::string GetDriverName(int device) const override { return "DirectSound"; }
  std::string GetDeviceName(int device) const override;
  std::string GetDeviceShortName(int device) const override;
  CAudioPortProperties* CastProperties(CAudioPortProperties* properties) override;
  bool HasControlPanel() const override { return true; }
  int GetLatency() const override;
  int ComputeLatency(int frames, int sample_rate) const override;

  bool ApplyBufferSize(int frames) override;
  bool ApplySampleRate(int hz) override;
  bool ApplyFormat(int format) override;
  // Stops, makes the buffers again with the current settings and starts; false when either
  // failed (the port then plays nothing until it is closed or restarted).
  bool ApplyRestart() override;
  CAudioPortProperties* GetProperties() override { return &properties_; }
  // The latency dialog, modal; true.
  bool ShowControlPanel(void* parent_window) override;

  // The process-wide device list (GUI thread).
  static const std::vector<DSoundDevice>& Devices();
  // Tests: a list as a measurement would leave it.
  static void SetDevices(const std::vector<DSoundDevice>& devices);

  bool IsOpen() const { return sound_ != nullptr; }
  bool IsTimerRunning() const { return timer_id_ != 0; }
  const DSoundRing& GetRing() const { return ring_; }
  // Blocks filled, and blocks whose time came before they were filled, since the last start.
  long GetBlockCount() const { return blocks_.load(); }
  long GetUnderrunCount() const { return underruns_.load(); }
  // The write cursor's largest step since the last start (bytes); read while the port is closed
  // or stopped.
  long GetLargestCursorStep() const { return schedule_.GetLargestStep(); }

 private:
  bool CreateSound(const uint8_t* guid);
  void ReadCapabilities();
  // The ring for the current settings on the open device's measured cursors.
  bool CreateBuffers();
  void ReleaseBuffers();
  bool Start();
  void Stop();
  void ReleaseAll();
  bool ClearSecondary();
  // One device's cursors watched for a while (RefreshDevices).
  void Measure(DSoundDevice& device);
  void MeasureOnce(DSoundDevice& device);

  static void __stdcall FillTick(unsigned id, unsigned message, uintptr_t user, uintptr_t,
                                 uintptr_t);
  static void __stdcall MeasureTick(unsigned id, unsigned message, uintptr_t user, uintptr_t,
                                    uintptr_t);
  void Fill();
  void MeasureCursors();
  void RaisePriorityOnce();

  DSoundEntries entries_;
  CDSoundAudioPortProperties properties_;
  uint8_t guid_[16] = {};
  std::string name_;
  int write_distance_ = 0;
  int write_advance_ = 0;
  DSoundRing ring_;
  int bits_ = 16;
  unsigned timer_period_ = 1;
  bool period_begun_ = false;
  unsigned timer_id_ = 0;
  std::atomic<bool> priority_raised_{false};
  std::atomic<bool> busy_{false};
  IDirectSound* sound_ = nullptr;
  IDirectSoundBuffer* primary_ = nullptr;
  IDirectSoundBuffer* secondary_ = nullptr;
  std::vector<float> left_;
  std::vector<float> right_;
  DSoundFillSchedule schedule_;
  std::atomic<long> blocks_{0};
  std::atomic<long> underruns_{0};

  // The measurement's watch of the cursors.
  struct Watch {
    bool started = false;
    uint32_t last_write = 0;
    uint32_t last_tick = 0;
    int next_block = 0;
    int largest_advance = 0;
    int largest_distance = 0;
    uint32_t largest_interval = 0;
  } watch_;
};
