/*
 * Takes the host's soft-synth calls and feeds them to the event road under the instrument side's
 * lock. Connect collects the host's interfaces and opens the way for QueueEvents and QueueInput,
 * which answer E_UNEXPECTED before it. Both hand each queue item to the road, from which
 * dxi_dispatch_events takes a block's share. Transport calls and notifications change the same
 * road, and the time conversions ask it, so they all need that one lock.
 */
#include "hosts/dxi/synth/soft_synth.h"

#include <cstring>
#include <new>

#include "kiv/services/kiv_registry.h"

namespace {

// Asks the object for an interface; null when it has none.
template <class Interface>
Interface* query(IUnknown* object, REFIID iid) {
  Interface* answer = nullptr;
  if (FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&answer)))) return nullptr;
  return answer;
}

// Nulls the caller's own pointer as well, so releasing twice does nothing the second time.
template <class Interface>
void release(Interface*& object) {
  if (object) object->Release();
  object = nullptr;
}

// Takes every item of a host's queue in order, each cleared before the host fills it; the first
// failure of the queue or of taking an item is the answer.
template <class Item, class Queue, class Take>
HRESULT take_queue(Queue* queue, Take take) {
  int count = 0;
  HRESULT result = queue->GetCount(&count);
  if (FAILED(result)) return result;
  for (int i = 0; i < count; ++i) {
    Item item;
    std::memset(&item, 0, sizeof item);
    result = queue->GetAt(i, &item);
    if (FAILED(result)) return result;
    result = take(item);
    // Items taken before a failure stay taken; nothing is rolled back.
    if (FAILED(result)) return result;
  }
  return S_OK;
}

// The casts keep the low byte of each shift: 0x00643C90 becomes status 0x90, data 0x3C and 0x64,
// and the top byte is dropped.
DxiInputItem input_item(const MFX_INPUT_ITEM& item) {
  return DxiInputItem{static_cast<int32_t>(item.time), static_cast<uint8_t>(item.message),
                      static_cast<uint8_t>(item.message >> 8),
                      static_cast<uint8_t>(item.message >> 16)};
}

}  // namespace

// The road is built on clock_, so clock_ must stay declared before road_ in the class.
CSoftSynth::CSoftSynth(CDXi* instrument_side, HRESULT* result)
    : instrument_side_(instrument_side), road_(clock_, *instrument_side) {
  instrument_ = new (std::nothrow) CInstrument(kiv_app_name() + "_dxi");
  if (instrument_) {
    // The synth's own reference, paired with NonDelegatingRelease in the destructor.
    instrument_->NonDelegatingAddRef();
  } else if (result) {
    *result = E_OUTOFMEMORY;
  }
}

CSoftSynth::~CSoftSynth() {
  ReleaseHostInterfaces();
  if (instrument_) instrument_->NonDelegatingRelease();
}

// Each cast picks the base whose vtable the host will call; the class has several IUnknown bases,
// so converting this directly would be ambiguous. IUnknown itself gets E_NOINTERFACE here, since
// the filter answers it.
HRESULT CSoftSynth::SoftSynthQueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  IUnknown* answer = nullptr;
  if (IsEqualIID(iid, IID_IMfxSoftSynth) || IsEqualIID(iid, IID_IMfxSoftSynth2)) {
    answer = static_cast<IMfxSoftSynth2*>(this);
  } else if (IsEqualIID(iid, IID_IMfxNotify)) {
    answer = static_cast<IMfxNotify*>(this);
  } else if (IsEqualIID(iid, IID_IMfxInputPort)) {
    answer = static_cast<IMfxInputPort*>(this);
  }
  if (!answer) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  answer->AddRef();
  *object = answer;
  return S_OK;
}

void CSoftSynth::ReleaseHostInterfaces() {
  clock_.Release();
  release(input_connection_);
  release(pin_notify_);
}

HRESULT CSoftSynth::Connect(IUnknown* context) {
  if (!context) return E_POINTER;
  CAutoLock lock(instrument_side_);
  // A second Connect needs a Disconnect first, so the held interfaces are not replaced midway.
  if (connected_) return E_UNEXPECTED;
  IMfxTempoMap* tempo_map = nullptr;
  // The tempo map is the one interface Connect insists on. Failing here stores nothing, and the
  // synth stays unconnected.
  const HRESULT found =
      context->QueryInterface(IID_IMfxTempoMap, reinterpret_cast<void**>(&tempo_map));
  if (FAILED(found) || !tempo_map) return FAILED(found) ? found : E_NOINTERFACE;
  // The clock takes over both references, so neither is released here; a missing converter goes in
  // as null.
  clock_.Hold(tempo_map, query<IMfxTimeConverter>(context, IID_IMfxTimeConverter));
  connected_ = true;
  // A context without an input connection leaves one set earlier through SetInputConnection in
  // place, whereas the pin notification below is replaced even by null.
  if (IUnknown* connection = query<IUnknown>(context, IID_IMfxInputConnection)) {
    release(input_connection_);
    input_connection_ = connection;
  }
  release(pin_notify_);
  pin_notify_ = query<IMfxPinNotify>(context, IID_IMfxPinNotify);
  return S_OK;
}

HRESULT CSoftSynth::Disconnect() {
  CAutoLock lock(instrument_side_);
  // Also drops a connection set through SetInputConnection. Repeating the call is harmless, as the
  // released pointers are null.
  ReleaseHostInterfaces();
  connected_ = false;
  return S_OK;
}

HRESULT CSoftSynth::Start(LONG time) {
  CAutoLock lock(instrument_side_);
  // Must come before the road starts. The call is virtual, so an override runs too, and it takes
  // the lock again on this thread, which therefore has to be reentrant.
  Stop(time);
  road_.Start(time);
  return S_OK;
}

HRESULT CSoftSynth::Loop(LONG first, LONG second) {
  CAutoLock lock(instrument_side_);
  road_.Loop(first, second);
  return S_OK;
}

HRESULT CSoftSynth::Stop(LONG) {
  CAutoLock lock(instrument_side_);
  road_.Stop();
  return S_OK;
}

// The range arguments are ignored: whatever the queue holds is taken, under the given source key.
HRESULT CSoftSynth::QueueEvents(LONG, LONG, LONG source_key, IMfxEventQueue* queue) {
  if (!queue) return E_POINTER;
  CAutoLock lock(instrument_side_);
  // Checked under the lock, so a Disconnect on another thread cannot slip in between the check and
  // the queueing.
  if (!connected_) return E_UNEXPECTED;
  return take_queue<DxiHostEvent>(
      queue, [&](const DxiHostEvent& event) { return road_.QueueEvent(source_key, event); });
}

HRESULT CSoftSynth::QueueInput(LONG source_key, IMfxInputQueue* queue) {
  if (!queue) return E_POINTER;
  CAutoLock lock(instrument_side_);
  if (!connected_) return E_UNEXPECTED;
  return take_queue<MFX_INPUT_ITEM>(queue, [&](const MFX_INPUT_ITEM& item) {
    return road_.QueueInput(source_key, input_item(item));
  });
}

// Keeps the number on both sides, so InstrumentMethod4 in slot 10 reaches the definition's
// Method4. E_UNEXPECTED means the definition could not be made, unlike the definition's own
// E_NOTIMPL.
#define DXI_PASS_TO_INSTRUMENT(number)                                                           \
  HRESULT CSoftSynth::InstrumentMethod##number(UINT_PTR a, UINT_PTR b, UINT_PTR c, UINT_PTR d) { \
    CAutoLock lock(instrument_side_);                                                            \
    return instrument_ ? instrument_->Method##number(a, b, c, d) : E_UNEXPECTED;                 \
  }
DXI_PASS_TO_INSTRUMENT(4)
DXI_PASS_TO_INSTRUMENT(5)
DXI_PASS_TO_INSTRUMENT(6)
DXI_PASS_TO_INSTRUMENT(7)
DXI_PASS_TO_INSTRUMENT(8)
DXI_PASS_TO_INSTRUMENT(9)
DXI_PASS_TO_INSTRUMENT(10)
DXI_PASS_TO_INSTRUMENT(11)
#undef DXI_PASS_TO_INSTRUMENT

HRESULT CSoftSynth::GetInstrument(IMfxInstrument** instrument) {
  if (!instrument) return E_POINTER;
  CAutoLock lock(instrument_side_);
  *instrument = instrument_;
  if (!instrument_) return E_UNEXPECTED;
  // The caller owns this reference and must release it; on the failure above it has received null.
  instrument_->AddRef();
  return S_OK;
}

HRESULT CSoftSynth::OnNotify(const DxiNotifyMessage* message) {
  if (!message) return E_POINTER;
  CAutoLock lock(instrument_side_);
  road_.OnNotify(*message);
  return S_OK;
}

HRESULT CSoftSynth::SetInputConnection(IUnknown* connection) {
  CAutoLock lock(instrument_side_);
  // Referenced before the old one is released, so that setting the same object again cannot
  // destroy it in between.
  if (connection) connection->AddRef();
  release(input_connection_);
  input_connection_ = connection;
  return S_OK;
}

HRESULT CSoftSynth::GetInputConnection(IUnknown** connection) {
  if (!connection) return E_POINTER;
  CAutoLock lock(instrument_side_);
  *connection = input_connection_;
  // S_FALSE passes SUCCEEDED, so a caller has to test the pointer, which is null here.
  if (!input_connection_) return S_FALSE;
  input_connection_->AddRef();
  return S_OK;
}

int64_t CSoftSynth::TicksToSamples(int32_t ticks) {
  CAutoLock lock(instrument_side_);
  return road_.TicksToSamples(ticks);
}

int32_t CSoftSynth::SamplesToTicks(int64_t samples) {
  CAutoLock lock(instrument_side_);
  return road_.SamplesToTicks(samples);
}

bool CSoftSynth::GetTransportState(double* song_position, float* tempo, bool* playing) {
  CAutoLock lock(instrument_side_);
  return road_.GetTransportState(song_position, tempo, playing);
}

int32_t CSoftSynth::GetCurrentTempo() {
  CAutoLock lock(instrument_side_);
  return road_.GetCurrentTempo();
}

HRESULT CSoftSynth::PurgeEvents(bool forced) {
  CAutoLock lock(instrument_side_);
  return road_.PurgeEvents(forced);
}

// The lock spans the whole dispatch, so the host cannot queue or stop while the block's events are
// picked.
HRESULT dxi_dispatch_events(CSoftSynth& synth, int32_t frames) {
  CAutoLock lock(synth.InstrumentSide());
  return dxi_dispatch_events(synth.Road(), frames);
}
