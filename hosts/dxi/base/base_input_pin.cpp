/*
 * Takes media samples from the upstream output pin. The allocator is settled through GetAllocator
 * and NotifyAllocator; while streaming, ReceiveMultiple feeds Receive one sample at a time, and
 * Receive asks CheckStreaming before it looks at the sample's type. BeginFlush and EndFlush switch
 * the flag that CheckStreaming reads.
 */
#include "hosts/dxi/base/base_input_pin.h"

#include <uuids.h>
#include <vfwmsgs.h>

CBaseInputPin::CBaseInputPin(const wchar_t* object_name, CBaseFilter* filter, CCritSec* lock,
                             HRESULT* result, const wchar_t* pin_name)
    : CBasePin(object_name, filter, lock, result, pin_name, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() {
  if (allocator_) allocator_->Release();
}

HRESULT CBaseInputPin::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(iid, IID_IMemInputPin)) {
    return GetInterface(static_cast<IMemInputPin*>(this), object);
  }
  return CBasePin::NonDelegatingQueryInterface(iid, object);
}

HRESULT CBaseInputPin::GetAllocator(IMemAllocator** allocator) {
  if (!allocator) return E_POINTER;
  CAutoLock lock(lock_);
  // Created at the first request and then kept: the pin holds one reference and the caller gets
  // its own.
  if (!allocator_) {
    const HRESULT result =
        CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                         reinterpret_cast<void**>(&allocator_));
    if (FAILED(result)) {
      allocator_ = nullptr;
      *allocator = nullptr;
      return result;
    }
  }
  *allocator = allocator_;
  allocator_->AddRef();
  return S_OK;
}

HRESULT CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL read_only) {
  if (!allocator) return E_POINTER;
  CAutoLock lock(lock_);
  // Referenced before the old one is released, because upstream may hand back the very allocator
  // that GetAllocator gave out.
  allocator->AddRef();
  if (allocator_) allocator_->Release();
  allocator_ = allocator;
  read_only_ = read_only != FALSE;
  return S_OK;
}

HRESULT CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) { return E_NOTIMPL; }

HRESULT CBaseInputPin::CheckStreaming() {
  if (!IsConnected()) return VFW_E_NOT_CONNECTED;
  if (IsStopped()) return VFW_E_WRONG_STATE;
  // S_FALSE passes SUCCEEDED, so a caller must compare with S_OK to notice a flush, as Receive
  // does.
  if (flushing_) return S_FALSE;
  return S_OK;
}

HRESULT CBaseInputPin::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  const HRESULT streaming = CheckStreaming();
  if (streaming != S_OK) return streaming;
  AM_MEDIA_TYPE* announced = nullptr;
  // A sample without a type of its own answers S_FALSE here, and the pin's current type stays.
  if (sample->GetMediaType(&announced) == S_OK && announced) {
    const CMediaType type(*announced);
    DeleteMediaType(announced);
    if (CheckMediaType(&type) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
    const HRESULT result = SetMediaType(&type);
    if (FAILED(result)) return result;
  }
  return S_OK;
}

HRESULT CBaseInputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) {
  if (!samples || !processed) return E_POINTER;
  *processed = 0;
  HRESULT result = S_OK;
  while (*processed < count) {
    result = Receive(samples[*processed]);
    // S_FALSE ends the batch as a failure does: if the third of 4 samples is refused, processed is
    // 2 and the third's answer is returned.
    if (result != S_OK) break;
    ++*processed;
  }
  return result;
}

HRESULT CBaseInputPin::ReceiveCanBlock() { return S_OK; }

HRESULT CBaseInputPin::BeginFlush() {
  CAutoLock lock(lock_);
  flushing_ = true;
  return S_OK;
}

HRESULT CBaseInputPin::EndFlush() {
  CAutoLock lock(lock_);
  flushing_ = false;
  return S_OK;
}

HRESULT CBaseInputPin::BreakConnect() {
  ReleaseAllocator(allocator_);
  return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
  // A flush still open at the stop would otherwise refuse the samples of the next start.
  flushing_ = false;
  return allocator_ ? allocator_->Decommit() : S_OK;
}
