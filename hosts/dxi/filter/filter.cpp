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
      CBaseFilter(kFilterName, outer, static_cast<CDXi*>(this), CLSID_LyrantDxiFilter),
      input_pin_(this, static_cast<CDXi*>(this), result) {
  output_pins_.reserve(kMaxOutputPins);
  if (SUCCEEDED(*result)) *result = AddOutputPin(nullptr, nullptr);
}

CFilter::~CFilter() {
  RemoveAllOutputPins();
  // A pin still connected at the end goes too: nothing else will let it go.
  for (CFilterOutputPin* pin : output_pins_) pin->NonDelegatingRelease();
  output_pins_.clear();
}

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

HRESULT CFilter::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
HRESULT CFilter::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT CFilter::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
HRESULT CFilter::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

HRESULT CFilter::GetPages(CAUUID* pages) {
  if (!pages) return E_POINTER;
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
  CAutoLock lock(FilterLock());
  const HRESULT result = CBaseFilter::Run(start);
  if (!input_pin_.IsConnected()) input_pin_.EndOfStream();
  return result;
}

HRESULT CFilter::Pause() {
  CAutoLock lock(FilterLock());
  if (State() == State_Paused) return S_OK;
  const bool from_stopped = IsStopped();
  stream_position_ = 0;
  HRESULT result = CBaseFilter::Pause();
  if (!input_pin_.IsConnected()) input_pin_.EndOfStream();
  if (from_stopped && SUCCEEDED(result)) result = OnPause();
  AllNotesOff();
  return result;
}

HRESULT CFilter::Stop() {
  CAutoLock lock(FilterLock());
  if (IsStopped()) return S_OK;
  HRESULT result = CBaseFilter::Stop();
  if (SUCCEEDED(result)) result = OnStop();
  AllNotesOff();
  return result;
}

HRESULT CFilter::Stop(LONG time) {
  CAutoLock lock(FilterLock());
  AllNotesOff();
  return CSoftSynth::Stop(time);
}

// --- Pins ---

int CFilter::GetPinCount() {
  CAutoLock lock(FilterLock());
  return static_cast<int>(output_pins_.size()) + 1;
}

CBasePin* CFilter::GetPin(int index) {
  CAutoLock lock(FilterLock());
  if (index == 0) return &input_pin_;
  if (index >= 1 && index <= static_cast<int>(output_pins_.size())) return output_pins_[index - 1];
  return nullptr;
}

const AMOVIESETUP_FILTER* CFilter::GetSetupData() { return dxi_filter_setup(); }

HRESULT CFilter::NotifyOutputCountChanging(int count) {
  if (!CSoftSynth::IsConnected()) return S_OK;
  IMfxPinNotify* notify = PinNotify();
  if (!notify) return E_FAIL;
  return notify->OnOutputPinCountChange(kCountChanging, static_cast<IBaseFilter*>(this), count);
}

HRESULT CFilter::NotifyOutputCountChanged(int count) {
  IncrementPinVersion();
  if (FilterGraph()) NotifyEvent(kGraphChanged, 0, 0);
  if (!CSoftSynth::IsConnected()) return S_OK;
  IMfxPinNotify* notify = PinNotify();
  if (!notify) return E_FAIL;
  return notify->OnOutputPinCountChange(kCountChanged, static_cast<IBaseFilter*>(this), count);
}

HRESULT CFilter::AddOutputPin(const wchar_t* name, LONG* id) {
  CAutoLock lock(FilterLock());
  const int count = static_cast<int>(output_pins_.size());
  if (count >= kMaxOutputPins) return E_OUTOFMEMORY;
  HRESULT result = NotifyOutputCountChanging(count + 1);
  if (FAILED(result)) return result;
  wchar_t pin_name[kMaxPinNameLength + 1];
  if (name) {
    std::wcsncpy(pin_name, name, kMaxPinNameLength);
    pin_name[kMaxPinNameLength] = L'\0';
  } else {
    std::swprintf(pin_name, kMaxPinNameLength + 1, L"Output %d", count + 1);
  }
  CFilterOutputPin* pin = nullptr;
  result = S_OK;
  try {
    pin = new CFilterOutputPin(this, FilterLock(), &result, pin_name);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  pin->NonDelegatingAddRef();
  if (FAILED(result)) {
    pin->NonDelegatingRelease();
    return result;
  }
  if (id) *id = pin->Id();
  output_pins_.push_back(pin);
  return NotifyOutputCountChanged(count + 1);
}

HRESULT CFilter::RemoveOutputPin(LONG id) {
  CAutoLock lock(FilterLock());
  auto found = output_pins_.begin();
  while (found != output_pins_.end() && (*found)->Id() != id) ++found;
  if (found == output_pins_.end()) return E_FAIL;
  const int count = static_cast<int>(output_pins_.size());
  NotifyOutputCountChanging(count - 1);
  if ((*found)->IsConnected()) return E_UNEXPECTED;
  CFilterOutputPin* pin = *found;
  output_pins_.erase(found);
  pin->NonDelegatingRelease();
  return NotifyOutputCountChanged(count - 1);
}

HRESULT CFilter::RemoveAllOutputPins() {
  CAutoLock lock(FilterLock());
  while (!output_pins_.empty()) {
    NotifyOutputCountChanging(0);
    CFilterOutputPin* pin = output_pins_.front();
    if (pin->IsConnected()) return E_UNEXPECTED;
    output_pins_.erase(output_pins_.begin());
    pin->NonDelegatingRelease();
    NotifyOutputCountChanged(static_cast<int>(output_pins_.size()));
  }
  return S_OK;
}

IPin* CFilter::FindOutputPin(LONG id) {
  CAutoLock lock(FilterLock());
  for (CFilterOutputPin* pin : output_pins_) {
    if (pin->Id() == id) return pin;
  }
  return nullptr;
}

int CFilter::GetOutputPinCount() {
  CAutoLock lock(FilterLock());
  return static_cast<int>(output_pins_.size());
}

LONG CFilter::GetOutputPinId(int index) {
  CAutoLock lock(FilterLock());
  if (index < 0 || index >= static_cast<int>(output_pins_.size())) return -1;
  return output_pins_[index]->Id();
}

// --- Persistence ---

HRESULT CFilter::WriteToStream(IStream* stream) {
  CAutoLock lock(FilterLock());
  return CVek_dxi::Save(stream);
}

HRESULT CFilter::ReadFromStream(IStream* stream) {
  CAutoLock lock(FilterLock());
  return CVek_dxi::Load(stream);
}

int CFilter::SizeMax() {
  CAutoLock lock(FilterLock());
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
  if (result != S_OK) return result;
  result = CheckFormat(kOutputSide, output);
  if (result != S_OK) return result;
  if (wave_format(*input).nChannels != wave_format(*output).nChannels) {
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  return IsValidTransform(wave_format(*input), wave_format(*output));
}

HRESULT CFilter::StoreFormat(FormatSide side, const AM_MEDIA_TYPE* type) {
  CAutoLock lock(FilterLock());
  const HRESULT result = CheckFormat(side, type);
  if (result != S_OK) return result;
  WAVEFORMATEX format{};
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

HRESULT CFilter::GetDeliveryBuffer(CFilterOutputPin* pin, DxiAudioBuffer* buffer,
                                   IMediaSample* input, bool timed) {
  IMediaSample* sample = nullptr;
  const HRESULT result = pin->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
  if (FAILED(result)) return result;
  if (timed) {
    REFERENCE_TIME start = sample_start_;
    sample->SetTime(&start, nullptr);
  } else {
    sample->SetTime(nullptr, nullptr);
  }
  if (input) {
    sample->SetSyncPoint(input->IsSyncPoint() == S_OK);
    sample->SetDiscontinuity(input->IsDiscontinuity() == S_OK);
    sample->SetPreroll(input->IsPreroll() == S_OK);
  }
  const WORD align = GetOutputFormat().nBlockAlign;
  *buffer = DxiAudioBuffer{};
  buffer->frames = align ? sample->GetSize() / align : 0;
  buffer->pin_id = static_cast<uint32_t>(pin->Id());
  buffer->sample = sample;
  buffer->SetZero(true);
  return S_OK;
}

HRESULT CFilter::TakeOutputBuffers(IMediaSample* input, bool timed, DxiAudioBuffer* buffers,
                                   CFilterOutputPin** pins, int* count) {
  *count = 0;
  for (CFilterOutputPin* pin : output_pins_) {
    if (!pin->IsConnected()) continue;
    const HRESULT result = GetDeliveryBuffer(pin, &buffers[*count], input, timed);
    if (FAILED(result)) {
      // What was taken goes back, or the allocator runs dry.
      for (int i = 0; i < *count; ++i) buffers[i].sample->Release();
      *count = 0;
      return result;
    }
    pins[(*count)++] = pin;
  }
  return S_OK;
}

HRESULT CFilter::DeliverBuffer(CFilterOutputPin* pin, DxiAudioBuffer* buffer, HRESULT rendered) {
  HRESULT result = rendered;
  if (rendered == S_OK) {
    if (buffer->zero) buffer->GetPointer();
    buffer->sample->SetActualDataLength(GetOutputFormat().nBlockAlign * buffer->frames);
    result = pin->Deliver(buffer->sample);
  } else if (rendered == S_FALSE) {
    result = pin->DeliverEndOfStream();
  }
  buffer->sample->Release();
  buffer->sample = nullptr;
  return result;
}

HRESULT CFilter::ReceiveBlock(IMediaSample* sample) {
  CAutoLock lock(FilterLock());
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  bool timed = false;
  if (sample->IsDiscontinuity() == S_OK) {
    const HRESULT time = sample->GetTime(&start, &stop);
    if (time == S_OK || time == VFW_S_NO_STOP_TIME) {
      stream_position_ = start * static_cast<LONGLONG>(GetInputFormat().nSamplesPerSec) / 10000000;
      sample_start_ = start;
      timed = true;
    }
  }
  const WORD input_align = GetInputFormat().nBlockAlign;
  const LONG length = sample->GetActualDataLength();
  const int32_t frames = input_align && length > 0 ? length / input_align : 0;
  DxiAudioBuffer input{};
  input.frames = frames;
  input.sample = sample;
  input.zero = DxiAudioBuffer::SampleZeroFlag(sample);

  DxiAudioBuffer outputs[kMaxOutputPins];
  CFilterOutputPin* pins[kMaxOutputPins];
  int count = 0;
  HRESULT result = TakeOutputBuffers(sample, timed, outputs, pins, &count);
  if (FAILED(result)) return result;
  auto release_all = [&] {
    for (int i = 0; i < count; ++i) outputs[i].sample->Release();
  };
  for (int i = 0; i < count; ++i) {
    if (outputs[i].frames < frames) {
      release_all();
      return E_FAIL;
    }
    outputs[i].frames = frames;
  }

  HRESULT rendered = S_OK;
  if (frames > 0) {
    result = dxi_dispatch_events(*this, frames);
    if (FAILED(result)) {
      release_all();
      return result;
    }
    // Without an output there is nothing to render the events into: they stay with the road.
    if (count > 0) {
      rendered = Process(stream_position_, &input, outputs, count, Road().SynthPosition(),
                         Road().ActiveEvents());
    }
    Road().AdvanceSynthPosition(frames);
    result = PurgeEvents(false);
    if (FAILED(result)) {
      release_all();
      return result;
    }
  }
  for (int i = 0; i < count; ++i) DeliverBuffer(pins[i], &outputs[i], rendered);
  stream_position_ += frames;
  result = PurgeEvents(false);
  return FAILED(result) ? result : S_OK;
}

HRESULT CFilter::EndOfStreamBlock() {
  CAutoLock lock(FilterLock());
  DxiAudioBuffer outputs[kMaxOutputPins];
  CFilterOutputPin* pins[kMaxOutputPins];
  int count = 0;
  HRESULT result = TakeOutputBuffers(nullptr, false, outputs, pins, &count);
  if (FAILED(result)) return result;
  if (count == 0) return S_OK;
  auto release_all = [&] {
    for (int i = 0; i < count; ++i) outputs[i].sample->Release();
  };
  const int32_t frames = outputs[0].frames;
  for (int i = 1; i < count; ++i) {
    if (outputs[i].frames < frames) {
      release_all();
      return E_FAIL;
    }
    outputs[i].frames = frames;
  }
  result = dxi_dispatch_events(*this, frames);
  if (FAILED(result)) {
    release_all();
    return result;
  }
  const HRESULT rendered = Process(stream_position_, nullptr, outputs, count,
                                   Road().SynthPosition(), Road().ActiveEvents());
  for (int i = 0; i < count; ++i) result = DeliverBuffer(pins[i], &outputs[i], rendered);
  return result;
}
