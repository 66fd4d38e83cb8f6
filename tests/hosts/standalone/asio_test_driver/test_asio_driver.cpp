#include "tests/hosts/standalone/asio_test_driver/test_asio_driver.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hosts/standalone/ports/asio/asio_sample_convert.h"

namespace {

class Control;
Control& TheControl();

// The driver's thread: runs commands in order while the driver is started.
class DriverThread {
 public:
  void Start() {
    std::lock_guard<std::mutex> hold(lock_);
    if (running_) return;
    running_ = true;
    thread_ = std::thread([this] { Loop(); });
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (!running_) return;
      running_ = false;
    }
    wake_.notify_all();
    thread_.join();
  }
  // Runs the command on the thread and waits for it; false when the thread is not running.
  bool Run(std::function<void()> command) {
    std::unique_lock<std::mutex> hold(lock_);
    if (!running_) return false;
    bool done = false;
    commands_.push_back([&] {
      command();
      std::lock_guard<std::mutex> finish(lock_);
      done = true;
      finished_.notify_all();
    });
    wake_.notify_all();
    finished_.wait(hold, [&] { return done; });
    return true;
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> hold(lock_);
    while (true) {
      wake_.wait(hold, [&] { return !running_ || !commands_.empty(); });
      if (commands_.empty()) return;
      std::function<void()> command = std::move(commands_.front());
      commands_.pop_front();
      hold.unlock();
      command();
      hold.lock();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::deque<std::function<void()>> commands_;
  bool running_ = false;
  std::thread thread_;
};

class Control : public TestAsioControl {
 public:
  void Configure(const TestAsioSettings& settings) override {
    std::lock_guard<std::mutex> hold(lock);
    this->settings = settings;
    for (auto& count : counts) count.store(0);
  }
  bool RunSwitches(int count) override;
  int32_t SendMessage(int32_t selector, int32_t value) override {
    int32_t answer = -1;
    OnDriverThread([&] {
      AsioCallbacks callbacks = Callbacks();
      if (callbacks.asio_message) answer = callbacks.asio_message(selector, value, nullptr, nullptr);
    });
    return answer;
  }
  void SendRateChange(double rate) override {
    OnDriverThread([&] {
      AsioCallbacks callbacks = Callbacks();
      if (callbacks.sample_rate_did_change) callbacks.sample_rate_did_change(rate);
    });
  }
  void SendLateSwitch() override {
    std::thread late([&] {
      AsioCallbacks callbacks = Callbacks();
      if (callbacks.buffer_switch) callbacks.buffer_switch(0, 1);
    });
    late.join();
  }
  int CopyOutput(int channel, uint8_t* bytes, int capacity) override {
    std::lock_guard<std::mutex> hold(lock);
    if (channel < 0 || channel >= static_cast<int>(outputs.size())) return 0;
    const std::vector<uint8_t>& output = outputs[static_cast<size_t>(channel)];
    const int copied = std::min(capacity, static_cast<int>(output.size()));
    if (copied > 0) std::memcpy(bytes, output.data(), static_cast<size_t>(copied));
    return copied;
  }
  int GetCount(TestAsioCount which) override { return counts[which].load(); }

  void OnDriverThread(const std::function<void()>& command) {
    if (thread.Run(command)) return;
    std::thread other(command);
    other.join();
  }
  AsioCallbacks Callbacks() {
    std::lock_guard<std::mutex> hold(lock);
    return callbacks;
  }

  std::mutex lock;
  TestAsioSettings settings;
  AsioCallbacks callbacks{};
  bool host_takes_time_info = false;
  // The host's buffers: per channel number, both halves.
  struct Buffers {
    int32_t channel;
    std::vector<uint8_t> halves[2];
  };
  std::vector<Buffers> buffers;
  int32_t buffer_size = 0;
  std::vector<std::vector<uint8_t>> outputs;
  std::atomic<int> counts[8];
  DriverThread thread;
};

Control& TheControl() {
  static Control control;
  return control;
}

bool Control::RunSwitches(int count) {
  return thread.Run([this, count] {
    for (int i = 0; i < count; ++i) {
      const int index = counts[kTestAsioSwitches].load() % 2;
      {
        // What the host leaves unwritten shows as 0xCD.
        std::lock_guard<std::mutex> hold(lock);
        for (Buffers& channel : buffers) {
          std::fill(channel.halves[index].begin(), channel.halves[index].end(), 0xCD);
        }
      }
      AsioCallbacks current = Callbacks();
      if (host_takes_time_info && settings.time_info && current.buffer_switch_time_info) {
        AsioTime time{};
        time.time_info.sample_rate = settings.sample_rate;
        time.time_info.flags = kAsioSampleRateValid;
        current.buffer_switch_time_info(&time, index, 1);
      } else if (current.buffer_switch) {
        current.buffer_switch(index, 1);
      }
      std::lock_guard<std::mutex> hold(lock);
      outputs.assign(static_cast<size_t>(settings.outputs), {});
      for (Buffers& channel : buffers) {
        if (channel.channel < settings.outputs) {
          outputs[static_cast<size_t>(channel.channel)] = channel.halves[index];
        }
      }
      counts[kTestAsioSwitches].fetch_add(1);
    }
  });
}

class Driver final : public IAsioDriver {
 public:
  Driver() : settings_(TheControl().settings) { TheControl().counts[kTestAsioLiveObjects]++; }

  int32_t QueryInterface(const void*, void** object) override {
    *object = this;
    AddRef();
    return 0;
  }
  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override {
    const uint32_t left = --references_;
    if (left == 0) {
      stop();
      TheControl().counts[kTestAsioLiveObjects]--;
      delete this;
    }
    return left;
  }

  AsioBool init(void*) override {
    TheControl().counts[kTestAsioInits]++;
    return Fails(kTestAsioFailInit) ? 0 : 1;
  }
  void getDriverName(char* name) override {
    std::memcpy(name, settings_.name, sizeof(settings_.name));
  }
  int32_t getDriverVersion() override { return 1; }
  void getErrorMessage(char* text) override { std::strcpy(text, "refused by the test"); }
  AsioError start() override {
    if (Fails(kTestAsioFailStart)) return kAsioHardwareMalfunction;
    TheControl().thread.Start();
    TheControl().counts[kTestAsioStarted].store(1);
    return kAsioOk;
  }
  AsioError stop() override {
    TheControl().thread.Stop();
    TheControl().counts[kTestAsioStarted].store(0);
    return kAsioOk;
  }
  AsioError getChannels(int32_t* inputs, int32_t* outputs) override {
    if (Fails(kTestAsioFailChannels)) return kAsioNotPresent;
    *inputs = 0;
    *outputs = settings_.outputs;
    return kAsioOk;
  }
  AsioError getLatencies(int32_t* input_latency, int32_t* output_latency) override {
    *input_latency = 0;
    *output_latency = settings_.preferred_size + 32;
    return kAsioOk;
  }
  AsioError getBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred,
                          int32_t* granularity) override {
    if (Fails(kTestAsioFailBufferSize)) return kAsioNotPresent;
    *minimum = settings_.min_size;
    *maximum = settings_.max_size;
    *preferred = settings_.preferred_size;
    *granularity = settings_.granularity;
    return kAsioOk;
  }
  AsioError canSampleRate(AsioSampleRate rate) override {
    return rate == 44100.0 || rate == 48000.0 || rate == 96000.0 ? kAsioOk : kAsioNoClock;
  }
  AsioError getSampleRate(AsioSampleRate* rate) override {
    if (settings_.sample_rate_fails) return kAsioNoClock;
    *rate = settings_.sample_rate;
    return kAsioOk;
  }
  AsioError setSampleRate(AsioSampleRate rate) override {
    if (canSampleRate(rate) != kAsioOk) return kAsioNoClock;
    settings_.sample_rate = rate;
    return kAsioOk;
  }
  AsioError getClockSources(AsioClockSource* clocks, int32_t* count) override {
    *count = 0;
    return kAsioOk;
  }
  AsioError setClockSource(int32_t) override { return kAsioOk; }
  AsioError getSamplePosition(AsioSamples* position, AsioSamples* time_stamp) override {
    const uint32_t switches = static_cast<uint32_t>(TheControl().counts[kTestAsioSwitches].load());
    *position = AsioSamples{0, switches * static_cast<uint32_t>(settings_.preferred_size)};
    *time_stamp = AsioSamples{0, 0};
    return kAsioOk;
  }
  AsioError getChannelInfo(AsioChannelInfo* info) override {
    if (Fails(kTestAsioFailChannelInfo) || info->is_input ||
        info->channel >= settings_.outputs || info->channel < 0) {
      return kAsioInvalidParameter;
    }
    info->is_active = 0;
    info->channel_group = 0;
    info->type = settings_.sample_type;
    std::snprintf(info->name, sizeof(info->name), "Out %d", info->channel + 1);
    return kAsioOk;
  }
  AsioError createBuffers(AsioBufferInfo* infos, int32_t count, int32_t size,
                          AsioCallbacks* callbacks) override {
    Control& control = TheControl();
    control.counts[kTestAsioLastBufferCount].store(count);
    control.counts[kTestAsioLastBufferSize].store(size);
    if (Fails(kTestAsioFailCreateBuffers) || size <= 0 || size > settings_.max_size) {
      return kAsioInvalidMode;
    }
    const size_t bytes = static_cast<size_t>(size) * asio_sample_bytes(settings_.sample_type);
    std::lock_guard<std::mutex> hold(control.lock);
    control.buffers.clear();
    for (int32_t i = 0; i < count; ++i) {
      control.buffers.push_back({infos[i].channel_number, {}});
      for (auto& half : control.buffers.back().halves) half.assign(bytes, 0);
    }
    for (int32_t i = 0; i < count; ++i) {
      infos[i].buffers[0] = control.buffers[static_cast<size_t>(i)].halves[0].data();
      infos[i].buffers[1] = control.buffers[static_cast<size_t>(i)].halves[1].data();
    }
    control.buffer_size = size;
    control.callbacks = *callbacks;
    control.host_takes_time_info =
        callbacks->asio_message(kAsioSelectorSupported, kAsioSupportsTimeInfo, nullptr,
                                nullptr) == 1 &&
        callbacks->asio_message(kAsioSupportsTimeInfo, 0, nullptr, nullptr) == 1;
    control.counts[kTestAsioBuffersOut].store(1);
    return kAsioOk;
  }
  AsioError disposeBuffers() override {
    Control& control = TheControl();
    std::lock_guard<std::mutex> hold(control.lock);
    control.buffers.clear();
    control.counts[kTestAsioBuffersOut].store(0);
    return kAsioOk;
  }
  AsioError controlPanel() override { return kAsioNotPresent; }
  AsioError future(int32_t, void*) override { return kAsioNotPresent; }
  AsioError outputReady() override {
    if (!settings_.output_ready) return kAsioNotPresent;
    TheControl().counts[kTestAsioOutputReady]++;
    return kAsioOk;
  }

 private:
  bool Fails(int32_t step) const { return settings_.fail_at == step; }

  TestAsioSettings settings_;
  std::atomic<uint32_t> references_{1};
};

}  // namespace

TestAsioControl* test_asio_control() { return &TheControl(); }

IAsioDriver* test_asio_create_driver() {
  if (TheControl().settings.fail_at == kTestAsioFailCreate) return nullptr;
  return new Driver();
}
