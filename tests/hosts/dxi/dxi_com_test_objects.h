/*
 * Gives tests a filter whose input pin, output pin and media sample can be driven and inspected
 * directly. The filter owns both pins and hands them its own lock and result, so they share that
 * state for its whole life. The output pin offers one float stereo format at a settable rate, and
 * the input pin compares that rate with its own, so a test makes a connection succeed or fail by
 * setting two numbers. A sample passed to the input pin goes through the base class first and is
 * recorded only when accepted. The sample and the counting object never delete themselves: the
 * test owns them and reads their reference counts.
 */
#pragma once
// Objects that the Windows tests of the DXi layers use: a small filter of the base layer with
// one input and one output pin for float stereo audio, a media sample of our own, and a check
// that every object of the DLL's code has gone.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <windows.h>
#include <mmreg.h>
#include <strmif.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include "hosts/dxi/base/base_filter.h"
#include "hosts/dxi/base/base_input_pin.h"
#include "hosts/dxi/base/base_output_pin.h"
#include "hosts/dxi/base/media_type.h"
#include "hosts/dxi/base/unknown.h"
#include "tests/hosts/dxi/dxi_wave_types.h"

// Objects of the test filter destroyed so far.
inline int g_filters_destroyed = 0;

// {4A1F9C2E-35D0-4B6B-9E41-7C35A1D2E001}
inline constexpr CLSID CLSID_TestFilter = {
    0x4A1F9C2E, 0x35D0, 0x4B6B, {0x9E, 0x41, 0x7C, 0x35, 0xA1, 0xD2, 0xE0, 0x01}};

inline WAVEFORMATEX float_stereo_format(DWORD rate = 44100) {
  return wave_format(WAVE_FORMAT_IEEE_FLOAT, 2, rate, 32);
}

inline CMediaType audio_type(const WAVEFORMATEX& format) { return wave_type(format); }

class TestFilter;

class TestInputPin : public CBaseInputPin {
 public:
  // Defined below TestFilter, because a TestFilter pointer converts to its base class only once
  // the class is complete.
  TestInputPin(TestFilter* filter, CCritSec* lock, HRESULT* result);
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;

  // The one sample rate CheckMediaType accepts; at 44100, a format of 48000 is refused.
  DWORD accepted_rate = 44100;
  int received = 0;
  // First float of the last accepted sample; stays 0 until one arrives.
  float first_value = 0.0f;
};

class TestOutputPin : public CBaseOutputPin {
 public:
  TestOutputPin(TestFilter* filter, CCritSec* lock, HRESULT* result);
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

  // Read at every GetMediaType call, so a change shows in the next type offered.
  DWORD offered_rate = 44100;
};

class TestFilter : public CBaseFilter {
 public:
  explicit TestFilter(IUnknown* outer = nullptr)
      : CBaseFilter(L"Test filter", outer, &lock_, CLSID_TestFilter),
        input_(this, &lock_, &result_),
        output_(this, &lock_, &result_) {}
  // The counter is never reset here, so compare it with a value read beforehand.
  ~TestFilter() override { ++g_filters_destroyed; }

  int GetPinCount() override { return 2; }
  // The pins are members of the filter, handed out without an added reference. The indices must
  // agree with GetPinCount.
  CBasePin* GetPin(int index) override {
    if (index == 0) return &input_;
    if (index == 1) return &output_;
    return nullptr;
  }
  const AMOVIESETUP_FILTER* GetSetupData() override;

  TestInputPin& Input() { return input_; }
  TestOutputPin& Output() { return output_; }

 private:
  // Keep the lock and the result above the pins: members are constructed in this order and
  // destroyed in reverse, so both outlive the pins that hold their addresses.
  CCritSec lock_;
  HRESULT result_ = S_OK;
  TestInputPin input_;
  TestOutputPin output_;
};

inline TestInputPin::TestInputPin(TestFilter* filter, CCritSec* lock, HRESULT* result)
    : CBaseInputPin(L"Test input", filter, lock, result, L"In") {}

inline HRESULT TestInputPin::CheckMediaType(const CMediaType* type) {
  // The format's type and size are checked before pbFormat is read as a WAVEFORMATEX; a shorter
  // block would be read past its end.
  if (!IsEqualGUID(type->majortype, MEDIATYPE_Audio) ||
      !IsEqualGUID(type->formattype, FORMAT_WaveFormatEx) ||
      type->cbFormat < sizeof(WAVEFORMATEX)) {
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  const WAVEFORMATEX* format = reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
  return format->nSamplesPerSec == accepted_rate ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

inline HRESULT TestInputPin::Receive(IMediaSample* sample) {
  const HRESULT result = CBaseInputPin::Receive(sample);
  // Compares with S_OK instead of using FAILED, since S_FALSE is a success code that also means
  // the sample was not taken, as during a flush.
  if (result != S_OK) return result;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  // Needs at least four bytes in the buffer. Copying avoids reading a float through a BYTE
  // pointer.
  std::memcpy(&first_value, data, sizeof first_value);
  ++received;
  return S_OK;
}

inline TestOutputPin::TestOutputPin(TestFilter* filter, CCritSec* lock, HRESULT* result)
    : CBaseOutputPin(L"Test output", filter, lock, result, L"Out") {}

inline HRESULT TestOutputPin::CheckMediaType(const CMediaType* type) {
  // Any audio passes here, so the choice by rate is left to the input pin.
  return IsEqualGUID(type->majortype, MEDIATYPE_Audio) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

inline HRESULT TestOutputPin::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  // This is a success code, so a caller has to compare with S_OK to notice the end of the list.
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  *type = audio_type(float_stereo_format(offered_rate));
  return S_OK;
}

inline HRESULT TestOutputPin::DecideBufferSize(IMemAllocator* allocator,
                                               ALLOCATOR_PROPERTIES* request) {
  request->cBuffers = 2;
  // 4096 bytes hold 512 frames of float stereo, at 2 x 4 bytes a frame.
  request->cbBuffer = 4096;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT result = allocator->SetProperties(request, &actual);
  if (FAILED(result)) return result;
  // An allocator may grant something other than the request, so the size it reports decides.
  return actual.cbBuffer >= 4096 ? S_OK : E_FAIL;
}

// The test filter's registration: an audio input and an audio output.
inline const AMOVIESETUP_FILTER* test_filter_setup() {
  // Static, like the two tables below, because the returned setup points into them after the call
  // ends.
  static const REGPINTYPES kTypes[] = {{&MEDIATYPE_Audio, &GUID_NULL}};
  static const REGFILTERPINS kPins[] = {
      {const_cast<LPWSTR>(L"In"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kTypes},
      {const_cast<LPWSTR>(L"Out"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kTypes},
  };
  static const AMOVIESETUP_FILTER kSetup{&CLSID_TestFilter, L"Lyrant test filter", 0x200000, 2,
                                         kPins};
  return &kSetup;
}

inline const AMOVIESETUP_FILTER* TestFilter::GetSetupData() { return test_filter_setup(); }

// A COM object that counts its references, to see what others keep of it.
class CountedObject : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!IsEqualIID(iid, IID_IUnknown)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  // Reaching zero deletes nothing. The count starts at 1 for the creator, so a value of 2 means
  // somebody else still holds one reference.
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  LONG references = 1;
};

// A media sample of our own: a buffer, its times and flags, optionally a media type it
// announces and the zero flag a host may give its samples.
class TestSample : public IMediaSample {
 public:
  // The fill lets a test tell untouched bytes from written zeros. The valid length still starts at
  // 0: TestSample(64) reports a size of 64 and an actual length of 0 until SetActualDataLength is
  // called.
  explicit TestSample(LONG size) : data(size, 0xAB) {}
  ~TestSample() { DeleteMediaType(announced); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }

  HRESULT STDMETHODCALLTYPE GetPointer(BYTE** buffer) override {
    *buffer = data.data();
    return S_OK;
  }
  LONG STDMETHODCALLTYPE GetSize() override { return static_cast<LONG>(data.size()); }
  HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME*, REFERENCE_TIME*) override {
    return VFW_E_SAMPLE_TIME_NOT_SET;
  }
  // The setters for times and flags succeed without storing anything, so the matching getters keep
  // their fixed answers.
  HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsSyncPoint() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsPreroll() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetPreroll(BOOL) override { return S_OK; }
  LONG STDMETHODCALLTYPE GetActualDataLength() override { return length; }
  HRESULT STDMETHODCALLTYPE SetActualDataLength(LONG bytes) override {
    length = bytes;
    return S_OK;
  }
  // The caller gets a copy of its own to delete. S_FALSE with a null type means the format has not
  // changed.
  HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** type) override {
    *type = announced ? CreateMediaType(announced) : nullptr;
    return announced ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsDiscontinuity() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }

  // Frees the previous announcement before replacing it; the new one is a separate copy that
  // outlives the local type.
  void Announce(const WAVEFORMATEX& format) {
    DeleteMediaType(announced);
    const CMediaType type = audio_type(format);
    announced = CreateMediaType(&type);
  }

  std::vector<BYTE> data;
  LONG length = 0;
  LONG references = 1;
  AM_MEDIA_TYPE* announced = nullptr;
  IUnknown* zero_flag = nullptr;  // answers DxiSampleFlag when set
};

inline HRESULT TestSample::QueryInterface(REFIID iid, void** object) {
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMediaSample)) {
    *object = static_cast<IMediaSample*>(this);
    AddRef();
    return S_OK;
  }
  // An interface obtained this way belongs to the other object, so its references are counted
  // there and not on the sample.
  if (zero_flag) return zero_flag->QueryInterface(iid, object);
  *object = nullptr;
  return E_NOINTERFACE;
}
