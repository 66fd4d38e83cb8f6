#pragma once
// The face the instrument shows a VST 2 host: the effect that declares the product, its
// programs, parameters and outputs, creates the application object, and carries the host's
// audio, MIDI, parameter, program and state calls to it. Every request runs in the engine's
// floating-point mode whatever mode the host's thread is in.
//
// The application object is made once, by open (or by the first call from the host's GUI side
// that needs it); a start-up that failed is reported once and not tried again, and nothing is
// ever started from the audio thread. Until there is an application, and after close, calls
// answer defaults: silence, 0, "Default"; a state the host hands over meanwhile is kept and
// handed back as it came (and applied when the application starts).
//
// No host call shows a box: what the application reports meanwhile is logged and kept for the
// editor to show (TakeReports), and a question gets the answer that changes nothing.
//
// Threads. The host renders, sends events and automates from its audio thread and calls the rest
// from others, any of them, in any order, also while the editor is open. Calls that read or
// change the application's state (programs, chunks, the rate, open and close), the program
// changes that MIDI brings and everything the editor does hold the effect's order lock, one at
// a time: one lock to reason about (kiv_order_lock.h). The editor's window hears of a change made
// on another thread on its own thread, later; nothing that holds the lock waits for the window's
// thread, and the host's automation, edit gestures and display updates are asked for once the
// lock is let go (a host may wait, inside them, for a thread of its own that waits for the lock).
// The audio thread never takes it (a host rendering offline has no audio thread). Parameter calls
// take no lock (the audio thread makes them): replacements of what they reach (a document, a
// synth) hold them off (HostCallsHeldOff), and a parameter call that finds them held off changes
// nothing and reads the value it read last.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hosts/vst/layer/audio_effect_x.h"
#include "hosts/vst/vek_parameter_set_vst.h"
#include "kiv/services/kiv_compressed_buffer.h"
#include "kiv/core/kiv_diagnostics.h"
#include "kiv/core/kiv_order_lock.h"
#include "kiv/core/kiv_realtime_gate.h"
#include "kiv/gui/kiv_rectangle.h"

class SynthDocument;
class VekWindowVst;
class VekMidiBank;
class VekVst;

// What the effect declares to the host.
struct VekEffectIdentity {
  int32_t unique_id;
  int32_t program_count;
  int32_t parameter_count;
  int32_t vendor_version;
  const char* vendor;
  // The product name and version; also the effect's name.
  const char* product;
};

class VekAudioEffect : public AudioEffectX, public VekVstAutomation {
 public:
  static constexpr int32_t kInputCount = 0;
  static constexpr int32_t kOutputCount = 2;

  // Holds host parameter calls off for a scope, once those in progress have left (GUI side).
  class HostCallsHeldOff {
   public:
    explicit HostCallsHeldOff(VekAudioEffect* effect) : effect_(effect) {
      effect_->HoldHostCallsOff();
    }
    ~HostCallsHeldOff() { effect_->LetHostCallsIn(); }
    HostCallsHeldOff(const HostCallsHeldOff&) = delete;
    HostCallsHeldOff& operator=(const HostCallsHeldOff&) = delete;

   private:
    VekAudioEffect* effect_;
  };
  // The same, unscoped (nested).
  void HoldHostCallsOff() { host_calls_.Enter(KivRealtimeGate::kGuiSide); }
  void LetHostCallsIn() { host_calls_.Leave(KivRealtimeGate::kGuiSide); }

  VekAudioEffect(audioMasterCallback host, const VekEffectIdentity& identity);
  // Runs close.
  ~VekAudioEffect() override;

  // A new document of the instrument (the instrument's effect supplies it).
  virtual SynthDocument* CreateDocument() = 0;
  virtual bool WantsDisplayUpdate() { return true; }

  // --- The editor (Windows build; none natively) ---
  // A new editor window of the product for the application; null when none can be made.
  virtual VekWindowVst* CreateEditorWindow(VekVst* application) { return nullptr; }
  // The editor's size in pixels.
  virtual KivSize GetEditorSize() { return KivSize(); }
  // The application for an editor that opens (GUI thread): started now unless a start was tried
  // or this thread may not start it; null without one.
  VekVst* StartForEditor();
  // The host's display reads names and values again (the editor's request).
  void RefreshHostDisplay() {
    CallHost([this] { updateDisplay(); });
  }
  // The lock of every change to the application's state (the editor's window takes it too).
  KivOrderLock& GetOrderLock() { return order_lock_; }

  // --- VekVstAutomation: the parameter set reports through these ---
  // The host's setParameterAutomated, unless the effect is changing program or state itself.
  void AutomateParameter(int index, float normalized) override;
  void BeginHostEdit(int index) override {
    CallHost([this, index] { beginEdit(index); });
  }
  void EndHostEdit(int index) override {
    CallHost([this, index] { endEdit(index); });
  }

  // --- The host's requests ---
  intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;
  void open() override;
  void close() override;
  void suspend() override;
  void resume() override;
  void setSampleRate(float rate) override;
  void processReplacing(float** inputs, float** outputs, int32_t frames) override;
  void process(float** inputs, float** outputs, int32_t frames) override;
  int32_t processEvents(VstEvents* events) override;
  void setParameter(int32_t index, float value) override;
  float getParameter(int32_t index) override;
  void getParameterName(int32_t index, char* text) override;
  void getParameterDisplay(int32_t index, char* text) override;
  bool getParameterProperties(int32_t index, VstParameterProperties* properties) override;
  bool canParameterBeAutomated(int32_t index) override;
  int32_t getProgram() override;
  void setProgram(int32_t program) override;
  void setProgramName(const char* name) override;
  void getProgramName(char* name) override;
  bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
  int32_t getMidiProgramName(int32_t channel, MidiProgramName* name) override;
  bool copyProgram(int32_t destination) override;
  int32_t getChunk(void** data, bool is_preset) override;
  int32_t setChunk(void* data, int32_t byte_count, bool is_preset) override;
  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  int32_t getVendorVersion() override { return vendor_version_; }
  int32_t canDo(const char* text) override;
  bool getInputProperties(int32_t index, VstPinProperties* properties) override;
  bool getOutputProperties(int32_t index, VstPinProperties* properties) override;

  // The running application; null before it started, after a failed start and after close.
  VekVst* GetApplication() const { return application_.load(std::memory_order_acquire); }
  // Whether a start-up was tried (it is tried once).
  bool WasCreationTried() const { return creation_tried_; }

  // The program changes MIDI brought, applied under the effect's lock (the application's worker
  // thread, or the host's rendering thread when it renders offline, also with the editor open:
  // its window hears of them on its own thread); the host's display is updated afterwards.
  void ApplyMidiProgramChanges();

  // What the host's calls reported (the editor shows it when it opens): "caption: text" each,
  // oldest first; they are handed out once.
  std::vector<std::string> TakeReports();

 private:
  // The reports of the host's calls, kept for the editor (at most kMaxReports, the newest).
  class KeptReports : public KivReportKeeper {
   public:
    static constexpr size_t kMaxReports = 32;
    void Keep(const char* caption, const char* text) override;
    std::vector<std::string> Take();

   private:
    std::mutex mutex_;
    std::vector<std::string> reports_;
  };

  // Holds host parameter calls against replacements for a scope; Entered says whether the call
  // may go on.
  class HostCall {
   public:
    // A call held off counts itself out at once: host threads that keep calling must not keep
    // the replacement waiting for a moment with no call inside.
    explicit HostCall(VekAudioEffect* effect) : gate_(&effect->host_calls_) {
      entered_ = gate_->Enter(KivRealtimeGate::kAudioSide);
      if (!entered_) gate_->Leave(KivRealtimeGate::kAudioSide);
    }
    ~HostCall() {
      if (entered_) gate_->Leave(KivRealtimeGate::kAudioSide);
    }
    bool Entered() const { return entered_; }

   private:
    KivRealtimeGate* gate_;
    bool entered_;
  };

  // Makes and starts the application unless that was tried. Not from the host's audio thread.
  // The caller holds the lock.
  void EnsureApplication();
  // A request to the host: now, or once this thread lets go of the lock.
  template <class Request>
  void CallHost(Request request) {
    if (order_lock_.IsHeldHere()) {
      order_lock_.RunWhenReleased(std::move(request));
    } else {
      request();
    }
  }
  // Updates the host's display when a change asked for it, once this thread holds no lock: a
  // host may call back from another thread meanwhile.
  void UpdateHostDisplay();
  // Applies the queued program changes; the caller holds the lock.
  bool ApplyQueuedProgramChanges();
  // The program the host reads: kept after every change, since the audio thread may ask.
  void NoteCurrentProgram();
  // Whether this thread may start the application: not the thread that renders, nor one the
  // host calls its realtime thread.
  bool MayCreateHere();
  // The current document's parameter set; null without one.
  VekParameterSetVst* CurrentParameterSet() const;
  VekMidiBank* Programs() const;
  bool IsChangingItself() const { return in_set_program_.load() || in_set_chunk_.load(); }

  std::string vendor_;
  std::string product_;
  std::string effect_name_;
  int32_t vendor_version_;

  KivOrderLock order_lock_;  // held by every change to the application's state
  std::atomic<bool> creating_{false};
  bool creation_tried_ = false;
  std::unique_ptr<VekVst> owned_application_;
  std::atomic<VekVst*> application_{nullptr};
  std::atomic<std::thread::id> render_thread_{};
  bool resumed_ = false;
  KivRealtimeGate host_calls_;
  std::atomic<bool> in_set_program_{false};
  std::atomic<bool> in_set_chunk_{false};
  // The last two chunks handed to the host: each stays valid until the second getChunk after
  // it, so that a host thread still copying one is not robbed by another thread's call.
  KivCompressedBuffer chunk_buffers_[2];
  int next_chunk_buffer_ = 0;
  // A state handed over while there is no application: handed back as it came.
  std::vector<uint8_t> kept_chunk_;
  std::atomic<int32_t> current_program_{0};
  KeptReports reports_;
  // What getParameter read last, per index: the answer while host calls are held off.
  std::unique_ptr<std::atomic<float>[]> last_values_;
};
