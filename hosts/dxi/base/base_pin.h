#pragma once
// A pin of a filter (IPin): its connection to a pin of another filter, the media type agreed on
// it and the segment it streams. An output pin starts the connection: it offers the receiving
// pin's media types first, then its own, until the receiver accepts one. Connections change only
// while the filter is stopped.
//
// A pin is part of its filter's COM identity in the count: by default it passes its references
// on to the filter, which owns and deletes it. A pin that lives apart from its filter counts its
// own references instead.

#include <windows.h>
#include <strmif.h>

#include "hosts/dxi/base/crit_sec.h"
#include "hosts/dxi/base/media_type.h"
#include "hosts/dxi/base/unknown.h"

class CBaseFilter;

class CBasePin : public CUnknown, public IPin {
 public:
  // lock: the lock of the filter's connection state, usually the filter's own.
  CBasePin(const wchar_t* object_name, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
           const wchar_t* pin_name, PIN_DIRECTION direction);
  ~CBasePin() override;

  DXI_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
  ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

  // IPin
  HRESULT STDMETHODCALLTYPE Connect(IPin* receive_pin, const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE Disconnect() override;
  HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
  HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
  HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override;
  HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
  HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) override;
  HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                       double rate) override;

  // What a derived pin decides.
  virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
  // Takes the agreed type; the base keeps a copy.
  virtual HRESULT SetMediaType(const CMediaType* type);
  // The other pin before anything is agreed: it must stream the other way.
  virtual HRESULT CheckConnect(IPin* pin);
  // Undoes what a connection set up (also after a connection that failed half-way).
  virtual HRESULT BreakConnect();
  virtual HRESULT CompleteConnect(IPin* receive_pin);
  // The pin's own media types by position: S_OK, or VFW_S_NO_MORE_ITEMS past the last.
  virtual HRESULT GetMediaType(int position, CMediaType* type);
  // Changes when the list of the pin's own media types changes.
  virtual LONG GetMediaTypeVersion();
  // The filter changes state: paused from stopped, stopped, running.
  virtual HRESULT Active();
  virtual HRESULT Inactive();
  virtual HRESULT Run(REFERENCE_TIME start);

  bool IsConnected() const { return connected_ != nullptr; }
  // The connected pin, without a reference.
  IPin* GetConnected() const { return connected_; }
  const CMediaType& CurrentMediaType() const { return media_type_; }
  // Decommits and lets go of an allocator the pin held.
  static void ReleaseAllocator(IMemAllocator*& allocator);
  PIN_DIRECTION Direction() const { return direction_; }
  const wchar_t* PinName() const { return pin_name_; }
  CBaseFilter* Filter() const { return filter_; }
  bool IsStopped() const;

 protected:
  CCritSec* lock_;
  CBaseFilter* filter_;
  CMediaType media_type_;
  REFERENCE_TIME segment_start_ = 0;
  REFERENCE_TIME segment_stop_ = 0;
  double segment_rate_ = 1.0;

 private:
  HRESULT AgreeMediaType(IPin* receive_pin, const AM_MEDIA_TYPE* type);
  HRESULT TryMediaTypes(IPin* receive_pin, const AM_MEDIA_TYPE* partial, IEnumMediaTypes* types);
  HRESULT AttemptConnection(IPin* receive_pin, const CMediaType& type);
  // Checks the other pin and the type and, when both pass, holds the pin and sets the type;
  // a refused pin or type is undone at once (nothing held).
  HRESULT TakeConnection(IPin* pin, const CMediaType& type);
  // Undoes a connection that failed after TakeConnection.
  void DropConnection();
  void ForgetConnection();

  wchar_t* pin_name_;
  PIN_DIRECTION direction_;
  IPin* connected_ = nullptr;
};
