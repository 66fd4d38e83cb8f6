#pragma once
// The application object of the DXi form: the instrument side of the filter (formats, the block
// to render, the saved state) and at the same time the application core with the DirectX
// ports, the form's parameter sets and documents. It lives inside the filter object and exists
// exactly as long as it.
//
// Threads. Process runs on the host's streaming thread under the filter's render lock (the
// instrument side's critical section); the format checks run on the host's other threads.
// Saving and loading take their own lock, never one the streaming thread takes: the state is
// written from what the application keeps for it (so the blocks stream on meanwhile) and
// applied with processing suspended (the blocks render silence meanwhile). Program changes that
// MIDI brings are queued on the streaming thread and applied on the thread that made the
// filter, by a 25 ms timer of its message loop. The rate a pause applies and the timer's
// program changes take the persistence lock too: neither changes the instrument under a state
// being written or applied on another thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include <windows.h>
#include <objidl.h>

#include "hosts/dxi/synth/dxi.h"
#include "kiv/core/kiv_interrupt_safe_queue.h"
#include "kiv/services/kiv_compressed_buffer.h"
#include "kiv/services/kiv_timer.h"
#include "vek/vek.h"

class CMidiInputPort;
class CDirectXAudioOutputPort;

class CVek_dxi : public CDXi, public Vek, public KivTimerCallback, public KivTimerClient {
 public:
  static constexpr int kNotifyCapacity = 1024;
  static constexpr int kTimerMilliseconds = 25;
  // The version of the saved state's layout.
  static constexpr DWORD kStateVersion = 0;
  // The largest state blob a stream may hold: what the compressed buffer may expand to.
  static constexpr DWORD kMaxStateBytes = 64u * 1024u * 1024u;

  explicit CVek_dxi(CDXiSynthContext* synth_context);
  ~CVek_dxi() override;

  // Starts the application once: E_UNEXPECTED when it cannot start.
  HRESULT Initialize() override;
  // Float, 32 bits, 2 channels.
  HRESULT IsValidInputFormat(const WAVEFORMATEX& format) override;
  // The same and a rate of 22050, 44100, 48000 or 96000 hertz.
  HRESULT IsValidOutputFormat(const WAVEFORMATEX& format) override;
  HRESULT IsValidTransform(const WAVEFORMATEX& input, const WAVEFORMATEX& output) override;
  HRESULT SuggestOutputFormat(WAVEFORMATEX* format) override;
  HRESULT Process(LONGLONG stream_position, DxiAudioBuffer* input, DxiAudioBuffer* outputs,
                  int output_count, LONGLONG synth_position,
                  std::vector<DxiQueuedEvent>& active_events) override;
  // Leaving the stopped state: a sample rate the output connection asked for applies now, before
  // the first block.
  HRESULT OnPause() override;
  // A host asks for the size, then saves: the state built for the size is kept and written by
  // the Save that follows on the same thread, unless the state may have changed in between (a
  // load, a program change, a pause that applies a new rate, or a turn of the filter's timer:
  // the message loop of the thread that runs the editor). A Save without it builds the state
  // itself.
  HRESULT GetSaveSize(DWORD* size) override;
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream) override;

  // The output connection asks the ports for its rate (when the filter stores the format, not
  // while a host only asks whether it would take it).
  void RequestOutputRate(const WAVEFORMATEX& format);
  // The engine silences every note at its next block.
  void AllNotesOff() { RequestAllNotesOff(); }

  // Vek
  bool Start() override;
  void Shutdown() override;
  bool PostMidiPortNotify(const MidiPortNotify& notify) override;
  CPortFactory* CreatePortFactory() override;
  VekParameterSet* CreateParameterSet() override;

  void OnProgramChange(int channel, int program) override;

  // The timer: applies the program changes MIDI queued; a state kept for a save is stale from
  // here on.
  void OnTimer() override;

  // The editor's default size.
  virtual SIZE GetEditorSize() = 0;

 protected:
  // Every document of the instance renders with the instance's seed.
  void SeedDocument(SynthDocument* document);

 private:
  bool WriteStateBlob(KivCompressedBuffer& buffer);
  // A state kept for a save may no longer be the state.
  void StateMayHaveChanged() { ++state_epoch_; }
  // The state for a save, under the persistence lock: the one kept for it, or built now.
  bool StateForSave();

  const uint32_t seed_;
  KivInterruptSafeQueue<MidiPortNotify> notifications_{kNotifyCapacity};
  bool timer_client_ = false;

  // Serialises the host's saves and loads, the rate a pause applies and the timer's program
  // changes, and guards the kept state. Recursive: a box shown inside a load turns the timer on
  // the same thread, which must not wait for itself.
  std::recursive_mutex persist_mutex_;
  KivCompressedBuffer kept_state_;
  bool state_kept_ = false;
  DWORD kept_thread_ = 0;
  uint32_t kept_epoch_ = 0;
  // Moves on whenever the state may have changed since a state was kept.
  std::atomic<uint32_t> state_epoch_{0};
};
