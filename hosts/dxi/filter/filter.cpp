/*
 * Renders the synth in blocks driven by the input pin and hands the result to the output pins that
 * stream. A block collects its pins and empty output samples, dispatches events and renders under
 * the render lock, then delivers with that lock free. The streaming lock spans the whole block, so
 * blocks never overlap; the state lock covers run, pause, stop and changes to the pin list. The
 * render lock guards formats, stream position and the output list, and is taken inside the other
 * two where they are held together. Saving and loading take none of them.
 */
#include "hosts/dxi/filter/filter.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>

#include <mmreg.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include "hosts/dxi/filter/dxi_class_ids.h"

namespace {

constexpr wchar_t kFilterName[] = L"KIV Lyrant ZR-3";
constexpr LONG kGraphChanged = 0x50;  // EC_GRAPH_CHANGED
constexpr LONG kCountChanging = 1;
constexpr LONG kCountChanged = 2;
constexpr int kMaxPinNameLength = 256;

// The wave format of a type that passed CheckFormat.
const WAVEFORMATEX& wave_format(const AM_MEDIA_TYPE& type) {
  return *reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
}

bool is_sample_format(const WAVEFORMATEX& format) {
  const bool integer = (format.wFormatTag == WAVE_FORMAT_PCM ||
                        format.wFormatTag == WAVE_FORMAT_EXTENSIBLE) &&
                       format.wBitsPerSample == 16;
  const bool real = format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && format.wBitsPerSample == 32;
  return integer || real;
}

}  // namespace

CFilter::CFilter(IUnknown* outer, HRESULT* result)
    : CSoftSynth(this, result),
      CVek_dxi(this),
      CBaseFilter(kFilterName, outer, &state_lock_, CLSID_LyrantDxiFilter),
      input_pin_(this, &state_lock_, result) {
  // Room for the full number of pins is made here, and AddOutputPin refuses to go beyond it, so
  // adding a pin to the list later never has to allocate.
  output_pins_.reserve(kMaxOutputPins);
  if (SUCCEEDED(*result)) *result = AddOutputPin(nullptr, nullptr);
}

CFilter::~CFilter() {
  RemoveAllOutputPins();
  // A pin still connected at the end goes too: nothing else will let it go.
  for (CFilterOutputPin* pin : output_pins_) pin->LetGo();
  output_pins_.clear();
}

// The interfaces named here come first, then those of the soft synth, and the base filter gets
// what is left. Each cast picks one base explicitly, because the interface pointer handed out must
// have the layout the caller asked for.
HRESULT CFilter::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(iid, IID_IDispatch)) return GetInterface(static_cast<IDispatch*>(this), object);
  if (IsEqualIID(iid, IID_ISpecifyPropertyPages)) {
    return GetInterface(static_cast<ISpecifyPropertyPages*>(this), object);
  }
  if (IsEqualIID(iid, IID_IPersistStream)) {
    return GetInterface(static_cast<IPersistStream*>(this), object);
  }
  if (IsEqualIID(iid, IID_LyrantDxiFilter)) {
    return GetInterface(static_cast<IBaseFilter*>(this), object);
  }
  if (SUCCEEDED(SoftSynthQueryInterface(iid, object))) return S_OK;
  return CBaseFilter::NonDelegatingQueryInterface(iid, object);
}

// IDispatch can be queried for, but its four methods offer no automation.
HRESULT CFilter::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
HRESULT CFilter::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT CFilter::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
HRESULT CFilter::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

HRESULT CFilter::GetPages(CAUUID* pages) {
  if (!pages) return E_POINTER;
  // The count stays 0 until the memory is there, so a failed call leaves an empty list. On success
  // the caller owns the array and frees it with CoTaskMemFree.
  pages->cElems = 0;
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
  if (!pages->pElems) return E_OUTOFMEMORY;
  pages->cElems = 1;
  pages->pElems[0] = CLSID_LyrantDxiPropertyPage;
  return S_OK;
}

HRESULT CFilter::GetClassID(CLSID* clsid) { return CBaseFilter::GetClassID(clsid); }

HRESULT CFilter::IsDirty() {
  // The editor and MIDI change the state at any time without telling: always worth saving.
  return S_OK;
}

// --- State changes ---

HRESULT CFilter::Run(REFERENCE_TIME start) {
  CAutoLock lock(StateLock());
  const HRESULT result = CBaseFilter::Run(start);
  // With nothing connected upstream no one will send an end of stream, so the filter calls it on
  // its own pin.
  if (!input_pin_.IsConnected()) input_pin_.EndOfStream();
  return result;
}

HRESULT CFilter::Pause() {
  CAutoLock lock(StateLock());
  if (State() == State_Paused) return S_OK;
  // Read before the base class changes the state: OnPause belongs to the step from stopped to
  // paused and is left out when a running filter pauses.
  const bool from_stopped = IsStopped();
  {
    // Blocks read and advance the position under the render lock, so the reset to 0 needs it as
    // well as the state lock.
    CAutoLock render(RenderLock());
    stream_position_ = 0;
  }
  HRESULT result = CBaseFilter::Pause();
  if (!input_pin_.IsConnected()) input_pin_.EndOfStream();
  if (from_stopped && SUCCEEDED(result)) result = OnPause();
  AllNotesOff();
  return result;
}

HRESULT CFilter::Stop() {
  // The pins' inactivity decommits the allocators (a block waiting for a sample gets none) and
  // refuses new blocks; a block still waiting downstream finishes on its own, so stopping never
  // waits for it.
  CAutoLock lock(StateLock());
  // A second stop changes nothing, so OnStop is not repeated for a filter that is already stopped.
  if (IsStopped()) return S_OK;
  HRESULT result = CBaseFilter::Stop();
  if (SUCCEEDED(result)) result = OnStop();
  AllNotesOff();
  return result;
}

HRESULT CFilter::Stop(LONG time) {
  // Silencing the notes and stopping the synth happen under one hold of the render lock, so no
  // block is rendered between the two.
  CAutoLock lock(RenderLock());
  AllNotesOff();
  return CSoftSynth::Stop(time);
}

// --- Pins ---

int CFilter::GetPinCount() {
  CAutoLock lock(StateLock());
  return static_cast<int>(output_pins_.size()) + 1;
}

CBasePin* CFilter::GetPin(int index) {
  CAutoLock lock(StateLock());
  if (index == 0) return &input_pin_;
  // Index 0 is the input, so the outputs are shifted by one: index 2 is output_pins_[1]. No
  // reference is added for the caller here.
  if (index >= 1 && index <= static_cast<int>(output_pins_.size())) return output_pins_[index - 1];
  return nullptr;
}

const AMOVIESETUP_FILTER* CFilter::GetSetupData() { return dxi_filter_setup(); }

// Tells a connected host about a pin count. The notify interface is fetched and referenced under
// the render lock but called after it is released: the reference keeps the object alive, and this
// function does not make rendering wait for the host. An unconnected synth has no one to tell and
// succeeds; a connected one without the interface fails.
HRESULT CFilter::TellHostPinCount(LONG code, int count) {
  bool connected = false;
  IMfxPinNotify* notify = nullptr;
  {
    CAutoLock render(RenderLock());
    connected = CSoftSynth::IsConnected();
    notify = PinNotify();
    if (notify) notify->AddRef();
  }
  HRESULT result = S_OK;
  if (connected) {
    result = notify ? notify->OnOutputPinCountChange(code, static_cast<IBaseFilter*>(this), count)
                    : E_FAIL;
  }
  if (notify) notify->Release();
  return result;
}

HRESULT CFilter::NotifyOutputCountChanging(int count) {
  return TellHostPinCount(kCountChanging, count);
}

HRESULT CFilter::NotifyOutputCountChanged(int count) {
  // Pin enumerators compare this version to learn that their list is out of date, so it moves on
  // before the graph and the host are told.
  IncrementPinVersion();
  if (FilterGraph()) NotifyEvent(kGraphChanged, 0, 0);
  return TellHostPinCount(kCountChanged, count);
}

// Adds an output in a fixed order: the host hears the coming count and may refuse it, the pin is
// made, it enters the list, and the host hears the new count. A null name gives a numbered one,
// "Output 1" for the first pin.
HRESULT CFilter::AddOutputPin(const wchar_t* name, LONG* id) {
  CAutoLock lock(StateLock());
  const int count = static_cast<int>(output_pins_.size());
  if (count >= kMaxOutputPins) return E_OUTOFMEMORY;
  HRESULT result = NotifyOutputCountChanging(count + 1);
  if (FAILED(result)) return result;
  wchar_t pin_name[kMaxPinNameLength + 1];
  if (name) {
    std::wcsncpy(pin_name, name, kMaxPinNameLength);
    // wcsncpy writes no terminator when the name fills all 256 places.
    pin_name[kMaxPinNameLength] = L'\0';
  } else {
    std::swprintf(pin_name, kMaxPinNameLength + 1, L"Output %d", count + 1);
  }
  CFilterOutputPin* pin = nullptr;
  result = S_OK;
  try {
    pin = new CFilterOutputPin(this, StateLock(), &result, pin_name);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The pin is held before its result is looked at, so a pin that failed to set itself up is let
  // go in the same way as one from the list.
  pin->Hold();
  if (FAILED(result)) {
    pin->LetGo();
    return result;
  }
  if (id) *id = pin->Id();
  {
    // The state lock alone does not keep out StartBlock and the lookups by id, which walk the list
    // under the render lock.
    CAutoLock render(RenderLock());
    output_pins_.push_back(pin);
  }
  return NotifyOutputCountChanged(count + 1);
}

// Removes one unconnected output. An unknown id gives E_FAIL before the host is told anything; a
// connected pin stays in the list and gives E_UNEXPECTED.
HRESULT CFilter::RemoveOutputPin(LONG id) {
  CAutoLock lock(StateLock());
  auto found = output_pins_.begin();
  while (found != output_pins_.end() && (*found)->Id() != id) ++found;
  if (found == output_pins_.end()) return E_FAIL;
  const int count = static_cast<int>(output_pins_.size());
  NotifyOutputCountChanging(count - 1);
  if ((*found)->IsConnected()) return E_UNEXPECTED;
  CFilterOutputPin* pin = *found;
  {
    CAutoLock render(RenderLock());
    output_pins_.erase(found);
  }
  // The pin has left the list by now, so neither a new block nor a lookup can find it while it is
  // being let go.
  pin->LetGo();
  return NotifyOutputCountChanged(count - 1);
}

// Removes outputs from the front and stops at the first connected one, with those before it
// already gone. With three free pins the host hears the counts 2, 1 and 0 as they go.
HRESULT CFilter::RemoveAllOutputPins() {
  CAutoLock lock(StateLock());
  while (!output_pins_.empty()) {
    NotifyOutputCountChanging(0);
    CFilterOutputPin* pin = output_pins_.front();
    if (pin->IsConnected()) return E_UNEXPECTED;
    {
      CAutoLock render(RenderLock());
      output_pins_.erase(output_pins_.begin());
    }
    pin->LetGo();
    NotifyOutputCountChanged(static_cast<int>(output_pins_.size()));
  }
  return S_OK;
}

// The pin is returned without an added reference, and the lock is released on return.
IPin* CFilter::FindOutputPin(LONG id) {
  CAutoLock lock(RenderLock());
  for (CFilterOutputPin* pin : output_pins_) {
    if (pin->Id() == id) return pin;
  }
  return nullptr;
}

int CFilter::GetOutputPinCount() {
  CAutoLock lock(RenderLock());
  return static_cast<int>(output_pins_.size());
}

LONG CFilter::GetOutputPinId(int index) {
  CAutoLock lock(RenderLock());
  // Indices count outputs alone, from 0, unlike GetPin where 0 is the input; -1 means there is no
  // such output.
  if (index < 0 || index >= static_cast<int>(output_pins_.size())) return -1;
  return output_pins_[index]->Id();
}

// --- Persistence ---
// The application object serialises the host's saves and loads itself; none of the filter's
// locks is held, so that the blocks stream on while a state is written or read.

HRESULT CFilter::WriteToStream(IStream* stream) { return CVek_dxi::Save(stream); }

HRESULT CFilter::ReadFromStream(IStream* stream) { return CVek_dxi::Load(stream); }

int CFilter::SizeMax() {
  DWORD size = 0;
  if (FAILED(GetSaveSize(&size))) return -1;
  return static_cast<int>(size);
}

// --- Formats ---

HRESULT CFilter::CheckFormat(FormatSide side, const AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  if (!IsEqualGUID(type->majortype, MEDIATYPE_Audio) || type->bTemporalCompression ||
      !type->pbFormat || type->cbFormat < sizeof(WAVEFORMATEX)) {
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  // The cast is valid only after the checks above have shown that a format block exists and is
  // large enough.
  const WAVEFORMATEX& format = wave_format(*type);
  if (!is_sample_format(format) || format.nChannels < 1 || format.nChannels > 2) {
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  // Frames are counted by the block alignment: it must be what the samples make.
  if (format.nBlockAlign != format.nChannels * format.wBitsPerSample / 8 ||
      format.nSamplesPerSec == 0) {
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  return side == kInputSide ? IsValidInputFormat(format) : IsValidOutputFormat(format);
}

HRESULT CFilter::CheckTransform(const AM_MEDIA_TYPE* input, const AM_MEDIA_TYPE* output) {
  if (!input || !output) return E_POINTER;
  HRESULT result = CheckFormat(kInputSide, input);
  // Only S_OK accepts a format. A test with FAILED would let S_FALSE through as a yes.
  if (result != S_OK) return result;
  result = CheckFormat(kOutputSide, output);
  if (result != S_OK) return result;
  if (wave_format(*input).nChannels != wave_format(*output).nChannels) {
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  return IsValidTransform(wave_format(*input), wave_format(*output));
}

HRESULT CFilter::StoreFormat(FormatSide side, const AM_MEDIA_TYPE* type) {
  // Held over the check and the store, so that a block reads a whole format and never one half
  // replaced.
  CAutoLock lock(RenderLock());
  const HRESULT result = CheckFormat(side, type);
  if (result != S_OK) return result;
  WAVEFORMATEX format{};
  // Only the fixed head of the format is kept; extra bytes that a longer format carries after it
  // are not copied.
  std::memcpy(&format, type->pbFormat, sizeof format);
  if (side == kInputSide) {
    SetInputFormat(format);
  } else {
    SetOutputFormat(format);
    RequestOutputRate(format);
  }
  return S_OK;
}

// --- Blocks ---

struct CFilter::Block {
  // pins[i] and outputs[i] belong together, and only the first count entries are in use. The fixed
  // arrays let a block be set up without allocating on the streaming thread.
  CFilterOutputPin* pins[kMaxOutputPins];
  DxiAudioBuffer outputs[kMaxOutputPins];
  int count = 0;
  // The start time of the block's discontinuity, for the output samples.
  bool timed = false;
  REFERENCE_TIME start = 0;
  WORD input_align = 0;
  WORD output_align = 0;

  void ReleaseSamples() {
    for (int i = 0; i < count; ++i) {
      // Skipping null and clearing the pointer after the release means that no sample is released
      // twice, even if this is called again.
      if (outputs[i].sample) outputs[i].sample->Release();
      outputs[i].sample = nullptr;
    }
  }
};

LONGLONG CFilter::StreamPosition() {
  CAutoLock lock(RenderLock());
  return stream_position_;
}

void CFilter::StartBlock(IMediaSample* input, Block* block) {
  CAutoLock lock(RenderLock());
  if (input && input->IsDiscontinuity() == S_OK) {
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    const HRESULT time = input->GetTime(&start, &stop);
    if (time == S_OK || time == VFW_S_NO_STOP_TIME) {
      // Reference time counts units of 100 ns: a start of 5000000 is half a second, or sample
      // 22050 at 44100 Hz. Without a discontinuity the position simply runs on from the last
      // block.
      stream_position_ = start * static_cast<LONGLONG>(GetInputFormat().nSamplesPerSec) / 10000000;
      block->timed = true;
      block->start = start;
    }
  }
  block->input_align = GetInputFormat().nBlockAlign;
  block->output_align = GetOutputFormat().nBlockAlign;
  // A pin streams from its connection's end to its break, both under the streaming lock this
  // block holds: the pins taken here stay connected (and in the list) until the block is done.
  block->count = 0;
  for (CFilterOutputPin* pin : output_pins_) {
    if (pin->Streams()) block->pins[block->count++] = pin;
  }
}

HRESULT CFilter::GetDeliveryBuffer(CFilterOutputPin* pin, DxiAudioBuffer* buffer,
                                   IMediaSample* input, const Block& block) {
  IMediaSample* sample = nullptr;
  const HRESULT result = pin->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
  if (FAILED(result)) return result;
  if (block.timed) {
    REFERENCE_TIME start = block.start;
    sample->SetTime(&start, nullptr);
  } else {
    // Samples come back from the allocator for reuse, so an old time stamp must be cleared when
    // this block has none.
    sample->SetTime(nullptr, nullptr);
  }
  if (input) {
    sample->SetSyncPoint(input->IsSyncPoint() == S_OK);
    sample->SetDiscontinuity(input->IsDiscontinuity() == S_OK);
    sample->SetPreroll(input->IsPreroll() == S_OK);
  }
  *buffer = DxiAudioBuffer{};
  // The capacity in whole frames: 8192 bytes at 4 bytes a frame hold 2048. An alignment of 0 gives
  // no frames instead of a division by zero.
  buffer->frames = block.output_align ? sample->GetSize() / block.output_align : 0;
  buffer->pin_id = static_cast<uint32_t>(pin->Id());
  buffer->sample = sample;
  buffer->SetZero(true);
  return S_OK;
}

HRESULT CFilter::TakeOutputBuffers(IMediaSample* input, Block* block) {
  for (int i = 0; i < block->count; ++i) {
    const HRESULT result = GetDeliveryBuffer(block->pins[i], &block->outputs[i], input, *block);
    if (FAILED(result)) {
      // What was taken goes back, or the allocator runs dry.
      block->count = i;
      // If the third pin fails, count is 2 and the samples of the first two pins are released.
      block->ReleaseSamples();
      return result;
    }
  }
  return S_OK;
}

// Ends the life of one output sample according to the render's answer: S_OK delivers it, S_FALSE
// sends an end of stream instead, and a failure sends nothing and is passed back. The sample is
// released in all three cases.
HRESULT CFilter::DeliverBuffer(CFilterOutputPin* pin, DxiAudioBuffer* buffer, HRESULT rendered,
                               WORD align) {
  HRESULT result = rendered;
  if (rendered == S_OK) {
    if (buffer->zero) buffer->GetPointer();
    buffer->sample->SetActualDataLength(align * buffer->frames);
    result = pin->Deliver(buffer->sample);
  } else if (rendered == S_FALSE) {
    result = pin->DeliverEndOfStream();
  }
  buffer->sample->Release();
  buffer->sample = nullptr;
  return result;
}

// Keeps two answers apart: the return value tells whether events could be dispatched and purged,
// rendered what Process said. A failed Process therefore still moves both positions on, and
// DeliverBuffer passes its answer on pin by pin. An empty block returns early with rendered at
// S_OK and leaves events and positions alone.
HRESULT CFilter::RenderBlock(DxiAudioBuffer* input, Block* block, HRESULT* rendered) {
  CAutoLock lock(RenderLock());
  const int32_t frames = input->frames;
  *rendered = S_OK;
  if (frames <= 0) return S_OK;
  HRESULT result = dxi_dispatch_events(*this, frames);
  if (FAILED(result)) return result;
  // Without an output there is nothing to render the events into: they stay with the road.
  if (block->count > 0) {
    *rendered = Process(stream_position_, input, block->outputs, block->count,
                        Road().SynthPosition(), Road().ActiveEvents());
  }
  Road().AdvanceSynthPosition(frames);
  result = PurgeEvents(false);
  if (FAILED(result)) return result;
  // The position moves on with the render: a pause while the block is delivered starts it
  // again from 0.
  stream_position_ += frames;
  return S_OK;
}

HRESULT CFilter::ReceiveBlock(IMediaSample* sample) {
  // Taken before the render lock, which is held only in short stretches: waiting for an output
  // buffer or for a downstream filter must not keep out callers that need the render lock.
  CAutoLock streaming(StreamingLock());
  Block block;
  StartBlock(sample, &block);
  const LONG length = sample->GetActualDataLength();
  const int32_t frames = block.input_align && length > 0 ? length / block.input_align : 0;
  DxiAudioBuffer input{};
  input.frames = frames;
  // The input sample stays the caller's: no reference is taken here, and ReleaseSamples touches
  // the outputs alone.
  input.sample = sample;
  input.zero = DxiAudioBuffer::SampleZeroFlag(sample);

  HRESULT result = TakeOutputBuffers(sample, &block);
  if (FAILED(result)) return result;
  for (int i = 0; i < block.count; ++i) {
    // Checked before any event is dispatched, so a block refused for a buffer that is too small
    // has used up no events.
    if (block.outputs[i].frames < frames) {
      block.ReleaseSamples();
      return E_FAIL;
    }
    block.outputs[i].frames = frames;
  }
  HRESULT rendered = S_OK;
  result = RenderBlock(&input, &block, &rendered);
  if (FAILED(result)) {
    block.ReleaseSamples();
    return result;
  }
  for (int i = 0; i < block.count; ++i) {
    // The loop goes on whatever one pin answers, since each remaining sample must still be
    // delivered or released.
    DeliverBuffer(block.pins[i], &block.outputs[i], rendered, block.output_align);
  }
  result = PurgeEvents(false);
  return FAILED(result) ? result : S_OK;
}

HRESULT CFilter::EndOfStreamBlock() {
  CAutoLock streaming(StreamingLock());
  Block block;
  StartBlock(nullptr, &block);
  HRESULT result = TakeOutputBuffers(nullptr, &block);
  if (FAILED(result)) return result;
  if (block.count == 0) return S_OK;
  // No input sets the length here, so the first output's capacity does. With outputs of 1024 and
  // 2048 frames both render 1024; in the opposite order the second is too small and the block
  // fails.
  const int32_t frames = block.outputs[0].frames;
  for (int i = 1; i < block.count; ++i) {
    if (block.outputs[i].frames < frames) {
      block.ReleaseSamples();
      return E_FAIL;
    }
    block.outputs[i].frames = frames;
  }
  HRESULT rendered = S_OK;
  {
    // Dispatch and render share one hold of the lock, so the event list cannot change between them
    // under it; delivery follows once it is free.
    CAutoLock render(RenderLock());
    result = dxi_dispatch_events(*this, frames);
    if (SUCCEEDED(result)) {
      rendered = Process(stream_position_, nullptr, block.outputs, block.count,
                         Road().SynthPosition(), Road().ActiveEvents());
    }
  }
  if (FAILED(result)) {
    block.ReleaseSamples();
    return result;
  }
  for (int i = 0; i < block.count; ++i) {
    result = DeliverBuffer(block.pins[i], &block.outputs[i], rendered, block.output_align);
  }
  return result;
}
