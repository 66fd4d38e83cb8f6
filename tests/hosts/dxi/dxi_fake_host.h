/*
 * Answers an instrument's questions about tempo and time from one scripted clock, so a test sets
 * the clock up and the COM calls only translate to and from it. Pin notifications flow the other
 * way and are kept in order for the test to compare. The queues hand out items from plain vectors
 * and can be told to fail, either at the count or at one item.
 */
#pragma once
// The DXi host of the tests: its context (a scripted tempo map and time converter, a pin
// notification that counts the host's calls, an input connection) and its queues of sequenced
// events and live input.

#include <utility>
#include <vector>

#include <windows.h>

#include "hosts/dxi/synth/mfx_interfaces.h"
#include "tests/hosts/dxi/dxi_road_harness.h"

// The host's context: one COM identity with the tempo map, the time converter (when it has
// one), the pin notification and the input connection.
class FakeHost : public IMfxTempoMap, public IMfxTimeConverter, public IMfxPinNotify {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    IUnknown* answer = nullptr;
    // The three bases each carry their own IUnknown, so the cast always picks the tempo map's,
    // giving every caller the same identity pointer. This branch ignores tempo_map: clearing that
    // flag hides only the tempo map interface.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMfxInputConnection)) {
      answer = static_cast<IMfxTempoMap*>(this);
    } else if (IsEqualIID(iid, IID_IMfxTempoMap) && tempo_map) {
      answer = static_cast<IMfxTempoMap*>(this);
    } else if (IsEqualIID(iid, IID_IMfxTimeConverter) && script.converter) {
      answer = static_cast<IMfxTimeConverter*>(this);
    } else if (IsEqualIID(iid, IID_IMfxPinNotify)) {
      answer = static_cast<IMfxPinNotify*>(this);
    }
    *object = answer;
    if (!answer) return E_NOINTERFACE;
    answer->AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  // Reaching zero deletes nothing; the owner of the object decides its lifetime. The count starts
  // at 1, so balanced callers bring it back to 1.
  ULONG STDMETHODCALLTYPE Release() override { return --references; }

  LONG STDMETHODCALLTYPE TicksToMsecs(LONG ticks) override {
    return script.TicksToMilliseconds(ticks);
  }
  LONG STDMETHODCALLTYPE MsecsToTicks(LONG msecs) override {
    return script.MillisecondsToTicks(msecs);
  }
  HRESULT STDMETHODCALLTYPE Method5(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override {
    return E_NOTIMPL;
  }
  int STDMETHODCALLTYPE GetTempoIndexForTime(LONG ticks) override {
    return script.TempoIndexAt(ticks);
  }
  int STDMETHODCALLTYPE GetTempoCount() override { return script.TempoCount(); }
  HRESULT STDMETHODCALLTYPE GetTempoAt(int index, LONG* ticks, int* tempo) override {
    int32_t at = 0;
    int32_t hundredths = 0;
    // The caller's outputs are written only when the script knows the index.
    if (!script.TempoAt(index, &at, &hundredths)) return E_INVALIDARG;
    *ticks = at;
    *tempo = hundredths;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ConvertMfxTime(MFX_TIME* time, LONG format) override {
    int64_t converted = 0;
    // A refused conversion leaves the caller's format and value as they were.
    if (!script.ConvertTime(time->format, time->value, format, &converted)) return E_INVALIDARG;
    time->format = format;
    time->value = converted;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnOutputPinCountChange(LONG code, IBaseFilter*, LONG count) override {
    pin_counts.push_back({code, count});
    return S_OK;
  }

  LONG references = 1;
  bool tempo_map = true;
  std::vector<std::pair<LONG, LONG>> pin_counts;  // {code, count} of each pin notification
  ScriptedHostClock script;
};

template <class Interface, class Item>
class FakeQueue : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The constant counts keep no lifetime, so a queue can live on a test's stack and must outlast
  // its use.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetCount(int* count) override {
    *count = static_cast<int>(items.size());
    // The count is written even when count_answer is a failure.
    return count_answer;
  }
  HRESULT STDMETHODCALLTYPE GetAt(int index, Item* item) override {
    // Checked before at(), which throws for an index outside the items.
    if (index == failing_index) return E_FAIL;
    *item = items.at(index);
    return S_OK;
  }

  std::vector<Item> items;
  HRESULT count_answer = S_OK;
  // No item has index -1, so by default nothing fails.
  int failing_index = -1;
};
using EventQueue = FakeQueue<IMfxEventQueue, DxiHostEvent>;
using InputQueue = FakeQueue<IMfxInputQueue, MFX_INPUT_ITEM>;
