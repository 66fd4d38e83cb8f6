#pragma once
// The ASIO output: every stereo pair of output channels of every installed ASIO driver is one
// output port. The driver renders through callbacks on its own thread: at each buffer switch the
// port renders the driver's buffer size in chunks of at most 4096 frames and converts them into
// the driver's sample type. The driver's requests (reset, a new sample rate) are taken on its
// thread and handed to the application by a one-second GUI timer.
//
// One driver is loaded per process (asio_host.h), and one ASIO port uses it at a time: the port
// manager keeps one output open, and a second ASIO port cannot open while the first holds the
// driver. Every failure while opening unwinds what was done: no driver stays loaded, started or
// counted open. Callbacks that a driver makes after the port closed find no port and do nothing.

#include <atomic>
#include <string>
#include <vector>

#include "hosts/standalone/ports/asio/asio_interface.h"
#include "kiv/services/kiv_timer.h"
#include "vek/audio_port_manager/audio_port.h"

class CAsioAudioOutputPort;

// One output port of the table: a channel pair of a driver.
struct AsioOutputEntry {
  int number = 0;
  int pair = 0;  // channels 2 * pair and 2 * pair + 1
  std::string driver_name;
  std::string display_name;  // "ASIO " and the first channel's name, at most 63 characters
};

// What the process knows of its one loaded driver.
struct AsioDriverContext {
  static constexpr int kMaxOutputs = 32;
  static constexpr int kMaxBuffers = 64;
  static constexpr int kRenderFrames = 4096;

  AsioDriverInfo info{};
  int32_t inputs = 0;
  int32_t outputs = 0;
  int outputs_considered = 0;
  int32_t min_buffer_size = 0;
  int32_t max_buffer_size = 0;
  int32_t preferred_buffer_size = 0;
  int32_t granularity = 0;
  // Written on the GUI thread, read on the driver's thread.
  std::atomic<double> sample_rate{44100.0};
  bool post_output = false;
  int open_count = 0;
  AsioBufferInfo buffers[kMaxBuffers]{};
  int buffer_count = 0;
  AsioChannelInfo channels[kMaxBuffers]{};
  int32_t input_latency = 0;
  int32_t output_latency = 0;
  bool started = false;
  // The port the driver's callbacks serve, and how many callbacks are inside it.
  std::atomic<CAsioAudioOutputPort*> current_port{nullptr};
  std::atomic<int> callbacks_running{0};
  float left[kRenderFrames] = {};
  float right[kRenderFrames] = {};
  float* render[2] = {left, right};

  static AsioDriverContext& Get();
};

class CAsioAudioPortProperties : public CAudioPortProperties {
 public:
  int GetBufferSize() const override;
  int GetMaxBufferSize() const override;
  int GetMinBufferSize() const override;
  int GetBufferSizeGranularity() const override;
  int GetSampleRate() const override;
  // Asks the driver for the rate.
  void SetSampleRate(int hz) override;
  int GetSupportedFormats() const override { return kAudioFormatFloat32; }
  int GetFormat() const override { return kAudioFormatFloat32; }
};

class CAsioAudioOutputPort : public CAudioPort, public KivTimerCallback, public KivTimerClient {
 public:
  static constexpr int kMaxEntries = 64;
  static constexpr int kMaxDriverNames = 32;
  static constexpr int kTimerPeriod = 1000;

  CAsioAudioOutputPort() = default;
  ~CAsioAudioOutputPort() override;

  bool Init(int device_id, AudioPortNotifyCallback notify, void* notify_user,
            AudioPortRenderCallback render, void* render_user, AudioPortManager* owner) override;
  int Close() override;
  // Lists the channel pairs of every driver; the table stays as it is while a driver is open.
  void RefreshDevices() override;
  int GetDeviceCount() const override;
  std::string GetDriverName(int device) const override;
  std::string GetDeviceName(int device) const override;
  std::string GetDeviceShortName(int device) const override;
  CAudioPortProperties* CastProperties(CAudioPortProperties* properties) override;
  bool HasControlPanel() const override { return true; }

  // Driver thread: remembered until the next timer tick hands them on.
  void RequestSampleRate(int hz) override;
  void RequestRestart() override;
  bool ApplySampleRate(int hz) override;
  // Closes and opens again with the same device and callbacks.
  bool ApplyRestart() override;
  CAudioPortProperties* GetProperties() override { return &properties_; }
  // The driver's own panel; false when it has none.
  bool ShowControlPanel(void* parent_window) override;

  // GUI thread, each second: the driver's requests become the application's notifications.
  void OnTimer() override;

  static const std::vector<AsioOutputEntry>& Entries();
  bool IsOpen() const { return open_; }

 private:
  // The driver's static data: channels, buffer sizes, rate, post-output; false when the
  // channels or buffer sizes cannot be read.
  bool ReadStaticData();
  bool CreateOutputBuffers();
  // Stops, disposes and forgets the driver's buffers.
  void ReleaseBuffers();
  // Ends the host's use of the driver and unloads it.
  void ReleaseDriver();
  void DetachCallbacks();
  bool Fail(const char* warning);
  void RenderSwitch(int32_t index);

  static void OnBufferSwitch(int32_t index, AsioBool direct_process);
  static AsioTime* OnBufferSwitchTimeInfo(AsioTime* time, int32_t index, AsioBool direct_process);
  static void OnSampleRateDidChange(AsioSampleRate rate);
  static int32_t OnAsioMessage(int32_t selector, int32_t value, void* message, double* option);

  AsioDriverContext& context_ = AsioDriverContext::Get();
  CAsioAudioPortProperties properties_;
  int pair_ = 0;
  int first_entry_ = 0;
  bool open_ = false;
  // Written on the driver's thread, read and cleared by the timer.
  std::atomic<bool> request_pending_{false};
  std::atomic<bool> restart_requested_{false};
  std::atomic<int> requested_rate_{0};
  // What ApplyRestart opens again with.
  struct Opening {
    int device_id = -1;
    AudioPortNotifyCallback notify = nullptr;
    void* notify_user = nullptr;
    AudioPortRenderCallback render = nullptr;
    void* render_user = nullptr;
    AudioPortManager* owner = nullptr;
  } opening_;
};
