#pragma once
// An output pin of the filter. The filter may have several (the host adds and removes them); each
// counts its own references, so that a host holding a pin the filter let go of still holds a
// live object. Its media type follows the input connection's.

#include "hosts/dxi/base/base_output_pin.h"

class CFilter;

class CFilterOutputPin : public CBaseOutputPin {
 public:
  CFilterOutputPin(CFilter* filter, CCritSec* lock, HRESULT* result, const wchar_t* name);

  ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
  ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) override;
  HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) override;

  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

  LONG Id() const { return id_; }

 private:
  CFilter* owner_;
  const LONG id_;
  bool checking_ = false;
  volatile LONG references_ = 0;
};
