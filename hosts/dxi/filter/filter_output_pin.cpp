#include "hosts/dxi/filter/filter_output_pin.h"

#include <cstring>

#include <vfwmsgs.h>

#include "hosts/dxi/filter/filter.h"

namespace {

// Output pin ids: process-wide, from 1.
LONG NextPinId() {
  static volatile LONG last = 0;
  return InterlockedIncrement(&last);
}

}  // namespace

CFilterOutputPin::CFilterOutputPin(CFilter* filter, CCritSec* lock, HRESULT* result,
                                   const wchar_t* name)
    : CBaseOutputPin(L"Output pin", filter, lock, result, name), owner_(filter), id_(NextPinId()) {}

ULONG CFilterOutputPin::NonDelegatingAddRef() {
  filter_->AddRef();
  return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG CFilterOutputPin::NonDelegatingRelease() {
  // The filter's reference goes last: its release may take the filter, and with it the pin.
  CBaseFilter* filter = filter_;
  const LONG count = InterlockedDecrement(&references_);
  if (count == 0) delete this;
  filter->Release();
  return static_cast<ULONG>(count);
}

void CFilterOutputPin::Hold() { InterlockedIncrement(&references_); }

void CFilterOutputPin::LetGo() {
  let_go_ = true;
  if (InterlockedDecrement(&references_) == 0) delete this;
}

HRESULT CFilterOutputPin::CompleteConnect(IPin* receive_pin) {
  CAutoLock streaming(owner_->StreamingLock());
  const HRESULT result = CBaseOutputPin::CompleteConnect(receive_pin);
  streams_ = SUCCEEDED(result);
  return result;
}

HRESULT CFilterOutputPin::BreakConnect() {
  // Waits for a block that delivers through the connection (the filter is stopped, so the pins
  // downstream let go of it).
  CAutoLock streaming(owner_->StreamingLock());
  streams_ = false;
  return CBaseOutputPin::BreakConnect();
}

HRESULT CFilterOutputPin::CheckConnect(IPin* pin) {
  // Connected, a pin out of the filter's list would stream nothing and keep the pin it connects
  // to (and through it the filter) for ever: no graph disconnects a pin its filter does not list.
  if (let_go_) return E_UNEXPECTED;
  return CBaseOutputPin::CheckConnect(pin);
}

HRESULT CFilterOutputPin::EnumMediaTypes(IEnumMediaTypes** types) {
  if (!types) return E_POINTER;
  *types = nullptr;
  IPin* upstream = owner_->InputPin().GetConnected();
  if (!upstream) return VFW_E_NOT_CONNECTED;
  return upstream->EnumMediaTypes(types);
}

HRESULT CFilterOutputPin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }

HRESULT CFilterOutputPin::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  CFilterInputPin& input = owner_->InputPin();
  if (!input.IsConnected() || position > 0) return VFW_S_NO_MORE_ITEMS;
  const CMediaType& input_type = input.CurrentMediaType();
  if (!input_type.IsValid() || !input_type.pbFormat || input_type.cbFormat < sizeof(WAVEFORMATEX)) {
    return E_FAIL;
  }
  if (FAILED(type->Set(input_type))) return E_OUTOFMEMORY;
  WAVEFORMATEX* format = reinterpret_cast<WAVEFORMATEX*>(type->pbFormat);
  return owner_->SuggestOutputFormat(format);
}

HRESULT CFilterOutputPin::CheckMediaType(const CMediaType* type) {
  if (checking_) return VFW_E_TYPE_NOT_ACCEPTED;
  checking_ = true;
  HRESULT result = owner_->CheckFormat(CFilter::kOutputSide, type);
  if (result == S_OK) {
    CFilterInputPin& input = owner_->InputPin();
    if (!input.IsConnected()) {
      result = VFW_E_NOT_CONNECTED;
    } else if (owner_->CheckTransform(&input.CurrentMediaType(), type) != S_OK) {
      result = VFW_E_TYPE_NOT_ACCEPTED;
    }
  }
  checking_ = false;
  return result;
}

HRESULT CFilterOutputPin::SetMediaType(const CMediaType* type) {
  CAutoLock lock(owner_->StateLock());
  if (!owner_->InputPin().IsConnected()) return VFW_E_NOT_CONNECTED;
  const HRESULT result = CBaseOutputPin::SetMediaType(type);
  if (FAILED(result)) return result;
  return owner_->StoreFormat(CFilter::kOutputSide, type);
}

HRESULT CFilterOutputPin::DecideBufferSize(IMemAllocator* allocator,
                                           ALLOCATOR_PROPERTIES* request) {
  if (!allocator || !request) return E_POINTER;
  IMemAllocator* input_allocator = owner_->InputPin().Allocator();
  if (owner_->InputPin().IsConnected() && input_allocator) {
    ALLOCATOR_PROPERTIES input{};
    if (SUCCEEDED(input_allocator->GetProperties(&input))) *request = input;
  }
  // Without the input's properties: two blocks of the longest the instrument renders.
  if (request->cBuffers < 1) request->cBuffers = 2;
  if (request->cbBuffer < 1) request->cbBuffer = 32768 * 8;
  if (request->cbAlign < 1) request->cbAlign = 1;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT result = allocator->SetProperties(request, &actual);
  if (SUCCEEDED(result)) *request = actual;
  return result;
}
