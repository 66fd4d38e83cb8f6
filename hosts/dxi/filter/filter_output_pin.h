#pragma once
// An output pin of the filter. The filter may have several (the host adds and removes them); each
// counts its own references, so that a pin the filter let go of lives on while a host holds it,
// and every reference it hands out holds its filter as well, as an input pin's does: a host or a
// downstream pin that holds a pin always calls into a live filter. The filter's own hold on the
// pins of its list is no reference on itself (the two would keep each other for ever). Its media
// type follows the input connection's.

#include "hosts/dxi/base/base_output_pin.h"

class CFilter;

class CFilterOutputPin : public CBaseOutputPin {
 public:
  CFilterOutputPin(CFilter* filter, CCritSec* lock, HRESULT* result, const wchar_t* name);

  ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
  ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;
  // The filter's hold while the pin is in its list; the pin goes at the filter's let-go when no
  // one else holds it. A pin the filter let go of takes no new connection.
  void Hold();
  void LetGo();
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) override;
  HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) override;

  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT CheckConnect(IPin* pin) override;
  // The connection is made and broken under the filter's streaming lock: a block streams to
  // the pin only between the two (Streams, read under that lock).
  HRESULT CompleteConnect(IPin* receive_pin) override;
  HRESULT BreakConnect() override;
  bool Streams() const { return streams_; }

  LONG Id() const { return id_; }

 private:
  CFilter* owner_;
  const LONG id_;
  bool checking_ = false;
  volatile LONG references_ = 0;
  // Set once the filter let go of the pin (under the filter's state lock).
  bool let_go_ = false;
  bool streams_ = false;
};
