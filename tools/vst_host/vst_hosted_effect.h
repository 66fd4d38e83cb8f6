#pragma once
// One effect driven by our own small VST 2 host: the host's side of every call the plug-in may
// make (version, time information, automation, edit gestures, display updates), a transport
// that moves with the rendered blocks, MIDI events placed in the next block at their offsets,
// and the dispatcher requests a host makes, with their results in plain C++ types.
//
// The host answers what a 2.4 host answers and writes down what the plug-in asked of it, so
// tests can check both sides. Several effects may live side by side in one process; each has
// its own host state. The plug-in may call back from any thread: the log is kept under a lock.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hosts/vst/layer/vst_abi.h"

// What the plug-in asked of the host, in order of arrival.
struct VstHostLog {
  struct Automation {
    int32_t index;
    float value;
  };
  std::vector<Automation> automation;
  std::vector<int32_t> begin_edits;
  std::vector<int32_t> end_edits;
  int display_updates = 0;
  int time_requests = 0;
  int32_t last_time_mask = 0;
  int want_midi_requests = 0;
  int unknown_requests = 0;
  // Every request the plug-in made while the host's effOpen was running, by opcode: a host's
  // own state may not be ready for them yet.
  std::vector<int32_t> requests_during_open;
};

class VstHostedEffect {
 public:
  // The largest number of events one block may carry.
  static constexpr int kMaxEventsPerBlock = 4096;

  // Runs the entry point with our host and checks the record it answers. Null with one line in
  // error when the entry answers no effect or a record no host should drive (wrong magic, no
  // functions, no outputs, no replacing processing, absurd counts); such a record is closed.
  static std::unique_ptr<VstHostedEffect> Create(VstPluginEntryProc entry, std::string* error);
  // Closes the effect unless Close ran.
  ~VstHostedEffect();
  VstHostedEffect(const VstHostedEffect&) = delete;
  VstHostedEffect& operator=(const VstHostedEffect&) = delete;

  // The record is checked at creation; every check returns its first failure, or "".
  static std::string CheckRecord(const AEffect* effect);

  AEffect* GetEffect() const { return effect_; }
  intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                    float opt = 0);

  // --- Life cycle, in the order a host uses ---
  void Open();
  void SetSampleRate(double rate);
  void SetBlockSize(int frames);
  void Resume();   // mains on, then start of processing
  void Suspend();  // end of processing, then mains off
  // effClose: the plug-in frees itself; the record must not be used afterwards.
  void Close();
  bool IsClosed() const { return closed_; }

  // Rendering offline (a host's export): the process level the host reports while rendering is
  // offline instead of realtime.
  void SetOffline(bool offline) { offline_.store(offline); }

  // --- Transport: the time information the plug-in reads ---
  void SetTransportPlaying(bool playing);
  void SetTempo(double beats_per_minute);
  void SetPosition(double quarter_notes);
  const VstTimeInfo& GetTimeInfo() const { return time_; }

  // --- Events and rendering ---
  // Queues a MIDI message for the next block, offset frames into it.
  bool AddMidiEvent(int offset, uint8_t status, uint8_t data1, uint8_t data2);
  // Queues any event record (copied) for the next block.
  bool AddEvent(const VstEvent& event);
  int GetQueuedEventCount() const { return static_cast<int>(queued_.size()); }
  // Hands the queued events to the plug-in, renders frames (at most the block size) into the
  // two channels (either may be null: the plug-in then writes into scratch), and moves the
  // transport on. The plug-in's other outputs go to scratch.
  void RenderBlock(int frames, float* left, float* right);
  // Hands Windows messages of this thread to their windows, as a host's GUI thread does between
  // blocks (the plug-in's timers run there). Nothing in the native build.
  static void PumpMessages();
  // PumpMessages when a timer period (10 ms) has passed since this effect's last call, as a
  // host's GUI thread would between blocks rendered faster than real time.
  void PumpMessagesWhenDue();

  // --- Parameters, programs and state ---
  int GetParameterCount() const { return effect_->numParams; }
  int GetProgramCount() const { return effect_->numPrograms; }
  float GetParameter(int index);
  void SetParameter(int index, float value);
  // The texts of a parameter, read through buffers far larger than the interface's limit, so
  // a plug-in that writes too much shows in the length.
  std::string GetParameterName(int index);
  std::string GetParameterDisplay(int index);
  std::string GetParameterLabel(int index);
  int GetProgram();
  void SetProgram(int program);
  std::string GetProgramName();
  std::string GetProgramNameIndexed(int program);
  // The plug-in's state as a block of bytes (empty when it gives none).
  std::vector<uint8_t> GetChunk(bool is_preset = false);
  intptr_t SetChunk(const std::vector<uint8_t>& chunk, bool is_preset = false);
  std::string GetEffectName();
  int32_t CanDo(const char* text);

  // Called with the opcode of each request the plug-in makes, before the host answers it, on the
  // thread that made it (tests watch what the plug-in does inside its requests). Set it while
  // no other thread calls the plug-in.
  void SetRequestWatcher(std::function<void(int32_t opcode)> watcher) {
    watcher_ = std::move(watcher);
  }

  // A copy of what the plug-in asked so far.
  VstHostLog GetLog() const;
  void ClearLog();

 private:
  VstHostedEffect();
  static intptr_t HostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                               void* ptr, float opt);
  intptr_t Answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
  std::string ReadText(int32_t opcode, int32_t index, intptr_t value = 0);

  AEffect* effect_ = nullptr;
  bool closed_ = false;
  // The thread inside processReplacing now (the level a host reports is that of the thread
  // that asks).
  std::atomic<std::thread::id> rendering_thread_{};
  std::atomic<bool> offline_{false};
  std::atomic<bool> opening_{false};
  double sample_rate_ = 44100.0;
  int block_size_ = 256;
  VstTimeInfo time_{};
  bool playing_ = false;
  std::vector<VstEvent> queued_;
  std::vector<intptr_t> event_list_;  // a VstEvents record with kMaxEventsPerBlock pointers
  // Channels the caller does not take: a silent input for each the effect has, and outputs
  // beyond the two the caller reads.
  void PrepareChannels();
  std::vector<float> silence_;
  std::vector<float> spare_;
  std::vector<float*> inputs_;
  std::vector<float*> outputs_;
  mutable std::mutex log_mutex_;
  VstHostLog log_;
  std::chrono::steady_clock::time_point last_pump_{};
  std::function<void(int32_t opcode)> watcher_;
};

// Whole files as bytes (chunk files, at most 64 MiB; UTF-8 paths): false with one line in error.
bool vst_host_read_file(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);
bool vst_host_write_file(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string* error);
