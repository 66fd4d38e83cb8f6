#pragma once
// The application object of the VST form: the application core bound to one effect. It makes the
// VST form's ports, documents and parameter sets, carries the host's audio, MIDI and sample-rate
// calls into the port manager, and moves program changes from the audio thread to a worker
// thread of its own through a lock-free queue: the worker applies them within milliseconds
// whatever the host's threads do (none may run a message loop), and a host rendering offline
// has them applied before its next block.

#include <atomic>
#include <cstdint>
#include <memory>

#include "hosts/vst/layer/vst_abi.h"
#include "hosts/vst/vek_vst_worker.h"
#include "kiv/core/kiv_interrupt_safe_queue.h"
#include "vek/vek.h"

class CVstAudioOutputPort;
class CVstMidiInputPort;
class VekAudioEffect;

class VekVst : public Vek {
 public:
  static constexpr int kNotifyCapacity = 1024;
  // The worker looks for work at least this often, woken or not.
  static constexpr unsigned kWorkerPeriodMilliseconds = 100;
  // Sample rates a host may set; others are no rate the instrument can run at.
  static constexpr float kMinSampleRate = 8000.0f;
  static constexpr float kMaxSampleRate = 768000.0f;

  explicit VekVst(VekAudioEffect* effect);
  ~VekVst() override;

  // Start-up on the host's thread: the application, the host's rate, the host's transport,
  // the first document, the MIDI input, and the worker. False after an error report.
  bool Start() override;
  // The worker has stopped (StopWorker) and the audio thread loses the ports before they close.
  void Shutdown() override;
  // Ends the worker; the effect calls it before it takes the lock the worker's work takes.
  void StopWorker();
  // Any thread; a full queue drops the record. A program change wakes the worker.
  bool PostMidiPortNotify(const MidiPortNotify& notify) override;
  // Holds the host's parameter calls off meanwhile; asks for a display update.
  void OnProgramChange(int channel, int program) override;
  void LoadRowIntoCurrentProgram(const KivDbRowPtr& preset_node, bool unused) override;
  CPortFactory* CreatePortFactory() override;
  SynthDocument* CreateDocument() override;
  VekParameterSet* CreateParameterSet() override;

  // The sync port stops asking the host.
  void UnbindSyncPort();
  // All notes off at the start of the next block.
  void AllNotesOff();
  // Audio thread: the events of the next block to the MIDI input.
  void ProcessEvents(const VstEvents* events);
  // Audio thread: one block into the host's output channels (silence without an output port).
  // A host that renders offline has the program changes queued so far applied first, on its
  // rendering thread: nothing there runs against the clock.
  void Process(float** inputs, float** outputs, int frames);
  // The host's rate, truncated to whole hertz, applied at once when it is new.
  void SetSampleRate(float rate);

  // The program changes queued from MIDI, in order: at most one queue's worth per call, so that
  // MIDI that never pauses cannot hold the caller. The caller holds the effect's lock.
  void ApplyProgramChanges();
  // Whether program changes wait in the queue or are being applied now.
  bool HasProgramChangesQueued() const {
    return program_changes_queued_.load() || applying_program_changes_.load();
  }
  // Whether a change since the last call wants the host's display updated (the effect updates
  // it once it holds no lock).
  bool TakeDisplayUpdate() { return display_update_wanted_.exchange(false); }

  // Blocks rendered so far (parameter sets count on it to know the synth took their changes).
  uint64_t GetBlocksRendered() const { return blocks_rendered_.load(); }

 private:
  VekAudioEffect* effect_;
  const uint32_t seed_;  // of every synth this instance makes
  KivInterruptSafeQueue<MidiPortNotify> notifications_{kNotifyCapacity};
  std::atomic<bool> program_changes_queued_{false};
  // Set before the queued flag is cleared and until the changes taken are applied, so that a
  // host rendering offline waits for changes another thread is applying.
  std::atomic<bool> applying_program_changes_{false};
  std::atomic<bool> display_update_wanted_{false};
  std::atomic<uint64_t> blocks_rendered_{0};
  // Found at start-up; the audio thread reaches them without searching.
  std::atomic<CVstAudioOutputPort*> output_port_{nullptr};
  std::atomic<CVstMidiInputPort*> midi_port_{nullptr};
  std::unique_ptr<VekVstWorker> worker_;
};
