#pragma once
// The kit's VST host: loads the VST build of the plug-in from the folder of the plug-in file,
// makes its effect through the entry point and drives it through the VST 2 interface for the
// life of one instance (rate, block size, switching on and off, MIDI events, processing).
//
// It answers the effect's requests as a 2.4 host without a transport: its version, the rate and
// block size it set, whether the calling thread is rendering, and that it sends MIDI events.
// Parameters and state stay between the host and the effect: nothing is bridged here.

#include <atomic>
#include <cstdint>
#include <vector>

#include "hosts/rtas/kit/kit_midi_event.h"
#include "hosts/rtas/kit/kit_module.h"
#include "hosts/rtas/kit/kit_thread.h"
#include "hosts/vst/layer/vst_abi.h"

class VstHostWrapper {
 public:
  // The most events one processing call carries; further ones are dropped.
  static constexpr int kMaxEvents = 1024;
  // Channel counts beyond this are no effect's real counts but a record read from garbage.
  static constexpr int32_t kMaxChannels = 64;

  VstHostWrapper();
  // Unload.
  ~VstHostWrapper();
  VstHostWrapper(const VstHostWrapper&) = delete;
  VstHostWrapper& operator=(const VstHostWrapper&) = delete;

  // Loads the file of that name from the plug-in file's folder, calls its entry point "main"
  // (else "Main") with this host, accepts the effect only when its record has the effect magic
  // and can be driven (a dispatcher, replacing processing, sane channel counts), and opens it.
  // False when any step fails: then nothing stays loaded.
  bool Load(const char* file_name);
  bool IsLoaded() const { return effect_ != nullptr; }
  // Closes the effect and unloads the file.
  void Unload();

  int32_t GetInputCount() const;
  int32_t GetOutputCount() const;

  void SetSampleRate(double rate);
  void SetBlockSize(int32_t frames);
  // The VST mains switch: on (resume) or off (suspend).
  void MainsChanged(bool on);

  // Hands the effect the events for its next processing call of `frames` frames, which starts
  // `shift` frames into the host's render call: each event moves back by that much, and one
  // that falls outside the call goes to its nearest frame.
  void SendEvents(const KitMidiEvent* events, int count, int32_t shift, int32_t frames);
  void ProcessReplacing(float** inputs, float** outputs, int32_t frames);

 private:
  static intptr_t HostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                               void* ptr, float opt);
  intptr_t Answer(int32_t opcode, void* ptr);
  intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                    float opt = 0);
  static bool IsDrivable(const AEffect* effect);

  // Marks the calling thread as rendering for its lifetime: the effect asks whether a request
  // comes from the thread that renders, and may not do on it what it may do elsewhere.
  class RenderingScope {
   public:
    explicit RenderingScope(VstHostWrapper* host) : host_(host) {
      host_->rendering_thread_.store(kit_current_thread());
    }
    ~RenderingScope() { host_->rendering_thread_.store(kNoThread); }
    RenderingScope(const RenderingScope&) = delete;
    RenderingScope& operator=(const RenderingScope&) = delete;

   private:
    VstHostWrapper* host_;
  };

  KitModule module_ = nullptr;
  AEffect* effect_ = nullptr;
  std::atomic<float> sample_rate_{0};
  std::atomic<int32_t> block_size_{0};
  static constexpr uint64_t kNoThread = 0;  // no system thread has this identity
  std::atomic<uint64_t> rendering_thread_{kNoThread};
  std::vector<VstMidiEvent> midi_events_;
  std::vector<intptr_t> event_list_;  // a VstEvents record with room for kMaxEvents pointers
};
