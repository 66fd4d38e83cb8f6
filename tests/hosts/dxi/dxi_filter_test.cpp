// The DXi filter linked into the test itself, where a test can do what only the instrument side
// does in the plug-in: add and remove output pins. Two sinks on two outputs in the system's
// filter graph; blocks of no length, blocks too long for the outputs, and the position rules.
#include "hosts/dxi/filter/filter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <mmreg.h>

#include "hosts/dxi/app/vek_parameter_set_dxi.h"
#include "tests/hosts/dxi/lyrant_dxi_rig.h"
#include "tests/vek/headless_vek.h"
#include "vek/lyrant_document.h"
#include "vek/vek_midi_bank.h"
#include "vek/vek_parameter_set.h"

namespace {

// The instrument's document, counting how often the saved state is written; asked to, it keeps
// the next thread that writes it (or loads a state's program into it) there until told to go
// on. It notes a new rate that reaches it while a state is written or loaded.
class ObservedDocument : public LyrantDocument {
 public:
  ~ObservedDocument() override {
    CloseHandle(writing);
    CloseHandle(go_on);
  }
  void WriteDocumentElement(std::ostream& out) override {
    ++writes;
    Persisting scope(this, hold_next.exchange(false));
    LyrantDocument::WriteDocumentElement(out);
  }
  bool LoadCurrentProgram(bool post, bool ignore_locks) override {
    Persisting scope(this, hold_next_load.exchange(false));
    return LyrantDocument::LoadCurrentProgram(post, ignore_locks);
  }
  void SetSampleRate(int sample_rate, bool rebuild) override {
    if (persisting.load() > 0 && sample_rate != GetSampleRate()) rate_while_persisting = true;
    LyrantDocument::SetSampleRate(sample_rate, rebuild);
  }

  std::atomic<int> writes{0};
  std::atomic<bool> hold_next{false};
  std::atomic<bool> hold_next_load{false};
  std::atomic<int> persisting{0};
  std::atomic<bool> rate_while_persisting{false};
  HANDLE writing = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE go_on = CreateEventW(nullptr, TRUE, FALSE, nullptr);

 private:
  class Persisting {
   public:
    Persisting(ObservedDocument* document, bool hold) : document_(document) {
      ++document_->persisting;
      if (!hold) return;
      SetEvent(document_->writing);
      WaitForSingleObject(document_->go_on, Worker::kDeadlockGuardMs);
    }
    ~Persisting() { --document_->persisting; }

   private:
    ObservedDocument* document_;
  };
};

class TestDxiFilter : public CFilter {
 public:
  using CFilter::CFilter;
  SynthDocument* CreateDocument() override {
    document = new ObservedDocument();
    SeedDocument(document);
    return document;
  }
  SIZE GetEditorSize() override { return SIZE{989, 581}; }

  ObservedDocument* document = nullptr;
};

class DxiFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    HRESULT result = S_OK;
    filter = new TestDxiFilter(nullptr, &result);
    filter->AddRef();
    ASSERT_EQ(result, S_OK);
    ASSERT_EQ(filter->Initialize(), S_OK);
  }
  void TearDown() override {
    graph.TearDown();
    if (filter) filter->Release();
    CoUninitialize();
  }
  // Adds a second output pin with its own sink and connects it.
  HRESULT ConnectSecondOutput(LONG* id) {
    HRESULT result = filter->AddOutputPin(nullptr, id);
    if (FAILED(result)) return result;
    second = new Sink();
    second->AddRef();
    graph.graph->AddFilter(second, L"Second sink");
    return graph.graph->ConnectDirect(filter->FindOutputPin(*id), &second->Pin(), nullptr);
  }

  TestRegistry registry;
  TestDxiFilter* filter = nullptr;
  DxiGraph graph;
  Sink* second = nullptr;
};

TEST_F(DxiFilterTest, OnlyTheFirstOutputCarriesTheInstrumentAndTheOthersAreExactSilence) {
  ASSERT_EQ(graph.Build(wave_format(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32),
                        static_cast<IBaseFilter*>(filter)),
            S_OK);
  ASSERT_EQ(graph.Connect(), S_OK);
  LONG id = 0;
  ASSERT_EQ(ConnectSecondOutput(&id), S_OK);
  EXPECT_EQ(filter->GetPinCount(), 3);
  EXPECT_EQ(filter->GetOutputPinId(1), id);
  EXPECT_EQ(filter->GetOutputPinId(2), -1);
  // The host heard of the coming count, then of the new one.
  EXPECT_EQ(graph.host.pin_counts,
            (std::vector<std::pair<LONG, LONG>>{{1, 2}, {2, 2}}));

  ASSERT_EQ(graph.synth->Start(0), S_OK);
  ASSERT_EQ(graph.Queue({dxi_note_event(100, 0, 60, 100, 20000)}), S_OK);
  ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
  ASSERT_TRUE(graph.Push(6));
  EXPECT_GT(rms(graph.Output(), 0, 6 * kBlockFrames), 1e-3);
  ASSERT_EQ(second->Pin().received.size(), graph.Output().size());
  EXPECT_EQ(first_sounding_frame(second->Pin().received), -1);

  // A block of no length delivers empty samples on every output; the position stays.
  const LONGLONG position = filter->StreamPosition();
  EXPECT_EQ(graph.source->Push(0), S_OK);
  EXPECT_EQ(graph.sink->Pin().lengths.back(), 0);
  EXPECT_EQ(second->Pin().lengths.back(), 0);
  EXPECT_EQ(filter->StreamPosition(), position);

  // A connected pin is not removed, though the host has heard of the coming count.
  graph.host.pin_counts.clear();
  ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
  EXPECT_EQ(filter->RemoveOutputPin(id), E_UNEXPECTED);
  EXPECT_EQ(filter->GetPinCount(), 3);
  EXPECT_EQ(graph.host.pin_counts, (std::vector<std::pair<LONG, LONG>>{{1, 1}}));
  EXPECT_EQ(filter->RemoveOutputPin(12345), E_FAIL);
  graph.graph->RemoveFilter(second);
  release(second);
  EXPECT_EQ(filter->RemoveOutputPin(id), S_OK);
  EXPECT_EQ(filter->GetPinCount(), 2);
}

TEST_F(DxiFilterTest, ABlockLongerThanTheOutputsFailsAndGivesTheirSamplesBack) {
  ASSERT_EQ(graph.Build(wave_format(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32),
                        static_cast<IBaseFilter*>(filter)),
            S_OK);
  ASSERT_EQ(graph.Connect(), S_OK);
  // The source reconnects with blocks twice as long; the output keeps its buffers.
  IPin* input = nullptr;
  ASSERT_EQ(filter->FindPin(L"Input", &input), S_OK);
  ASSERT_EQ(graph.graph->Disconnect(&graph.source->Pin()), S_OK);
  ASSERT_EQ(graph.graph->Disconnect(input), S_OK);
  graph.source->Pin().block_frames = 2 * kBlockFrames;
  ASSERT_EQ(graph.graph->ConnectDirect(&graph.source->Pin(), input, nullptr), S_OK);
  release(input);

  ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
  // Every failed block gives its output samples back: the two buffers never run out.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(graph.source->Push(2 * kBlockFrames), E_FAIL);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(graph.source->Push(kBlockFrames), S_OK);
  EXPECT_EQ(graph.sink->Pin().lengths.size(), 5u);
}

TEST_F(DxiFilterTest, TheStreamPositionFollowsDiscontinuitiesAndPausesStartItAgain) {
  ASSERT_EQ(graph.Build(wave_format(WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 32),
                        static_cast<IBaseFilter*>(filter)),
            S_OK);
  ASSERT_EQ(graph.Connect(), S_OK);
  ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
  // Half a second in 100 ns units is 24000 samples at 48 kHz; undated blocks add their frames.
  ASSERT_EQ(graph.source->Push(kBlockFrames, true, 5000000), S_OK);
  EXPECT_EQ(filter->StreamPosition(), 24000 + kBlockFrames);
  ASSERT_EQ(graph.source->Push(kBlockFrames), S_OK);
  EXPECT_EQ(filter->StreamPosition(), 24000 + 2 * kBlockFrames);
  ASSERT_TRUE(SUCCEEDED(graph.control->Pause()));
  EXPECT_EQ(filter->StreamPosition(), 0);
  ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
  ASSERT_TRUE(SUCCEEDED(graph.control->Pause()));
  EXPECT_EQ(filter->StreamPosition(), 0);
  // The output connection's rate reached the ports when the filter left the stopped state.
  EXPECT_EQ(filter->GetOutputSampleRate(), 48000);
}

using Bytes = std::vector<uint8_t>;

// What IPersistStream::Save wrote.
Bytes Saved(IPersistStream* persist) {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return {};
  Bytes bytes;
  if (persist->Save(stream, TRUE) == S_OK) {
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    bytes.resize(static_cast<size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
  }
  stream->Release();
  return bytes;
}

HRESULT Load(IPersistStream* persist, const Bytes& bytes) {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return E_FAIL;
  ULONG written = 0;
  stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  const HRESULT result = persist->Load(stream);
  stream->Release();
  return result;
}

TEST_F(DxiFilterTest, AHostsSaveBuildsTheStateOnceWhileTheBlocksStreamOn) {
  ASSERT_EQ(graph.Play({dxi_note_event(0, 0, 60, 100, 44100 * 10)},
                       static_cast<IBaseFilter*>(filter)),
            S_OK);
  ASSERT_TRUE(graph.Push(2));
  IPersistStream* persist = nullptr;
  ASSERT_EQ(filter->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)), S_OK);
  ObservedDocument& document = *filter->document;

  // The host asks for the size, then saves; the first writing of the state is held until a
  // block has streamed through the filter.
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  document.writes = 0;
  document.hold_next = true;
  ULARGE_INTEGER size{};
  HRESULT sized = E_FAIL;
  HRESULT saved = E_FAIL;
  {
    Worker save([&] {
      sized = persist->GetSizeMax(&size);
      saved = persist->Save(stream, TRUE);
    });
    ASSERT_TRUE(Signalled(document.writing));
    const size_t blocks = graph.sink->Pin().lengths.size();
    Worker block([&] { graph.source->Push(kBlockFrames); });
    const bool rendered = block.Returned();
    SetEvent(document.go_on);
    EXPECT_TRUE(rendered) << "a block waited for the save";
    ASSERT_TRUE(save.Returned());
    EXPECT_EQ(graph.sink->Pin().lengths.size(), blocks + 1);
  }
  EXPECT_EQ(sized, S_OK);
  EXPECT_EQ(saved, S_OK);
  EXPECT_EQ(document.writes, 1) << "the size and the save built the state each";
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  EXPECT_EQ(stat.cbSize.QuadPart, size.QuadPart);
  stream->Release();

  // A state the size was asked for is not written when the state changed since: by a program
  // change the filter's timer applied, or by a load.
  const Bytes first = Saved(persist);
  ASSERT_EQ(persist->GetSizeMax(&size), S_OK);
  ASSERT_EQ(graph.Queue({dxi_program_event(3 * kBlockFrames, 0, 5)}), S_OK);
  ASSERT_TRUE(graph.Push(2));
  for (int turn = 0; turn < 12000 && filter->GetMidiBank()->GetCurrentIndex() != 5; ++turn) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(5);
  }
  ASSERT_EQ(filter->GetMidiBank()->GetCurrentIndex(), 5);
  const Bytes changed = Saved(persist);
  EXPECT_TRUE(changed != first);
  EXPECT_TRUE(Saved(persist) == changed);
  ASSERT_EQ(persist->GetSizeMax(&size), S_OK);
  ASSERT_EQ(Load(persist, first), S_OK);
  EXPECT_TRUE(Saved(persist) == first);
  persist->Release();
}

TEST_F(DxiFilterTest, ARateAPauseAppliesWaitsForASaveOrALoadUnderWay) {
  // The output connects at 48 kHz: the instrument takes that rate when the graph first pauses.
  ASSERT_EQ(graph.Build(wave_format(WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 32),
                        static_cast<IBaseFilter*>(filter)),
            S_OK);
  ASSERT_EQ(graph.Connect(), S_OK);
  IPersistStream* persist = nullptr;
  ASSERT_EQ(filter->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)), S_OK);
  const Bytes state = Saved(persist);
  ASSERT_FALSE(state.empty());
  ObservedDocument& document = *filter->document;

  // A save meets the rate the connection asked for; a load, one asked for since.
  const struct {
    const char* what;
    bool load;
    DWORD rate;
  } kCases[] = {{"a save", false, 48000}, {"a load", true, 44100}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    filter->RequestOutputRate(wave_format(WAVE_FORMAT_IEEE_FLOAT, 2, c.rate, 32));
    ASSERT_NE(filter->GetOutputSampleRate(), static_cast<int>(c.rate));
    ResetEvent(document.go_on);
    (c.load ? document.hold_next_load : document.hold_next) = true;
    document.rate_while_persisting = false;
    HRESULT persisted = E_FAIL;
    {
      // The host's other thread saves or loads, held half-way while the host's thread starts
      // the graph, long enough for the rate to be applied meanwhile.
      Worker persisting([&] {
        persisted = c.load ? Load(persist, state) : (Saved(persist).empty() ? E_FAIL : S_OK);
      });
      ASSERT_TRUE(Signalled(document.writing));
      Worker pause([&] { graph.control->Pause(); });
      Sleep(500);
      SetEvent(document.go_on);
      ASSERT_TRUE(persisting.Returned());
      ASSERT_TRUE(pause.Returned());
    }
    EXPECT_EQ(persisted, S_OK);
    EXPECT_FALSE(document.rate_while_persisting) << "the synth was rebuilt under the state";
    EXPECT_EQ(filter->GetOutputSampleRate(), static_cast<int>(c.rate));
    ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
  }
  persist->Release();
}

// The key of the parameter named, or the unused key.
VekParameterKey KeyNamed(VekParameterSet& parameters, const std::string& name) {
  for (const auto& [key, descriptor] : parameters.GetDescriptors()) {
    if (descriptor.name.substr(0, descriptor.name.find('\n')) == name ||
        descriptor.name.find("\n" + name + "\n") != std::string::npos) {
      return key;
    }
  }
  return VekParameterSet::kUnusedKey;
}

// Controller 7 on channel 1 to the value, live into the graph's synth.
void MoveController7(DxiGraph& graph, int value) {
  InputQueue controller;
  controller.items = {{0, static_cast<DWORD>(0xB0 | (7 << 8) | (value << 16))}};
  graph.synth->QueueInput(1, &controller);
}

TEST_F(DxiFilterTest, AChangeSinceTheLastSuspensionIsInTheStateSavedWhileTheBlocksStream) {
  ASSERT_EQ(graph.Play({dxi_note_event(0, 0, 60, 100, 44100 * 10)},
                       static_cast<IBaseFilter*>(filter)),
            S_OK);
  IPersistStream* persist = nullptr;
  ASSERT_EQ(filter->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)), S_OK);
  VekParameterSet& parameters = *filter->document->GetParameterSet();
  const VekParameterKey volume = KeyNamed(parameters, "Volume");
  ASSERT_FALSE(volume == VekParameterSet::kUnusedKey);
  VekParameterSetUIDXi panel(&parameters, filter);
  // Controller 7 moves the volume (linking suspends processing: the synth is read then).
  ASSERT_TRUE(filter->document->AddMidiLink({"pm", "Volume"}, 1, 7, 17, 0.0f, 1.0f));
  ASSERT_TRUE(graph.Push(2));
  const int before = static_cast<int>(parameters.GetValue(volume));

  const struct {
    const char* what;
    std::function<void()> change;
  } kCases[] = {
      {"the page's knob",
       [&] { panel.PerformEdit(volume, before > 10 ? before / 2 : before + 20); }},
      {"a linked controller", [&] { MoveController7(graph, before > 10 ? 10 : 120); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The change reaches the synth at its next blocks; the host saves while they stream on.
    c.change();
    ASSERT_TRUE(graph.Push(2, false));
    const int changed = static_cast<int>(parameters.GetValue(volume));
    ASSERT_NE(changed, before);
    const Bytes saved = Saved(persist);

    // Back as it was, then the project is opened again.
    panel.PerformEdit(volume, before);
    ASSERT_TRUE(graph.Push(2, false));
    ASSERT_EQ(Load(persist, saved), S_OK);
    EXPECT_EQ(static_cast<int>(filter->document->GetParameterSet()->GetValue(volume)), changed);
    panel.PerformEdit(volume, before);
    ASSERT_TRUE(graph.Push(2, false));
  }
  persist->Release();
}

TEST_F(DxiFilterTest, ALinkedControllersChangeStaysWithItsProgramAcrossAProgramChange) {
  ASSERT_EQ(graph.Play({dxi_note_event(0, 0, 60, 100, 44100 * 10)},
                       static_cast<IBaseFilter*>(filter)),
            S_OK);
  VekParameterSet& parameters = *filter->document->GetParameterSet();
  const VekParameterKey volume = KeyNamed(parameters, "Volume");
  ASSERT_FALSE(volume == VekParameterSet::kUnusedKey);
  ASSERT_TRUE(filter->document->AddMidiLink({"pm", "Volume"}, 1, 7, 17, 0.0f, 1.0f));

  // A program with a library preset, and one that plays the default preset for want of one.
  for (const int program : {0, 50}) {
    SCOPED_TRACE(program);
    filter->OnProgramChange(0, program);
    ASSERT_TRUE(graph.Push(2, false));
    const int before = static_cast<int>(parameters.GetValue(volume));
    MoveController7(graph, before > 10 ? 10 : 120);
    ASSERT_TRUE(graph.Push(2, false));
    const int changed = static_cast<int>(parameters.GetValue(volume));
    ASSERT_NE(changed, before);

    // Another program, then back: the program plays as the controller left it.
    filter->OnProgramChange(0, program + 1);
    ASSERT_TRUE(graph.Push(2, false));
    filter->OnProgramChange(0, program);
    ASSERT_EQ(filter->GetMidiBank()->GetCurrentIndex(), program);
    EXPECT_EQ(static_cast<int>(parameters.GetValue(volume)), changed);
  }
}

}  // namespace
