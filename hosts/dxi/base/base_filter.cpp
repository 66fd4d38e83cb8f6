/*
 * Moves a DirectShow filter between stopped, paused and running by asking the derived filter for
 * its pins and passing the change on to the connected ones. Run goes through Pause first when the
 * filter is stopped, and the new state is stored after the pins have been told. JoinFilterGraph
 * brings the graph, the name and the event sink that QueryFilterInfo and NotifyEvent use later.
 * The methods that change the state, the clock or the graph take the shared lock. A free function
 * adds the filter to the system's filter mapper or removes it.
 */
#include "hosts/dxi/base/base_filter.h"

#include <cwchar>
#include <new>

#include <uuids.h>
#include <vfwmsgs.h>

#include "hosts/dxi/base/base_pin.h"
#include "hosts/dxi/base/enum_pins.h"

CBaseFilter::CBaseFilter(const wchar_t* name, IUnknown* outer, CCritSec* lock, REFCLSID clsid)
    : CUnknown(name, outer), lock_(lock), clsid_(clsid) {}

// The graph and its event sink are held without a reference, so only the clock is released.
CBaseFilter::~CBaseFilter() {
  delete[] name_;
  if (clock_) clock_->Release();
}

HRESULT CBaseFilter::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  // IBaseFilter derives from IMediaFilter and that from IPersist, so one base answers these three;
  // an interface not listed here is left to CUnknown.
  if (IsEqualIID(iid, IID_IBaseFilter))
    return GetInterface(static_cast<IBaseFilter*>(this), object);
  if (IsEqualIID(iid, IID_IMediaFilter)) {
    return GetInterface(static_cast<IMediaFilter*>(this), object);
  }
  if (IsEqualIID(iid, IID_IPersist)) return GetInterface(static_cast<IPersist*>(this), object);
  if (IsEqualIID(iid, IID_IAMovieSetup)) {
    return GetInterface(static_cast<IAMovieSetup*>(this), object);
  }
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT CBaseFilter::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = clsid_;
  return S_OK;
}

HRESULT CBaseFilter::Stop() {
  CAutoLock lock(lock_);
  HRESULT answer = S_OK;
  if (state_ != State_Stopped) {
    for (int i = 0; i < GetPinCount(); ++i) {
      CBasePin* pin = GetPin(i);
      if (!pin || !pin->IsConnected()) continue;
      const HRESULT result = pin->Inactive();
      // A failing pin does not end the walk: the pins after it are still deactivated, the filter
      // still becomes stopped, and the first failure is returned. If pins 0 and 2 fail, the caller
      // gets pin 0's code.
      if (FAILED(result) && SUCCEEDED(answer)) answer = result;
    }
  }
  state_ = State_Stopped;
  return answer;
}

HRESULT CBaseFilter::Pause() {
  CAutoLock lock(lock_);
  // Coming from running, only the state changes: the pins were activated on the way out of
  // stopped.
  if (state_ == State_Stopped) {
    for (int i = 0; i < GetPinCount(); ++i) {
      CBasePin* pin = GetPin(i);
      if (!pin || !pin->IsConnected()) continue;
      const HRESULT result = pin->Active();
      if (FAILED(result)) return result;
    }
  }
  state_ = State_Paused;
  return S_OK;
}

HRESULT CBaseFilter::Run(REFERENCE_TIME start) {
  CAutoLock lock(lock_);
  start_time_ = start;
  if (state_ == State_Stopped) {
    // Pause takes the lock again on the same thread, so the lock must be re-entrant. It leaves the
    // state at paused, so the walk below still runs.
    const HRESULT result = Pause();
    if (FAILED(result)) return result;
  }
  if (state_ != State_Running) {
    for (int i = 0; i < GetPinCount(); ++i) {
      CBasePin* pin = GetPin(i);
      if (!pin || !pin->IsConnected()) continue;
      const HRESULT result = pin->Run(start);
      if (FAILED(result)) return result;
    }
  }
  state_ = State_Running;
  return S_OK;
}

HRESULT CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  *state = state_;
  return S_OK;
}

HRESULT CBaseFilter::SetSyncSource(IReferenceClock* clock) {
  CAutoLock lock(lock_);
  // The new clock is referenced before the old one is released, so setting the same clock again
  // cannot drop its last reference in between. Null removes the clock.
  if (clock) clock->AddRef();
  if (clock_) clock_->Release();
  clock_ = clock;
  return S_OK;
}

HRESULT CBaseFilter::GetSyncSource(IReferenceClock** clock) {
  if (!clock) return E_POINTER;
  CAutoLock lock(lock_);
  *clock = clock_;
  if (clock_) clock_->AddRef();
  return S_OK;
}

HRESULT CBaseFilter::EnumPins(IEnumPins** pins) {
  if (!pins) return E_POINTER;
  *pins = new (std::nothrow) CEnumPins(this, nullptr);
  if (!*pins) return E_OUTOFMEMORY;
  (*pins)->AddRef();
  return S_OK;
}

HRESULT CBaseFilter::FindPin(LPCWSTR id, IPin** pin) {
  if (!id || !pin) return E_POINTER;
  CAutoLock lock(lock_);
  for (int i = 0; i < GetPinCount(); ++i) {
    CBasePin* candidate = GetPin(i);
    if (candidate && std::wcscmp(candidate->PinName(), id) == 0) {
      *pin = candidate;
      candidate->AddRef();
      return S_OK;
    }
  }
  *pin = nullptr;
  return VFW_E_NOT_FOUND;
}

HRESULT CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (!info) return E_POINTER;
  CAutoLock lock(lock_);
  // A name too long for achName is cut and still ends in a zero. The reference added to the graph
  // below is the caller's to release.
  lstrcpynW(info->achName, name_ ? name_ : L"", MAX_FILTER_NAME);
  info->pGraph = graph_;
  if (graph_) graph_->AddRef();
  return S_OK;
}

HRESULT CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  CAutoLock lock(lock_);
  graph_ = graph;
  event_sink_ = nullptr;
  if (graph_) {
    // The sink is the graph itself: kept without a reference like the graph.
    IMediaEventSink* sink = nullptr;
    if (SUCCEEDED(graph_->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)))) {
      event_sink_ = sink;
      sink->Release();
    }
  }
  delete[] name_;
  // Needed when the new name is null: the freed pointer would otherwise be read by QueryFilterInfo
  // and deleted again by the destructor.
  name_ = nullptr;
  if (name) {
    const size_t length = std::wcslen(name);
    name_ = new (std::nothrow) wchar_t[length + 1];
    if (!name_) return E_OUTOFMEMORY;
    std::wmemcpy(name_, name, length + 1);
  }
  return S_OK;
}

HRESULT CBaseFilter::QueryVendorInfo(LPWSTR*) { return E_NOTIMPL; }

HRESULT CBaseFilter::NotifyEvent(LONG code, LONG_PTR first, LONG_PTR second) {
  IMediaEventSink* sink = event_sink_;
  if (!sink) return E_NOTIMPL;
  return sink->Notify(code, first, second);
}

HRESULT dxi_register_filter(const AMOVIESETUP_FILTER& setup, bool registering) {
  IFilterMapper2* mapper = nullptr;
  HRESULT result = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IFilterMapper2, reinterpret_cast<void**>(&mapper));
  if (FAILED(result)) return result;
  if (registering) {
    REGFILTER2 registration{};
    // Version 1 makes the mapper read the pins from cPins and rgPins; version 2 selects the other
    // layout of the union.
    registration.dwVersion = 1;
    registration.dwMerit = setup.merit;
    registration.cPins = setup.pin_count;
    registration.rgPins = setup.pins;
    result = mapper->RegisterFilter(*setup.clsid, setup.name, nullptr,
                                    &CLSID_LegacyAmFilterCategory, nullptr, &registration);
  } else {
    result = mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, *setup.clsid);
    if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) result = S_OK;
  }
  mapper->Release();
  return result;
}

HRESULT CBaseFilter::Register() {
  const AMOVIESETUP_FILTER* setup = GetSetupData();
  return setup ? dxi_register_filter(*setup, true) : S_FALSE;
}

HRESULT CBaseFilter::Unregister() {
  const AMOVIESETUP_FILTER* setup = GetSetupData();
  return setup ? dxi_register_filter(*setup, false) : S_FALSE;
}
