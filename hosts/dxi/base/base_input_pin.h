#pragma once
// An input pin that takes media samples (IMemInputPin). The upstream output pin chooses the
// allocator: ours, when it asks for one, is the system's memory allocator. Samples are refused
// while the filter is stopped or the pin flushes.

#include <atomic>

#include <windows.h>
#include <strmif.h>

#include "hosts/dxi/base/base_pin.h"

class CBaseInputPin : public CBasePin, public IMemInputPin {
 public:
  CBaseInputPin(const wchar_t* object_name, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                const wchar_t* pin_name);
  ~CBaseInputPin() override;

  DXI_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  // IMemInputPin
  HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override;
  HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL read_only) override;
  HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
  // The checks every sample passes (CheckStreaming), and a media type the sample announces
  // must be one the pin takes. Derived pins process the sample after it.
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, LONG count,
                                            LONG* processed) override;
  HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override;

  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;

  HRESULT BreakConnect() override;
  HRESULT Inactive() override;

  // S_OK while samples may stream; VFW_E_NOT_CONNECTED, VFW_E_WRONG_STATE (stopped) or S_FALSE
  // (flushing) otherwise.
  HRESULT CheckStreaming();
  bool IsFlushing() const { return flushing_; }
  bool IsReadOnly() const { return read_only_; }
  // The allocator in use, without a reference; null before one was agreed.
  IMemAllocator* Allocator() const { return allocator_; }

 protected:
  IMemAllocator* allocator_ = nullptr;
  bool read_only_ = false;
  // Changed under the lock; read without it by the streaming thread.
  std::atomic<bool> flushing_{false};
};
