#pragma once
// LyrantDXi.dll in a DirectShow graph of the system's filter graph manager: our push source, the
// plug-in's filter, our sink, and the DXi host of the tests driving the filter's soft synth.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <control.h>
#include <objbase.h>
#include <strmif.h>
#include <uuids.h>

#include "hosts/dxi/filter/dxi_class_ids.h"
#include "hosts/dxi/synth/mfx_interfaces.h"
#include "tests/hosts/dxi/dxi_fake_host.h"
#include "tests/hosts/dxi/dxi_graph_filters.h"

// The plug-in's module, loaded once for the test program.
inline HMODULE lyrant_dxi_module() {
  static HMODULE module = LoadLibraryA(LYRANT_DXI_PLUGIN);
  return module;
}

// An object of one of the plug-in's classes through its class factory (no registration needed).
inline HRESULT lyrant_dxi_create(REFCLSID clsid, REFIID iid, void** object) {
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  HMODULE module = lyrant_dxi_module();
  if (!module) return E_FAIL;
  auto get = reinterpret_cast<GetClassObject>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
  if (!get) return E_FAIL;
  IClassFactory* factory = nullptr;
  HRESULT result = get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(result)) return result;
  result = factory->CreateInstance(nullptr, iid, object);
  factory->Release();
  return result;
}

template <class Interface>
void release(Interface*& object) {
  if (object) object->Release();
  object = nullptr;
}

// A call made on a thread of its own, as a host's other thread makes it.
class Worker {
 public:
  // A minute: a call still running by then waits for something that will never come.
  static constexpr DWORD kDeadlockGuardMs = 60000;

  template <class Work>
  explicit Worker(Work work)
      : done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), thread_([this, work] {
          work();
          SetEvent(done_);
        }) {}
  ~Worker() {
    thread_.join();
    CloseHandle(done_);
  }
  // Whether the call has returned, waiting for it; false means it is stuck.
  bool Returned() { return WaitForSingleObject(done_, kDeadlockGuardMs) == WAIT_OBJECT_0; }
  // Whether it has returned already, without waiting.
  bool HasReturned() { return WaitForSingleObject(done_, 0) == WAIT_OBJECT_0; }

 private:
  HANDLE done_;
  std::thread thread_;
};

// Whether the event was signalled, waiting for it; false means it never will be.
inline bool Signalled(HANDLE event) {
  return WaitForSingleObject(event, Worker::kDeadlockGuardMs) == WAIT_OBJECT_0;
}

// Frames of every block the source pushes.
constexpr LONG kBlockFrames = 512;

class DxiGraph {
 public:
  DxiGraph() {
    host.script.converter = true;
    host.script.samples_per_tick = 1;
  }
  ~DxiGraph() { TearDown(); }

  // The graph with the three filters; the plug-in's filter made anew unless one is given.
  HRESULT Build(const WAVEFORMATEX& format, IBaseFilter* filter = nullptr) {
    HRESULT result = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IGraphBuilder, reinterpret_cast<void**>(&graph));
    if (FAILED(result)) return result;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    if (filter) {
      dxi = filter;
      dxi->AddRef();
    } else {
      result = lyrant_dxi_create(CLSID_LyrantDxiFilter, IID_IBaseFilter,
                                 reinterpret_cast<void**>(&dxi));
      if (FAILED(result)) return result;
    }
    source = new PushSource(format);
    source->AddRef();
    sink = new Sink();
    sink->AddRef();
    graph->AddFilter(source, L"Source");
    graph->AddFilter(dxi, L"Lyrant");
    graph->AddFilter(sink, L"Sink");
    result = dxi->QueryInterface(IID_IMfxSoftSynth2, reinterpret_cast<void**>(&synth));
    if (FAILED(result)) return result;
    return synth->Connect(static_cast<IMfxTempoMap*>(&host));
  }
  // Connects source → filter → sink through the graph: the first failure.
  HRESULT Connect() {
    IPin* input = nullptr;
    IPin* output = nullptr;
    HRESULT result = dxi->FindPin(L"Input", &input);
    if (SUCCEEDED(result)) result = graph->ConnectDirect(&source->Pin(), input, nullptr);
    if (SUCCEEDED(result)) result = dxi->FindPin(L"Output 1", &output);
    if (SUCCEEDED(result)) result = graph->ConnectDirect(output, &sink->Pin(), nullptr);
    release(input);
    release(output);
    return result;
  }
  // Float stereo at 44.1 kHz through a new graph, the transport started at 0 with the notes
  // queued, and running: the first failure.
  HRESULT Play(const std::vector<DxiHostEvent>& notes, IBaseFilter* filter = nullptr) {
    HRESULT result = Build(wave_format(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32), filter);
    if (SUCCEEDED(result)) result = Connect();
    if (SUCCEEDED(result)) result = synth->Start(0);
    if (SUCCEEDED(result) && !notes.empty()) result = Queue(notes);
    if (SUCCEEDED(result)) result = control->Run();
    return FAILED(result) ? result : S_OK;
  }
  // The host's notes for the synth, queued before a run.
  HRESULT Queue(const std::vector<DxiHostEvent>& notes) {
    EventQueue queue;
    queue.items = notes;
    return synth->QueueEvents(0, 1 << 30, 1, &queue);
  }
  // Pushes blocks, the first a discontinuity at time 0; false at the first failure.
  bool Push(int blocks, bool first_discontinuous = true) {
    for (int i = 0; i < blocks; ++i) {
      if (source->Push(kBlockFrames, first_discontinuous && i == 0, 0) != S_OK) return false;
    }
    return true;
  }
  const std::vector<float>& Output() const { return sink->Pin().received; }

  void TearDown() {
    if (control) control->Stop();
    if (synth) synth->Disconnect();
    release(synth);
    release(control);
    if (graph) {
      if (source) graph->RemoveFilter(source);
      if (dxi) graph->RemoveFilter(dxi);
      if (sink) graph->RemoveFilter(sink);
    }
    release(graph);
    release(dxi);
    release(source);
    release(sink);
  }

  FakeHost host;
  IGraphBuilder* graph = nullptr;
  IMediaControl* control = nullptr;
  IBaseFilter* dxi = nullptr;
  IMfxSoftSynth2* synth = nullptr;
  PushSource* source = nullptr;
  Sink* sink = nullptr;
};

// The first frame whose left or right sample is not exactly 0; -1 when there is none.
inline long first_sounding_frame(const std::vector<float>& frames, size_t from = 0) {
  for (size_t i = from * 2; i + 1 < frames.size(); i += 2) {
    if (frames[i] != 0.0f || frames[i + 1] != 0.0f) return static_cast<long>(i / 2);
  }
  return -1;
}

// The root mean square of frames [from, to) of both channels.
inline double rms(const std::vector<float>& frames, size_t from, size_t to) {
  double sum = 0.0;
  size_t count = 0;
  for (size_t i = from * 2; i < to * 2 && i < frames.size(); ++i, ++count) {
    sum += static_cast<double>(frames[i]) * frames[i];
  }
  return count ? std::sqrt(sum / count) : 0.0;
}
