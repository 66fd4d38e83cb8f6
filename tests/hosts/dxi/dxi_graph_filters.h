/*
 * Feeds silent blocks into a filter graph at one end and records what comes out at the other, all
 * on the thread that pushes. A push takes a buffer from the connection's allocator, stamps it,
 * delivers it downstream and gives it back. The sink copies the samples before it returns, and can
 * then hold the delivering thread until a flush, a deactivation or an explicit release lets it go.
 * The pins must be connected and the graph active before a push can succeed.
 */
#pragma once
// The filters around the DXi filter in the tests' graphs, made with our base layer: a source
// whose output pin offers one audio format and pushes the blocks a test asks for, and a sink
// that keeps every sample it receives.

#include <condition_variable>
#include <cstring>
#include <mutex>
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
#include "tests/hosts/dxi/dxi_wave_types.h"

// {4A1F9C2E-35D0-4B6B-9E41-7C35A1D2E002}
inline constexpr CLSID CLSID_TestPushSource = {
    0x4A1F9C2E, 0x35D0, 0x4B6B, {0x9E, 0x41, 0x7C, 0x35, 0xA1, 0xD2, 0xE0, 0x02}};
// {4A1F9C2E-35D0-4B6B-9E41-7C35A1D2E003}
inline constexpr CLSID CLSID_TestSink = {
    0x4A1F9C2E, 0x35D0, 0x4B6B, {0x9E, 0x41, 0x7C, 0x35, 0xA1, 0xD2, 0xE0, 0x03}};

class PushSource;

class PushSourcePin : public CBaseOutputPin {
 public:
  PushSourcePin(CBaseFilter* filter, CCritSec* lock, HRESULT* result)
      : CBaseOutputPin(L"Push source pin", filter, lock, result, L"Out") {}
  HRESULT CheckMediaType(const CMediaType* type) override {
    return *type == offered ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
  }
  HRESULT GetMediaType(int position, CMediaType* type) override {
    // Position 0 is the one type on offer; later positions end the enumeration.
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    *type = offered;
    return S_OK;
  }
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
    // With two buffers, a sample that is never released soon starves the source. The size comes
    // from block_frames when the connection is made: 512 frames of 8 bytes ask for 4096 bytes.
    // Changing block_frames later takes effect only after reconnecting.
    request->cBuffers = 2;
    request->cbBuffer = block_frames * reinterpret_cast<WAVEFORMATEX*>(offered.pbFormat)->nBlockAlign;
    request->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual{};
    return allocator->SetProperties(request, &actual);
  }

  CMediaType offered;
  LONG block_frames = 512;
};

class PushSource : public CBaseFilter {
 public:
  explicit PushSource(const WAVEFORMATEX& format)
      : CBaseFilter(L"Push source", nullptr, &lock_, CLSID_TestPushSource),
        pin_(this, &lock_, &result_) {
    // The pin is built with an empty type, so the format is filled in here, before anything can
    // connect.
    pin_.offered = wave_type(format);
  }
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int index) override { return index == 0 ? &pin_ : nullptr; }

  // One block of silent input, its start time set (in 100 ns units) and marked a
  // discontinuity when asked.
  HRESULT Push(LONG frames, bool discontinuity = false, REFERENCE_TIME start = 0) {
    // The block must fit the buffer agreed at connection; zero frames deliver an empty sample.
    IMediaSample* sample = nullptr;
    HRESULT result = pin_.GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(result)) return result;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const LONG bytes = frames * reinterpret_cast<WAVEFORMATEX*>(pin_.offered.pbFormat)->nBlockAlign;
    // Clears the whole buffer, not just the block, because buffers are reused.
    std::memset(data, 0, static_cast<size_t>(sample->GetSize()));
    sample->SetActualDataLength(bytes);
    sample->SetDiscontinuity(discontinuity);
    if (discontinuity) {
      sample->SetTime(&start, nullptr);
    } else {
      // Clears any time left on the reused sample by an earlier dated block.
      sample->SetTime(nullptr, nullptr);
    }
    result = pin_.Deliver(sample);
    // Given back whether or not the delivery succeeded, or failed blocks would use up the
    // allocator.
    sample->Release();
    return result;
  }
  PushSourcePin& Pin() { return pin_; }

 private:
  CCritSec lock_;
  HRESULT result_ = S_OK;
  // Declared after lock_ and result_, since members are built in this order and the pin receives
  // pointers to both.
  PushSourcePin pin_;
};

class SinkPin : public CBaseInputPin {
 public:
  SinkPin(CBaseFilter* filter, CCritSec* lock, HRESULT* result)
      : CBaseInputPin(L"Sink pin", filter, lock, result, L"In") {}
  ~SinkPin() override { CloseHandle(holding); }
  HRESULT CheckMediaType(const CMediaType* type) override {
    return IsEqualGUID(type->majortype, MEDIATYPE_Audio) &&
                   IsEqualGUID(type->formattype, FORMAT_WaveFormatEx)
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
  }
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override {
    const HRESULT result = CBaseInputPin::Receive(sample);
    // S_FALSE, the answer of a flushing pin, also stops here, so refused samples are not recorded.
    if (result != S_OK) return result;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const LONG length = sample->GetActualDataLength();
    const float* values = reinterpret_cast<const float*>(data);
    // The length is in bytes and the data is read as floats whatever format was accepted: 4096
    // bytes append 1024 values, or 512 stereo frames. An empty sample adds nothing here but still
    // gets its entry in lengths.
    received.insert(received.end(), values, values + length / sizeof(float));
    lengths.push_back(length);
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    // A sample with a start but no stop time counts as timed.
    timed.push_back(sample->GetTime(&start, &stop) != VFW_E_SAMPLE_TIME_NOT_SET);
    // Holding comes after the recording, so a test can inspect the sample while its delivery is
    // still blocked.
    if (hold) Hold();
    return S_OK;
  }
  // Holding, the pin keeps the thread that delivers to it until it is flushed or stopped, as a
  // paused renderer keeps its sample.
  HRESULT STDMETHODCALLTYPE BeginFlush() override {
    // The held thread is released first, because a flush has to free a blocked delivery.
    LetGo();
    return CBaseInputPin::BeginFlush();
  }
  HRESULT Inactive() override {
    LetGo();
    return CBaseInputPin::Inactive();
  }
  // Lets every held delivery return.
  void LetGo() {
    {
      std::lock_guard<std::mutex> lock(hold_mutex_);
      // Changed under the mutex the waiters use, so no waiter can miss it between its check and
      // its sleep.
      ++releases_;
    }
    released_.notify_all();
  }
  HRESULT STDMETHODCALLTYPE EndOfStream() override {
    ++ends;
    return S_OK;
  }
  // The records have no lock of their own, so call this while no block is being delivered. The
  // hold settings stay as they are.
  void Clear() {
    received.clear();
    lengths.clear();
    timed.clear();
    ends = 0;
  }

  std::vector<float> received;  // interleaved stereo frames
  std::vector<LONG> lengths;
  std::vector<bool> timed;
  int ends = 0;
  // Read once per delivery: clearing it spares later deliveries but does not free one already
  // held.
  bool hold = false;
  // Signalled each time a delivery is held.
  HANDLE holding = CreateEventW(nullptr, FALSE, FALSE, nullptr);

 private:
  void Hold() {
    std::unique_lock<std::mutex> lock(hold_mutex_);
    // Waiting for a change of the count, not for a flag, means an earlier release does not free a
    // later delivery: one that sees 3 waits until LetGo makes it 4. The mutex is held from here
    // until the wait, so a release prompted by the event is not lost.
    const int seen = releases_;
    SetEvent(holding);
    released_.wait(lock, [&] { return releases_ != seen; });
  }

  std::mutex hold_mutex_;
  std::condition_variable released_;
  int releases_ = 0;
};

class Sink : public CBaseFilter {
 public:
  Sink() : CBaseFilter(L"Sink", nullptr, &lock_, CLSID_TestSink), pin_(this, &lock_, &result_) {}
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int index) override { return index == 0 ? &pin_ : nullptr; }
  SinkPin& Pin() { return pin_; }

 private:
  CCritSec lock_;
  HRESULT result_ = S_OK;
  SinkPin pin_;
};
