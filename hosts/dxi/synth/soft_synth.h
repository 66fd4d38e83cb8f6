#pragma once
// The part of the DXi filter that the host drives as a soft synth: it connects to the host's
// context (tempo map, time converter, input connection, pin notification), follows the host's
// transport, takes the host's sequenced events and live input, and keeps the per-track settings.
// The events travel the event road (DxiEventRoad) until each block takes its own.
//
// Every operation holds the instrument side's lock, the filter's render lock. IUnknown comes from
// the filter, which answers the soft-synth interfaces through SoftSynthQueryInterface.

#include <windows.h>

#include "hosts/dxi/events/dxi_event_road.h"
#include "hosts/dxi/ports/directx_sync_input_port.h"
#include "hosts/dxi/synth/dxi.h"
#include "hosts/dxi/synth/dxi_synth_context.h"
#include "hosts/dxi/synth/instrument.h"
#include "hosts/dxi/synth/mfx_host_clock.h"
#include "hosts/dxi/synth/mfx_interfaces.h"

class CSoftSynth : public CDXiSynthContext,
                   public IMfxSoftSynth2,
                   public IMfxNotify,
                   public IMfxInputPort,
                   public DxiTransportSource {
 public:
  // result becomes E_OUTOFMEMORY when the instrument definition cannot be made.
  CSoftSynth(CDXi* instrument_side, HRESULT* result);
  ~CSoftSynth() override;
  CSoftSynth(const CSoftSynth&) = delete;
  CSoftSynth& operator=(const CSoftSynth&) = delete;

  // The soft-synth interfaces with a reference, for the owner's query; E_NOINTERFACE for others.
  HRESULT SoftSynthQueryInterface(REFIID iid, void** object);

  // IMfxSoftSynth
  // Keeps what it needs of the context with references of its own: the caller's reference on
  // the context stays the caller's.
  HRESULT STDMETHODCALLTYPE Connect(IUnknown* context) override;
  HRESULT STDMETHODCALLTYPE Disconnect() override;
  // A start also stops first (through Stop, which the filter replaces to silence the engine),
  // so that no note the start drops keeps sounding.
  HRESULT STDMETHODCALLTYPE Start(LONG time) override;
  HRESULT STDMETHODCALLTYPE Loop(LONG first, LONG second) override;
  HRESULT STDMETHODCALLTYPE Stop(LONG time) override;
  HRESULT STDMETHODCALLTYPE QueueEvents(LONG from, LONG to, LONG source_key,
                                        IMfxEventQueue* queue) override;
  HRESULT STDMETHODCALLTYPE QueueInput(LONG source_key, IMfxInputQueue* queue) override;
  HRESULT STDMETHODCALLTYPE InstrumentMethod4(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override;
  HRESULT STDMETHODCALLTYPE InstrumentMethod5(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override;
  HRESULT STDMETHODCALLTYPE InstrumentMethod6(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override;
  HRESULT STDMETHODCALLTYPE InstrumentMethod7(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override;
  HRESULT STDMETHODCALLTYPE InstrumentMethod8(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override;
  HRESULT STDMETHODCALLTYPE InstrumentMethod9(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override;
  HRESULT STDMETHODCALLTYPE InstrumentMethod10(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override;
  HRESULT STDMETHODCALLTYPE InstrumentMethod11(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override;
  // IMfxSoftSynth2
  HRESULT STDMETHODCALLTYPE GetInstrument(IMfxInstrument** instrument) override;
  // IMfxNotify
  HRESULT STDMETHODCALLTYPE OnNotify(const DxiNotifyMessage* message) override;
  // IMfxInputPort
  HRESULT STDMETHODCALLTYPE SetInputConnection(IUnknown* connection) override;
  HRESULT STDMETHODCALLTYPE GetInputConnection(IUnknown** connection) override;

  // The synth context's conversions.
  int64_t TicksToSamples(int32_t ticks) override;
  int32_t SamplesToTicks(int64_t samples) override;
  // For the sync port: false without a tempo map.
  bool GetTransportState(double* song_position, float* tempo, bool* playing) override;
  int32_t GetCurrentTempo();
  // After a block (the filter has moved the synth position on) and at start and stop.
  HRESULT PurgeEvents(bool forced);

  bool IsConnected() const { return connected_; }
  // The host's pin notification, without a reference; null when the host has none.
  IMfxPinNotify* PinNotify() const { return pin_notify_; }
  CDXi* InstrumentSide() const { return instrument_side_; }
  // The road, for the filter's block under the lock.
  DxiEventRoad& Road() { return road_; }

 private:
  void ReleaseHostInterfaces();

  CDXi* instrument_side_;
  MfxHostClock clock_;
  DxiEventRoad road_;
  bool connected_ = false;
  IUnknown* input_connection_ = nullptr;
  IMfxPinNotify* pin_notify_ = nullptr;
  CInstrument* instrument_ = nullptr;
};

// Takes the block's events (see the event road's dxi_dispatch_events) under the lock.
HRESULT dxi_dispatch_events(CSoftSynth& synth, int32_t frames);
