#pragma once
// The application object of the DXi form: the instrument side of the filter (formats, the block
// to render, the saved state) and at the same time the application core with the DirectX
// ports, the form's parameter sets and documents. It lives inside the filter object and exists
// exactly as long as it.
//
// Threads. Process runs on the host's streaming thread, the format checks, Save and Load on the
// host's other threads, each under the filter's one lock, so a state load never overlaps a
// block. Program changes that MIDI brings are queued on the streaming thread and applied on the
// thread that made the filter, by a 25 ms timer of its message loop.

#include <cstdint>
#include <vector>

#include <windows.h>
#include <objidl.h>

#include "hosts/dxi/synth/dxi.h"
#include "kiv/core/kiv_interrupt_safe_queue.h"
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

  // The timer: applies the program changes MIDI queued.
  void OnTimer() override;

  // The editor's default size.
  virtual SIZE GetEditorSize() = 0;

 protected:
  // Every document of the instance renders with the instance's seed.
  void SeedDocument(SynthDocument* document);

 private:
  bool WriteStateBlob(KivCompressedBuffer& buffer);

  const uint32_t seed_;
  KivInterruptSafeQueue<MidiPortNotify> notifications_{kNotifyCapacity};
  bool timer_client_ = false;
};
