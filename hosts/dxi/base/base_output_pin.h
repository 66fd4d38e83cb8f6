#pragma once
// An output pin that delivers media samples to the input pin it is connected to. On connection
// it agrees on an allocator: the downstream pin's when it offers one, else the system's memory
// allocator; the derived pin decides the buffer sizes. The allocator is committed while the
// filter is active.

#include <windows.h>
#include <strmif.h>

#include "hosts/dxi/base/base_pin.h"

class CBaseOutputPin : public CBasePin {
 public:
  CBaseOutputPin(const wchar_t* object_name, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                 const wchar_t* pin_name);
  ~CBaseOutputPin() override;

  // The input pin must take samples (IMemInputPin).
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT CompleteConnect(IPin* receive_pin) override;
  HRESULT BreakConnect() override;
  HRESULT Active() override;
  HRESULT Inactive() override;

  // Samples stream into an output pin from nowhere: E_UNEXPECTED.
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;

  // Sets the allocator's buffer count and size for this connection.
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;

  // A sample of the agreed allocator to fill (times and flags as IMemAllocator::GetBuffer).
  HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                            DWORD flags);
  HRESULT Deliver(IMediaSample* sample);
  HRESULT DeliverEndOfStream();
  HRESULT DeliverBeginFlush();
  HRESULT DeliverEndFlush();
  HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

  IMemAllocator* Allocator() const { return allocator_; }

 protected:
  IMemAllocator* allocator_ = nullptr;
  IMemInputPin* input_pin_ = nullptr;

 private:
  HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator);
  HRESULT TryAllocator(IMemInputPin* pin, IMemAllocator* allocator, ALLOCATOR_PROPERTIES request);
};
