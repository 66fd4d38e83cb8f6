#pragma once
// The DXi filter: one COM object that is the DirectShow filter a DXi host places in its graph,
// the soft synth the host drives, the application object that renders, the provider of the
// property page and the object whose state the host saves in its project.
//
// The host streams one media sample per block into the input pin; the filter takes the host's
// events of the block, lets the application render into one sample per connected output pin
// and delivers them. Three locks keep the threads apart, so that nothing the host does from its
// other threads ever waits for a block that waits downstream (for a free sample, or in a
// paused renderer's Receive):
// - the state lock (StateLock): the filter's state, its pins' connections and the list of
//   output pins; held by the state changes, flushes, segments and pin management, never while
//   waiting on a block;
// - the streaming lock (StreamingLock): one block at a time on the streaming thread, held for
//   the whole block including the waits downstream; an output pin's connection is made and
//   broken under it, so that a block never delivers through a connection going away;
// - the render lock (RenderLock, the instrument side's): the soft synth's events, the formats,
//   the stream position and the output pin list; held only for short work that never waits on
//   another thread (queueing, the block's render, a format stored).
// Order: state before streaming before render. The persistence takes none of them (the
// application object keeps its own lock for it).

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

  // --- Formats and blocks, for the pins ---
  HRESULT CheckFormat(FormatSide side, const AM_MEDIA_TYPE* type);
  HRESULT CheckTransform(const AM_MEDIA_TYPE* input, const AM_MEDIA_TYPE* output);
  HRESULT StoreFormat(FormatSide side, const AM_MEDIA_TYPE* type);
  HRESULT ReceiveBlock(IMediaSample* sample);
  HRESULT EndOfStreamBlock();
  // Passes a flush or a segment to every connected output pin, in list order, under the state
  // lock; the first failure is the answer.
  template <class Pass>
  HRESULT ForEachConnectedOutput(Pass pass);

  CFilterInputPin& InputPin() { return input_pin_; }
  // The output pins, read under the state or the render lock (changed under both).
  const std::vector<CFilterOutputPin*>& OutputPins() const { return output_pins_; }
  LONGLONG StreamPosition();
  CCritSec* StateLock() { return &state_lock_; }
  CCritSec* StreamingLock() { return &streaming_lock_; }
  CCritSec* RenderLock() { return static_cast<CDXi*>(this); }

 private:
  // The output pins a block streams to, their buffers and what the block needs of the filter's
  // formats, taken under the render lock at its start.
  struct Block;

  HRESULT NotifyOutputCountChanging(int count);
  HRESULT NotifyOutputCountChanged(int count);
  // Tells the host's pin notification (when the synth is connected) of the coming or the new
  // output pin count.
  HRESULT TellHostPinCount(LONG code, int count);
  // Starts a block under the render lock: the stream position from a discontinuity, the pins
  // that stream, the formats' block alignments.
  void StartBlock(IMediaSample* input, Block* block);
  // The block's events and render under the render lock; the result of the render, or the
  // failure that ends the block.
  HRESULT RenderBlock(DxiAudioBuffer* input, Block* block, HRESULT* rendered);
  // Takes a delivery sample of the pin into a buffer; flags copied from the input sample.
  HRESULT GetDeliveryBuffer(CFilterOutputPin* pin, DxiAudioBuffer* buffer, IMediaSample* input,
                            const Block& block);
  // Delivers (or ends the stream on) one output buffer and releases its sample in every case.
  HRESULT DeliverBuffer(CFilterOutputPin* pin, DxiAudioBuffer* buffer, HRESULT rendered,
                        WORD align);
  // Takes one buffer per pin of the block (outside every lock but the streaming one: the
  // allocator may wait for a free sample); on a failure the samples taken are released.
  HRESULT TakeOutputBuffers(IMediaSample* input, Block* block);

  // Declared before the pins that keep them (the base filter keeps the state lock's address
  // only until it is built).
  CCritSec state_lock_;
  CCritSec streaming_lock_;
  CFilterInputPin input_pin_;
  std::vector<CFilterOutputPin*> output_pins_;
  LONGLONG stream_position_ = 0;
};

template <class Pass>
HRESULT CFilter::ForEachConnectedOutput(Pass pass) {
  CAutoLock lock(StateLock());
  for (CFilterOutputPin* pin : output_pins_) {
    if (!pin->IsConnected()) continue;
    const HRESULT result = pass(pin);
    if (FAILED(result)) return result;
  }
  return S_OK;
}
