#pragma once
// The filter's one input pin: the host's media samples come in here, one per block, and the
// filter renders and delivers its outputs from them.

#include "hosts/dxi/base/base_input_pin.h"

class CFilter;

class CFilterInputPin : public CBaseInputPin {
 public:
  CFilterInputPin(CFilter* filter, CCritSec* lock, HRESULT* result);

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT CompleteConnect(IPin* receive_pin) override;
  HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) override;

  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                       double rate) override;

 private:
  CFilter* owner_;
  bool checking_ = false;
};
