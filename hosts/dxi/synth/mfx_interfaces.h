#pragma once
// The soft-synth interfaces between a DXi host and this plug-in, as far as this plug-in knows
// them: their interface ids, and the methods it calls or answers in their vtable order.
//
// What is assumed (no description of these interfaces was at hand beyond the ids, the method
// numbers named below and the records the host fills):
// - Every method uses the platform's COM convention (x86-64 has one) and answers an HRESULT,
//   except the tempo map's conversions and counts, which answer their value.
// - Where only a method's number is known, the methods before it that nothing here calls are
//   declared as placeholders so that the known ones keep their slots; placeholders are never
//   called, and where this plug-in answers them it answers E_NOTIMPL and touches nothing.
// - Argument lists: as each declaration says. The queues' item getters, the converter's time
//   record and the input item layout are assumptions of this plug-in.
// - The instrument definition's operations (IMfxSoftSynth 10-17 pass to IMfxInstrument 4-11
//   with the same arguments) have unknown argument lists. They are carried as four
//   pointer-sized words, which on x86-64 passes any call of up to four integer or pointer
//   arguments through unchanged.

#include <windows.h>
#include <unknwn.h>
#include <strmif.h>

#include "hosts/dxi/events/dxi_host_event.h"

// {5BBDF239-3046-4DAA-8ADD-3B9373545B74}
inline constexpr GUID IID_IMfxSoftSynth = {
    0x5BBDF239, 0x3046, 0x4DAA, {0x8A, 0xDD, 0x3B, 0x93, 0x73, 0x54, 0x5B, 0x74}};
// {6E88453F-4A85-4159-B658-88C43D288287}
inline constexpr GUID IID_IMfxSoftSynth2 = {
    0x6E88453F, 0x4A85, 0x4159, {0xB6, 0x58, 0x88, 0xC4, 0x3D, 0x28, 0x82, 0x87}};
// {753B2366-6CD2-4E61-999B-9128FCDB7BCD}
inline constexpr GUID IID_IMfxNotify = {
    0x753B2366, 0x6CD2, 0x4E61, {0x99, 0x9B, 0x91, 0x28, 0xFC, 0xDB, 0x7B, 0xCD}};
// {49C2EE08-7DCA-4DF3-9A41-35CFDB44F12E}
inline constexpr GUID IID_IMfxInputPort = {
    0x49C2EE08, 0x7DCA, 0x4DF3, {0x9A, 0x41, 0x35, 0xCF, 0xDB, 0x44, 0xF1, 0x2E}};
// The host's tempo map {FF76F7C3-F166-11D1-A8E0-0000A0090DAF}.
inline constexpr GUID IID_IMfxTempoMap = {
    0xFF76F7C3, 0xF166, 0x11D1, {0xA8, 0xE0, 0x00, 0x00, 0xA0, 0x09, 0x0D, 0xAF}};
// The host's time converter {FF94ABA0-4DF9-4120-947D-5E303E49B81F}.
inline constexpr GUID IID_IMfxTimeConverter = {
    0xFF94ABA0, 0x4DF9, 0x4120, {0x94, 0x7D, 0x5E, 0x30, 0x3E, 0x49, 0xB8, 0x1F}};
// The host's input connection {FA1B1A27-8B1E-4C4C-9EAE-F8C60E05381D}: kept, never called.
inline constexpr GUID IID_IMfxInputConnection = {
    0xFA1B1A27, 0x8B1E, 0x4C4C, {0x9E, 0xAE, 0xF8, 0xC6, 0x0E, 0x05, 0x38, 0x1D}};
// The host's pin notification {439E1EF6-2CBA-48F8-A857-51C5724A4F6C}.
inline constexpr GUID IID_IMfxPinNotify = {
    0x439E1EF6, 0x2CBA, 0x48F8, {0xA8, 0x57, 0x51, 0xC5, 0x72, 0x4A, 0x4F, 0x6C}};
// The zero flag a host's media sample may carry {447DA113-4AC8-4833-849A-2BA285E1E52B}.
inline constexpr GUID IID_DxiSampleFlag = {
    0x447DA113, 0x4AC8, 0x4833, {0x84, 0x9A, 0x2B, 0xA2, 0x85, 0xE1, 0xE5, 0x2B}};

// A time of the converter (assumed layout): its format (kDxiTimeSamples, kDxiTimeTicks), then
// the value, 64 bits at offset 8.
struct MFX_TIME {
  LONG format;
  LONGLONG value;
};

// One item of the host's live input (assumed layout): its time, then a short MIDI message
// packed as status | data 1 << 8 | data 2 << 16.
struct MFX_INPUT_ITEM {
  LONG time;
  DWORD message;
};

// A placeholder slot: a method of known number whose purpose this plug-in does not know.
#define DXI_UNKNOWN_METHOD(name) \
  virtual HRESULT STDMETHODCALLTYPE name(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) = 0

struct IMfxTempoMap : public IUnknown {
  virtual LONG STDMETHODCALLTYPE TicksToMsecs(LONG ticks) = 0;         // 3
  virtual LONG STDMETHODCALLTYPE MsecsToTicks(LONG msecs) = 0;         // 4
  DXI_UNKNOWN_METHOD(Method5);                                         // 5, not called
  virtual int STDMETHODCALLTYPE GetTempoIndexForTime(LONG ticks) = 0;  // 6
  virtual int STDMETHODCALLTYPE GetTempoCount() = 0;                   // 7
  // 8: the change's time in ticks and its tempo in hundredths of beats per minute.
  virtual HRESULT STDMETHODCALLTYPE GetTempoAt(int index, LONG* ticks, int* tempo) = 0;
};

struct IMfxTimeConverter : public IUnknown {
  // 3: converts the time in place into the format.
  virtual HRESULT STDMETHODCALLTYPE ConvertMfxTime(MFX_TIME* time, LONG format) = 0;
};

// A host's queue of sequenced events (handed to QueueEvents).
struct IMfxEventQueue : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCount(int* count) = 0;                   // 3
  virtual HRESULT STDMETHODCALLTYPE GetAt(int index, DxiHostEvent* event) = 0;  // 4
};

// A host's queue of live MIDI input (handed to QueueInput).
struct IMfxInputQueue : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCount(int* count) = 0;                    // 3
  virtual HRESULT STDMETHODCALLTYPE GetAt(int index, MFX_INPUT_ITEM* item) = 0;  // 4
};

// The host's pin notification: code 1 before the filter's output pin count changes, code 2
// after it changed, with the filter and the count.
struct IMfxPinNotify : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OnOutputPinCountChange(LONG code, IBaseFilter* filter,
                                                           LONG count) = 0;  // 3
};

// The instrument definition (names of patches, notes and controllers) the soft synth hands out.
struct IMfxInstrument : public IUnknown {
  DXI_UNKNOWN_METHOD(Method3);
  DXI_UNKNOWN_METHOD(Method4);
  DXI_UNKNOWN_METHOD(Method5);
  DXI_UNKNOWN_METHOD(Method6);
  DXI_UNKNOWN_METHOD(Method7);
  DXI_UNKNOWN_METHOD(Method8);
  DXI_UNKNOWN_METHOD(Method9);
  DXI_UNKNOWN_METHOD(Method10);
  DXI_UNKNOWN_METHOD(Method11);
};

struct IMfxSoftSynth : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Connect(IUnknown* context) = 0;     // 3
  virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;                   // 4
  virtual HRESULT STDMETHODCALLTYPE Start(LONG time) = 0;               // 5
  virtual HRESULT STDMETHODCALLTYPE Loop(LONG first, LONG second) = 0;  // 6
  virtual HRESULT STDMETHODCALLTYPE Stop(LONG time) = 0;                // 7
  virtual HRESULT STDMETHODCALLTYPE QueueEvents(LONG from, LONG to, LONG source_key,
                                                IMfxEventQueue* queue) = 0;                  // 8
  virtual HRESULT STDMETHODCALLTYPE QueueInput(LONG source_key, IMfxInputQueue* queue) = 0;  // 9
  // 10-17: the instrument definition's operations 4-11.
  DXI_UNKNOWN_METHOD(InstrumentMethod4);
  DXI_UNKNOWN_METHOD(InstrumentMethod5);
  DXI_UNKNOWN_METHOD(InstrumentMethod6);
  DXI_UNKNOWN_METHOD(InstrumentMethod7);
  DXI_UNKNOWN_METHOD(InstrumentMethod8);
  DXI_UNKNOWN_METHOD(InstrumentMethod9);
  DXI_UNKNOWN_METHOD(InstrumentMethod10);
  DXI_UNKNOWN_METHOD(InstrumentMethod11);
};

// Assumed to add only method 18 to the first interface, so one vtable answers both ids.
struct IMfxSoftSynth2 : public IMfxSoftSynth {
  virtual HRESULT STDMETHODCALLTYPE GetInstrument(IMfxInstrument** instrument) = 0;  // 18
};

struct IMfxNotify : public IUnknown {
  // 3. The message is 12 bytes: on x86-64 a record of that size travels by address whether the
  // host declares it by value or by pointer.
  virtual HRESULT STDMETHODCALLTYPE OnNotify(const DxiNotifyMessage* message) = 0;
};

struct IMfxInputPort : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetInputConnection(IUnknown* connection) = 0;   // 3
  virtual HRESULT STDMETHODCALLTYPE GetInputConnection(IUnknown** connection) = 0;  // 4
};

struct DxiSampleFlag : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetZeroFlag(BOOL* zero) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE SetZeroFlag(BOOL zero) = 0;   // 4
};

static_assert(sizeof(DxiNotifyMessage) == 12, "the notify message is 12 bytes");
static_assert(sizeof(MFX_TIME) == 16 && sizeof(MFX_INPUT_ITEM) == 8, "assumed record sizes");
