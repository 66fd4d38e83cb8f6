#pragma once
// A host form of our own without devices, for tests: audio output ports that render when the
// test asks, MIDI inputs that the test feeds, and a sync port that follows a scripted transport.

#include <memory>
#include <string>
#include <vector>

#include "modular/sync_input_port.h"
#include "vek/audio_port_manager/audio_port.h"
#include "vek/audio_port_manager/midi_input_port.h"
#include "vek/audio_port_manager/port_factory.h"

class HeadlessAudioPortProperties : public CAudioPortProperties {
 public:
  HeadlessAudioPortProperties(int buffer_size, int sample_rate)
      : buffer_size_(buffer_size), sample_rate_(sample_rate) {}
  int GetBufferSize() const override { return buffer_size_; }
  int GetSampleRate() const override { return sample_rate_; }
  int GetSupportedFormats() const override { return kAudioFormatFloat32; }
  int GetFormat() const override { return kAudioFormatFloat32; }
  void SetBufferSize(int frames) override { buffer_size_ = frames; }
  void SetSampleRate(int hz) override { sample_rate_ = hz; }

 private:
  int buffer_size_;
  int sample_rate_;
};

// Whether a device has a control panel, and whether showing it works.
enum class HeadlessPanel { kNone, kShows, kMissing };

class HeadlessAudioOutputPort : public CAudioPort {
 public:
  HeadlessAudioOutputPort(std::string short_name, int buffer_size, int sample_rate,
                          HeadlessPanel panel = HeadlessPanel::kNone)
      : short_name_(std::move(short_name)), properties_(buffer_size, sample_rate), panel_(panel) {}

  bool HasControlPanel() const override { return panel_ != HeadlessPanel::kNone; }
  bool ShowControlPanel(void* parent_window) override {
    ++panel_requests;
    panel_parent = parent_window;
    return panel_ == HeadlessPanel::kShows;
  }
  int panel_requests = 0;
  void* panel_parent = nullptr;

  std::string GetDeviceShortName(int device) const override { return short_name_; }
  bool ApplySampleRate(int hz) override {
    properties_.SetSampleRate(hz);
    return AcknowledgeRequest();
  }
  bool ApplyBufferSize(int frames) override {
    properties_.SetBufferSize(frames);
    return AcknowledgeRequest();
  }
  CAudioPortProperties* GetProperties() override { return &properties_; }

  // Runs the render callback over the two buffers, as a device thread would.
  int RenderBlock(int frames, float* left, float* right) {
    float* outputs[2] = {left, right};
    return Render(0, frames, outputs);
  }

 private:
  std::string short_name_;
  HeadlessAudioPortProperties properties_;
  HeadlessPanel panel_;
};

// A transport the test sets; it moves on by each block at its tempo while it runs.
class ScriptedSyncInputPort : public CSyncInputPort {
 public:
  bool IsAvailable() const override { return true; }
  void SetTransport(bool running, float tempo, double position) {
    next_ = SyncPosition{static_cast<uint8_t>(running ? 1 : 0), tempo, position};
  }
  void Advance(int frame_count, float sample_rate) override {
    const bool running = next_.running != 0;
    CSyncInputPort::Advance(running ? frame_count : 0, sample_rate);
    ++advances;
  }
  int advances = 0;
};

// The audio output devices of the headless host: a short name, and a buffer size (-1 for a
// device that cannot tell it); null entries fail to be created.
struct HeadlessDevice {
  std::string short_name;
  int buffer_size = 512;
  bool creatable = true;
  HeadlessPanel panel = HeadlessPanel::kNone;
};

class HeadlessPortFactory : public CPortFactory {
 public:
  explicit HeadlessPortFactory(int sample_rate = 44100,
                               std::vector<HeadlessDevice> devices = {{"Headless"}})
      : sample_rate_(sample_rate), devices_(std::move(devices)) {}

  bool EnumerateAudioPorts() override { return enumerates; }
  int GetAudioOutputPortCount() override { return static_cast<int>(devices_.size()); }
  int GetAudioOutputPortDeviceId(int index) override { return index; }
  std::string GetAudioOutputPortName(int index) override;
  void GetAudioOutputPortSavedName(int index, std::string& name) override;
  CAudioPort* CreateAudioOutputPort(int index) override;
  CMidiInputPort* CreateMidiInputPort() override { return new CMidiInputPort(); }
  CSyncInputPort* CreateSyncInputPort() override;

  // MIDI ports 0..midi_port_count-1 with the saved names "port<id>"; the saved port list.
  int GetMidiPortCount() override { return midi_port_count; }
  bool GetMidiPortId(int index, int& id) override;
  bool GetMidiPortSavedName(int id, std::string& name) override;
  bool FindMidiPortBySavedName(const std::string& name, int& id) override;
  bool LoadMidiPortList(int system, std::string& list) override;
  void SaveMidiPortList(int system, const std::string& list) override;

  bool enumerates = true;
  bool scripted_sync = false;
  int midi_port_count = 0;
  int midi_id_base = 0;  // port ids are list index + base
  bool has_saved_list = false;
  std::string saved_list;
  int saved_list_writes = 0;

 private:
  int sample_rate_;
  std::vector<HeadlessDevice> devices_;
};
