#include "hosts/dxi/filter/filter_input_pin.h"

#include <vfwmsgs.h>

#include "hosts/dxi/filter/filter.h"

CFilterInputPin::CFilterInputPin(CFilter* filter, CCritSec* lock, HRESULT* result)
    : CBaseInputPin(L"Input pin", filter, lock, result, L"Input"), owner_(filter) {}

HRESULT CFilterInputPin::CheckMediaType(const CMediaType* type) {
  if (checking_) return VFW_E_TYPE_NOT_ACCEPTED;
  checking_ = true;
  HRESULT result = owner_->CheckFormat(CFilter::kInputSide, type);
  if (result == S_OK) {
    // Also asked on the streaming thread (a sample that announces its type): the pin list is
    // read under the render lock, which that thread may take.
    CAutoLock render(owner_->RenderLock());
    for (CFilterOutputPin* pin : owner_->OutputPins()) {
      if (!pin->IsConnected()) continue;
      result = owner_->CheckTransform(type, &pin->CurrentMediaType());
      if (result != S_OK) break;
    }
  }
  checking_ = false;
  return result == S_OK ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CFilterInputPin::SetMediaType(const CMediaType* type) {
  const HRESULT result = CBaseInputPin::SetMediaType(type);
  if (FAILED(result)) return result;
  return owner_->StoreFormat(CFilter::kInputSide, type);
}

HRESULT CFilterInputPin::CompleteConnect(IPin* receive_pin) {
  HRESULT result = CBaseInputPin::CompleteConnect(receive_pin);
  if (FAILED(result)) return result;
  for (CFilterOutputPin* pin : owner_->OutputPins()) {
    if (!pin->IsConnected()) continue;
    if (owner_->CheckTransform(&CurrentMediaType(), &pin->CurrentMediaType()) == S_OK) continue;
    IFilterGraph* graph = owner_->FilterGraph();
    if (!graph) return VFW_E_NOT_IN_GRAPH;
    graph->Reconnect(pin);
  }
  return S_OK;
}

HRESULT CFilterInputPin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }

HRESULT CFilterInputPin::Receive(IMediaSample* sample) {
  CAutoLock streaming(owner_->StreamingLock());
  const HRESULT result = CBaseInputPin::Receive(sample);
  if (result != S_OK) return result;
  return owner_->ReceiveBlock(sample);
}

HRESULT CFilterInputPin::EndOfStream() { return owner_->EndOfStreamBlock(); }

HRESULT CFilterInputPin::BeginFlush() {
  // Samples are refused first; then the pins downstream let go of what they hold, which is what
  // a block waiting downstream (for a free sample, or in Receive) waits for.
  CAutoLock lock(owner_->StateLock());
  CBaseInputPin::BeginFlush();
  return owner_->ForEachConnectedOutput(
      [](CFilterOutputPin* pin) { return pin->DeliverBeginFlush(); });
}

HRESULT CFilterInputPin::EndFlush() {
  CAutoLock lock(owner_->StateLock());
  const HRESULT result =
      owner_->ForEachConnectedOutput([](CFilterOutputPin* pin) { return pin->DeliverEndFlush(); });
  if (FAILED(result)) return result;
  return CBaseInputPin::EndFlush();
}

HRESULT CFilterInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  CAutoLock lock(owner_->StateLock());
  const HRESULT result = owner_->ForEachConnectedOutput(
      [&](CFilterOutputPin* pin) { return pin->DeliverNewSegment(start, stop, rate); });
  if (FAILED(result)) return result;
  return CBaseInputPin::NewSegment(start, stop, rate);
}
