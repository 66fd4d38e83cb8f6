#pragma once
// The DXi filter: one COM object that is the DirectShow filter a DXi host places in its graph,
// the soft synth the host drives, the application object that renders, the provider of the
// property page and the object whose state the host saves in its project.
//
// One lock (the instrument side's) serialises every entry: the pins, the state changes, the
// soft-synth operations and the persistence. The host streams one media sample per block into
// the input pin; the filter takes the host's events of the block, lets the application render
// into one sample per connected output pin and delivers them.

#include <vector>

#include <windows.h>
#include <ocidl.h>
#include <strmif.h>

#include "hosts/dxi/app/vek_dxi.h"
#include "hosts/dxi/base/base_filter.h"
#include "hosts/dxi/base/persist_stream.h"
#include "hosts/dxi/filter/dxi_filter_setup.h"
#include "hosts/dxi/filter/filter_input_pin.h"
#include "hosts/dxi/filter/filter_output_pin.h"
#include "hosts/dxi/synth/soft_synth.h"

class CFilter : public CSoftSynth,
                public CVek_dxi,
                public CBaseFilter,
                public ISpecifyPropertyPages,
                public IDispatch,
                public CPersistStream {
 public:
  // The most output pins a host may add.
  static constexpr int kMaxOutputPins = 64;
  // The side of a format check.
  enum FormatSide { kInputSide = 0, kOutputSide = 1 };

  CFilter(IUnknown* outer, HRESULT* result);
  ~CFilter() override;

  DXI_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  // IDispatch: nothing.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override;
  // ISpecifyPropertyPages: the one property page.
  HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override;
  // IPersist (from both IBaseFilter and IPersistStream).
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;

  // IMediaFilter
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
  HRESULT STDMETHODCALLTYPE Pause() override;
  HRESULT STDMETHODCALLTYPE Stop() override;
  // The soft synth's stop: the engine's notes are silenced first.
  HRESULT STDMETHODCALLTYPE Stop(LONG time) override;

  // CBaseFilter
  int GetPinCount() override;
  CBasePin* GetPin(int index) override;
  const AMOVIESETUP_FILTER* GetSetupData() override;

  // The synth context: the output pins.
  HRESULT AddOutputPin(const wchar_t* name, LONG* id) override;
  HRESULT RemoveOutputPin(LONG id) override;
  HRESULT RemoveAllOutputPins() override;
  IPin* FindOutputPin(LONG id) override;
  int GetOutputPinCount() override;
  LONG GetOutputPinId(int index) override;

  // CPersistStream
  HRESULT STDMETHODCALLTYPE IsDirty() override;
  HRESULT WriteToStream(IStream* stream) override;
  HRESULT ReadFromStream(IStream* stream) override;
  int SizeMax() override;

  // --- Formats and blocks, for the pins (under the filter lock) ---
  HRESULT CheckFormat(FormatSide side, const AM_MEDIA_TYPE* type);
  HRESULT CheckTransform(const AM_MEDIA_TYPE* input, const AM_MEDIA_TYPE* output);
  HRESULT StoreFormat(FormatSide side, const AM_MEDIA_TYPE* type);
  HRESULT ReceiveBlock(IMediaSample* sample);
  HRESULT EndOfStreamBlock();
  // Passes a flush or a segment to every connected output pin, in list order; the first failure
  // is the answer.
  template <class Pass>
  HRESULT ForEachConnectedOutput(Pass pass);

  CFilterInputPin& InputPin() { return input_pin_; }
  const std::vector<CFilterOutputPin*>& OutputPins() const { return output_pins_; }
  LONGLONG StreamPosition() const { return stream_position_; }
  CCritSec* FilterLock() { return static_cast<CDXi*>(this); }

 private:
  HRESULT NotifyOutputCountChanging(int count);
  HRESULT NotifyOutputCountChanged(int count);
  // Takes a delivery sample of the pin into a buffer; flags copied from the input sample.
  HRESULT GetDeliveryBuffer(CFilterOutputPin* pin, DxiAudioBuffer* buffer, IMediaSample* input,
                            bool timed);
  // Delivers (or ends the stream on) one output buffer and releases its sample in every case.
  HRESULT DeliverBuffer(CFilterOutputPin* pin, DxiAudioBuffer* buffer, HRESULT rendered);
  // Takes one buffer per connected output pin; on a failure the samples taken are released.
  HRESULT TakeOutputBuffers(IMediaSample* input, bool timed, DxiAudioBuffer* buffers,
                            CFilterOutputPin** pins, int* count);

  CFilterInputPin input_pin_;
  std::vector<CFilterOutputPin*> output_pins_;
  LONGLONG stream_position_ = 0;
  // The start time of the last discontinuity, for the output samples.
  REFERENCE_TIME sample_start_ = 0;
  bool sample_timed_ = false;
};

template <class Pass>
HRESULT CFilter::ForEachConnectedOutput(Pass pass) {
  CAutoLock lock(FilterLock());
  for (CFilterOutputPin* pin : output_pins_) {
    if (!pin->IsConnected()) continue;
    const HRESULT result = pass(pin);
    if (FAILED(result)) return result;
  }
  return S_OK;
}
