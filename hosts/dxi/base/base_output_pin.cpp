/*
 * Carries samples from an output pin to the input pin it is connected to and settles which
 * allocator supplies them. CheckConnect stores the other pin's IMemInputPin, CompleteConnect uses
 * it to choose an allocator, and BreakConnect lets go of both. While streaming, samples go out
 * through input_pin_, whereas end of stream, flushes and new segments go through the IPin that the
 * base class holds.
 */
#include "hosts/dxi/base/base_output_pin.h"

#include <uuids.h>
#include <vfwmsgs.h>

CBaseOutputPin::CBaseOutputPin(const wchar_t* object_name, CBaseFilter* filter, CCritSec* lock,
                               HRESULT* result, const wchar_t* pin_name)
    : CBasePin(object_name, filter, lock, result, pin_name, PINDIR_OUTPUT) {}

CBaseOutputPin::~CBaseOutputPin() {
  if (allocator_) allocator_->Release();
  if (input_pin_) input_pin_->Release();
}

HRESULT CBaseOutputPin::CheckConnect(IPin* pin) {
  HRESULT result = CBasePin::CheckConnect(pin);
  if (FAILED(result)) return result;
  IMemInputPin* input = nullptr;
  result = pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input));
  if (FAILED(result) || !input) return VFW_E_NO_TRANSPORT;
  // The reference from QueryInterface moves into input_pin_ and is given back by BreakConnect or
  // the destructor.
  if (input_pin_) input_pin_->Release();
  input_pin_ = input;
  return S_OK;
}

HRESULT CBaseOutputPin::CompleteConnect(IPin*) {
  if (!input_pin_) return VFW_E_NO_TRANSPORT;
  return DecideAllocator(input_pin_, &allocator_);
}

HRESULT CBaseOutputPin::TryAllocator(IMemInputPin* pin, IMemAllocator* allocator,
                                     ALLOCATOR_PROPERTIES request) {
  // request is a by-value copy, so what DecideBufferSize changes in it cannot leak into the try
  // with the next allocator. The buffers are sized before the input pin is told; FALSE means the
  // samples are not read-only.
  HRESULT result = DecideBufferSize(allocator, &request);
  if (SUCCEEDED(result)) result = pin->NotifyAllocator(allocator, FALSE);
  return result;
}

HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
  if (*allocator) {
    (*allocator)->Release();
    *allocator = nullptr;
  }
  ALLOCATOR_PROPERTIES request{};
  // The result is not checked: a pin that fills in no requirements leaves the zeros, and an
  // alignment of 0 then becomes 1.
  pin->GetAllocatorRequirements(&request);
  if (request.cbAlign == 0) request.cbAlign = 1;
  // The downstream pin's allocator first.
  IMemAllocator* offered = nullptr;
  if (SUCCEEDED(pin->GetAllocator(&offered)) && offered) {
    // On success the reference from GetAllocator passes to the caller's pointer; on refusal it is
    // released and the system's allocator gets its turn.
    if (SUCCEEDED(TryAllocator(pin, offered, request))) {
      *allocator = offered;
      return S_OK;
    }
    offered->Release();
  }
  IMemAllocator* own = nullptr;
  HRESULT result = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IMemAllocator, reinterpret_cast<void**>(&own));
  if (FAILED(result)) return result;
  result = TryAllocator(pin, own, request);
  if (FAILED(result)) {
    own->Release();
    return result;
  }
  *allocator = own;
  return S_OK;
}

HRESULT CBaseOutputPin::BreakConnect() {
  // Both pointers end up null because a failed Connect can come here twice: once when the attempt
  // is undone and again from Connect itself.
  ReleaseAllocator(allocator_);
  if (input_pin_) {
    input_pin_->Release();
    input_pin_ = nullptr;
  }
  return S_OK;
}

HRESULT CBaseOutputPin::Active() { return allocator_ ? allocator_->Commit() : VFW_E_NO_ALLOCATOR; }

HRESULT CBaseOutputPin::Inactive() {
  return allocator_ ? allocator_->Decommit() : VFW_E_NO_ALLOCATOR;
}

HRESULT CBaseOutputPin::EndOfStream() { return E_UNEXPECTED; }
HRESULT CBaseOutputPin::BeginFlush() { return E_UNEXPECTED; }
HRESULT CBaseOutputPin::EndFlush() { return E_UNEXPECTED; }

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start,
                                          REFERENCE_TIME* stop, DWORD flags) {
  if (!sample) return E_POINTER;
  *sample = nullptr;
  if (!allocator_) return E_NOINTERFACE;
  // GetBuffer may wait for a free sample unless flags contain AM_GBF_NOWAIT; the Decommit in
  // Inactive ends such a wait.
  return allocator_->GetBuffer(sample, start, stop, flags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
  return input_pin_ ? input_pin_->Receive(sample) : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
  IPin* connected = GetConnected();
  return connected ? connected->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
  IPin* connected = GetConnected();
  return connected ? connected->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
  IPin* connected = GetConnected();
  return connected ? connected->EndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  IPin* connected = GetConnected();
  return connected ? connected->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}
