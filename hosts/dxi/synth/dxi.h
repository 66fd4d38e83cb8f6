#pragma once
// The instrument side of the DXi filter: the filter's render lock, the formats of its input
// and output connections, and the operations the filter and the soft synth call on the
// application object that renders (which implements them). The event operations (which events
// it plays, when notes start and end) keep the behaviour of DxiInstrumentEvents.

#include <cstdint>
#include <vector>

#include <windows.h>
#include <mmreg.h>
#include <objidl.h>

#include "hosts/dxi/base/crit_sec.h"
#include "hosts/dxi/events/dxi_host_event.h"
#include "hosts/dxi/events/dxi_instrument_events.h"
#include "hosts/dxi/stream/dxi_audio_buffer.h"
#include "hosts/dxi/synth/dxi_synth_context.h"

class CDXi : public CCritSec, public DxiInstrumentEvents {
 public:
  explicit CDXi(CDXiSynthContext* synth_context);

  // Starts the application once the filter is made; a failure makes the filter's creation fail.
  virtual HRESULT Initialize() = 0;
  virtual HRESULT IsValidInputFormat(const WAVEFORMATEX& format) = 0;
  virtual HRESULT IsValidOutputFormat(const WAVEFORMATEX& format) = 0;
  virtual HRESULT IsValidTransform(const WAVEFORMATEX& input, const WAVEFORMATEX& output) = 0;
  virtual HRESULT SuggestOutputFormat(WAVEFORMATEX* format) = 0;
  virtual const WAVEFORMATEX& GetInputFormat() const { return input_format_; }
  virtual const WAVEFORMATEX& GetOutputFormat() const { return output_format_; }
  // Renders one block: the active events become MIDI, the instrument renders into the first
  // output buffer. S_FALSE when there is nothing to render into.
  virtual HRESULT Process(LONGLONG stream_position, DxiAudioBuffer* input, DxiAudioBuffer* outputs,
                          int output_count, LONGLONG synth_position,
                          std::vector<DxiQueuedEvent>& active_events) = 0;
  // IsSupportedEvent, BeginNote and EndNote: DxiInstrumentEvents.
  virtual HRESULT OnPause() { return S_OK; }
  virtual HRESULT OnStop() { return S_OK; }
  // The size of the saved state, and the state itself in a stream.
  virtual HRESULT GetSaveSize(DWORD* size) = 0;
  virtual HRESULT Load(IStream* stream) = 0;
  virtual HRESULT Save(IStream* stream) = 0;

  // The filter writes the formats its connections agreed on.
  void SetInputFormat(const WAVEFORMATEX& format) { input_format_ = format; }
  void SetOutputFormat(const WAVEFORMATEX& format) { output_format_ = format; }
  // The input connection's rate; 0 before it connects.
  int32_t GetInputSampleRate() const override;
  CDXiSynthContext* SynthContext() const { return synth_context_; }

 private:
  CDXiSynthContext* synth_context_;
  WAVEFORMATEX input_format_{};
  WAVEFORMATEX output_format_{};
};
