#pragma once
// The application object of the VST form: the application core bound to one effect. It makes the
// VST form's ports, documents and parameter sets, carries the host's audio, MIDI and sample-rate
// calls into the port manager, and moves program changes from the audio thread to the GUI
// thread through a lock-free queue that a 10 ms timer drains.

#include <atomic>
#include <cstdint>

#include "hosts/vst/layer/vst_abi.h"
#include "kiv/core/kiv_interrupt_safe_queue.h"
#include "kiv/services/kiv_timer.h"
#include "vek/vek.h"

class CVstAudioOutputPort;
class CVstMidiInputPort;
class VekAudioEffect;

class VekVst : public Vek, public KivTimerCallback, public KivTimerClient {
 public:
  static constexpr int kNotifyCapacity = 1024;
  static constexpr int kTimerMilliseconds = 10;
  // Sample rates a host may set; others are no rate the instrument can run at.
  static constexpr float kMinSampleRate = 8000.0f;
  static constexpr float kMaxSampleRate = 768000.0f;

  explicit VekVst(VekAudioEffect* effect);
  ~VekVst() override;

  // Start-up on the host's GUI thread: the application, the host's rate, the host's transport,
  // the first document and the MIDI input. False after an error report.
  bool Start() override;
  // The timer stops and the audio thread loses the ports before they close.
  void Shutdown() override;
  // Any thread; a full queue drops the record.
  bool PostMidiPortNotify(const MidiPortNotify& notify) override;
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
  void Process(float** inputs, float** outputs, int frames);
  // GUI thread: the host's rate, truncated to whole hertz, applied at once when it is new.
  void SetSampleRate(float rate);

  // GUI thread: values the host changed mark the current document's preset modified.
  void TakeHostChanges();
  // GUI thread, every 10 ms: the queued program changes, the host's changes, then the ports'
  // requests.
  void OnTimer() override;

  // Blocks rendered so far (parameter sets count on it to know the synth took their changes).
  uint64_t GetBlocksRendered() const { return blocks_rendered_.load(); }

 private:
  VekAudioEffect* effect_;
  const uint32_t seed_;  // of every synth this instance makes
  KivInterruptSafeQueue<MidiPortNotify> notifications_{kNotifyCapacity};
  std::atomic<uint64_t> blocks_rendered_{0};
  // Found at start-up; the audio thread reaches them without searching.
  std::atomic<CVstAudioOutputPort*> output_port_{nullptr};
  std::atomic<CVstMidiInputPort*> midi_port_{nullptr};
};
