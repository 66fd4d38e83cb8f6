#pragma once
// A filter (IBaseFilter with IMediaFilter and IPersist, and IAMovieSetup for its registration):
// its state (stopped, paused, running), the reference clock, the graph it has joined, and the
// walk over its pins that each state change makes. The derived filter owns the pins and tells
// how many there are.
//
// The filter keeps the graph without a reference (the graph holds the filter), as every filter
// must, so that neither keeps the other alive.

#include <atomic>

#include <windows.h>
#include <strmif.h>

#include "hosts/dxi/base/crit_sec.h"
#include "hosts/dxi/base/unknown.h"

class CBasePin;

// A filter's registration with the filter mapper: its class, name, merit and pins.
struct AMOVIESETUP_FILTER {
  const CLSID* clsid;
  const wchar_t* name;
  DWORD merit;
  UINT pin_count;
  const REGFILTERPINS* pins;
};

// Registers the filter with the system's filter mapper (or takes it out: a filter that was never
// registered is out already).
HRESULT dxi_register_filter(const AMOVIESETUP_FILTER& setup, bool registering);

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup {
 public:
  // lock: the filter's lock, shared with its pins; clsid: what IPersist answers.
  CBaseFilter(const wchar_t* name, IUnknown* outer, CCritSec* lock, REFCLSID clsid);
  ~CBaseFilter() override;

  DXI_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  // IPersist
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  // IMediaFilter
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Pause() override;
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
  HRESULT STDMETHODCALLTYPE GetState(DWORD timeout, FILTER_STATE* state) override;
  HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override;
  HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override;
  // IBaseFilter
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) override;
  HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** pin) override;
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override;
  HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* info) override;
  // IAMovieSetup: the filter's setup data with the filter mapper (S_FALSE without any).
  HRESULT STDMETHODCALLTYPE Register() override;
  HRESULT STDMETHODCALLTYPE Unregister() override;

  virtual int GetPinCount() = 0;
  // The pin at an index, without a reference; null past the last.
  virtual CBasePin* GetPin(int index) = 0;
  virtual const AMOVIESETUP_FILTER* GetSetupData() { return nullptr; }

  // Enumerators notice when pins come and go by this number.
  LONG GetPinVersion() const { return pin_version_; }
  void IncrementPinVersion() { InterlockedIncrement(&pin_version_); }
  // Tells the graph of an event (IMediaEventSink); E_NOTIMPL outside a graph.
  HRESULT NotifyEvent(LONG code, LONG_PTR first, LONG_PTR second);

  bool IsStopped() const { return state_ == State_Stopped; }
  bool IsActive() const { return state_ != State_Stopped; }
  FILTER_STATE State() const { return state_; }
  IFilterGraph* FilterGraph() const { return graph_; }
  CCritSec* Lock() const { return lock_; }

 protected:
  CCritSec* lock_;
  // Changed under the lock; read without it by the streaming thread, which must not take it.
  std::atomic<FILTER_STATE> state_{State_Stopped};
  REFERENCE_TIME start_time_ = 0;
  IReferenceClock* clock_ = nullptr;

 private:
  CLSID clsid_;
  wchar_t* name_ = nullptr;                // as the graph named the filter
  IFilterGraph* graph_ = nullptr;          // no reference
  IMediaEventSink* event_sink_ = nullptr;  // the graph's, no reference
  volatile LONG pin_version_ = 1;
};
