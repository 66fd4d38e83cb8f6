#pragma once
// The face the instrument shows a VST 2 host: the effect that declares the product, its
// programs, parameters and outputs, creates the application object, and carries the host's
// audio, MIDI, parameter, program and state calls to it. Every request runs in the engine's
// floating-point mode whatever mode the host's thread is in.
//
// The application object is made once, by open (or by the first call from the host's GUI side
// that needs it); a start-up that failed is reported once and not tried again, and nothing is
// ever started from the audio thread. Until there is an application, and after close, calls
// answer defaults: silence, 0, "Default".
//
// Threads. The host renders, sends events and automates from its audio thread and calls the rest
// from others. Parameter calls may arrive from any thread while the GUI thread replaces what
// they reach (a document, a synth): such replacements hold host calls off (HostCallsHeldOff), and
// a parameter call that finds them held off changes nothing and reads the value it read last.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hosts/vst/layer/audio_effect_x.h"
#include "hosts/vst/vek_parameter_set_vst.h"
#include "kiv/services/kiv_compressed_buffer.h"
#include "kiv/core/kiv_mutex.h"
#include "kiv/core/kiv_realtime_gate.h"

class SynthDocument;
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
    explicit HostCallsHeldOff(VekAudioEffect* effect) : gate_(&effect->host_calls_) {
      gate_->Enter(KivRealtimeGate::kGuiSide);
    }
    ~HostCallsHeldOff() { gate_->Leave(KivRealtimeGate::kGuiSide); }
    HostCallsHeldOff(const HostCallsHeldOff&) = delete;
    HostCallsHeldOff& operator=(const HostCallsHeldOff&) = delete;

   private:
    KivRealtimeGate* gate_;
  };

  VekAudioEffect(audioMasterCallback host, const VekEffectIdentity& identity);
  // Runs close.
  ~VekAudioEffect() override;

  // A new document of the instrument (the instrument's effect supplies it).
  virtual SynthDocument* CreateDocument() = 0;
  virtual bool WantsDisplayUpdate() { return true; }

  // --- VekVstAutomation: the parameter set reports through these ---
  // The host's setParameterAutomated, unless the effect is changing program or state itself.
  void AutomateParameter(int index, float normalized) override;
  void BeginHostEdit(int index) override { beginEdit(index); }
  void EndHostEdit(int index) override { endEdit(index); }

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

 private:
  // Holds host parameter calls against replacements for a scope; Entered says whether the call
  // may go on.
  class HostCall {
   public:
    explicit HostCall(VekAudioEffect* effect) : gate_(&effect->host_calls_) {
      entered_ = gate_->Enter(KivRealtimeGate::kAudioSide);
    }
    ~HostCall() { gate_->Leave(KivRealtimeGate::kAudioSide); }
    bool Entered() const { return entered_; }

   private:
    KivRealtimeGate* gate_;
    bool entered_;
  };

  // Makes and starts the application unless that was tried. Not from the host's audio thread.
  void EnsureApplication();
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

  KivMutex mutex_;  // held by setProgram and by start-up
  std::atomic<bool> creating_{false};
  bool creation_tried_ = false;
  std::unique_ptr<VekVst> owned_application_;
  std::atomic<VekVst*> application_{nullptr};
  std::atomic<std::thread::id> render_thread_{};
  bool resumed_ = false;
  KivRealtimeGate host_calls_;
  std::atomic<bool> in_set_program_{false};
  std::atomic<bool> in_set_chunk_{false};
  // The last chunk handed to the host, kept until the next getChunk.
  KivCompressedBuffer chunk_buffer_;
  // What getParameter read last, per index: the answer while host calls are held off.
  std::unique_ptr<std::atomic<float>[]> last_values_;
};
