// LyrantDXi.dll as a DXi host uses it: created through its class factory, placed in a graph of
// the system's filter graph manager between a push source and a sink of ours, driven through
// IMediaControl while the host's soft-synth side (tempo map, time converter, events) is played
// by our test host.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/hosts/dxi/lyrant_dxi_rig.h"

#include <ocidl.h>

namespace {

class LyrantDxiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_NE(lyrant_dxi_module(), nullptr) << LYRANT_DXI_PLUGIN;
  }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(LyrantDxiTest, TheGraphConnectsFloatStereoAt44And48KilohertzAndRefusesOtherFormats) {
  const struct {
    const char* what;
    WAVEFORMATEX format;
    bool connects;
  } cases[] = {
      {"float stereo 44100", wave_format(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32), true},
      {"float stereo 48000", wave_format(WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 32), true},
      {"float stereo 96000", wave_format(WAVE_FORMAT_IEEE_FLOAT, 2, 96000, 32), true},
      {"PCM 16 stereo", wave_format(WAVE_FORMAT_PCM, 2, 44100, 16), false},
      {"float mono", wave_format(WAVE_FORMAT_IEEE_FLOAT, 1, 44100, 32), false},
      {"float stereo 32000", wave_format(WAVE_FORMAT_IEEE_FLOAT, 2, 32000, 32), false},
      {"PCM 24 stereo", wave_format(WAVE_FORMAT_PCM, 2, 44100, 24), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DxiGraph graph;
    ASSERT_EQ(graph.Build(c.format), S_OK);
    EXPECT_EQ(SUCCEEDED(graph.Connect()), c.connects);
  }
  // A float stereo type whose block alignment does not fit its samples is refused: frames are
  // counted by it.
  WAVEFORMATEX broken = wave_format(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32);
  broken.nBlockAlign = 0;
  DxiGraph graph;
  ASSERT_EQ(graph.Build(broken), S_OK);
  EXPECT_TRUE(FAILED(graph.Connect()));
}

// The frames from a note's offset to its first sample in a new graph (the string carries the
// pluck to the pickup in a fixed time); -1 when it never sounds.
long OnsetAfterNote(int32_t offset, DxiGraph& graph) {
  if (graph.Build(wave_format(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32)) != S_OK ||
      graph.Connect() != S_OK || graph.synth->Start(0) != S_OK ||
      graph.Queue({dxi_note_event(offset, 0, 60, 100, 20000)}) != S_OK ||
      FAILED(graph.control->Run()) || !graph.Push(offset / kBlockFrames + 4)) {
    return -1;
  }
  const long onset = first_sounding_frame(graph.Output());
  return onset < 0 ? -1 : onset - offset;
}

TEST_F(LyrantDxiTest, QueuedNotesSoundFromTheirOffsetsAndBlocksKeepTheirLengths) {
  DxiGraph first;
  const long latency = OnsetAfterNote(0, first);
  ASSERT_GE(latency, 0) << "the note never sounded";
  EXPECT_LT(latency, 64);
  for (int32_t offset : {1, 511, 512, 1000, 3000}) {
    DxiGraph graph;
    EXPECT_EQ(OnsetAfterNote(offset, graph), latency) << "offset " << offset;
  }
  const std::vector<float>& output = first.Output();
  ASSERT_EQ(output.size(), 4u * kBlockFrames * 2);
  for (LONG length : first.sink->Pin().lengths) EXPECT_EQ(length, kBlockFrames * 8);
  // The first block carried the time of its discontinuity; the others carry none.
  EXPECT_TRUE(first.sink->Pin().timed.front());
  EXPECT_FALSE(first.sink->Pin().timed.back());
  EXPECT_GT(rms(output, 0, 2048), 1e-2);
}

TEST_F(LyrantDxiTest, PauseSilencesTheNotesAndAStopAndASecondRunPlayAgain) {
  DxiGraph reference;
  const long latency = OnsetAfterNote(0, reference);
  ASSERT_GE(latency, 0);
  // Two graphs play one long note: the paused one falls silent where the other still sounds.
  DxiGraph paused;
  DxiGraph playing;
  for (DxiGraph* graph : {&paused, &playing}) {
    ASSERT_EQ(graph->Build(wave_format(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32)), S_OK);
    ASSERT_EQ(graph->Connect(), S_OK);
    ASSERT_EQ(graph->synth->Start(0), S_OK);
    ASSERT_EQ(graph->Queue({dxi_note_event(0, 0, 48, 110, 44100 * 60)}), S_OK);
    ASSERT_TRUE(SUCCEEDED(graph->control->Run()));
    ASSERT_TRUE(graph->Push(8));
  }
  ASSERT_TRUE(SUCCEEDED(paused.control->Pause()));
  ASSERT_TRUE(SUCCEEDED(paused.control->Run()));
  int blocks = 0;
  const size_t frames = 8 * kBlockFrames;
  while (blocks < 2000 && rms(paused.Output(), frames + (blocks - 1) * kBlockFrames,
                               frames + blocks * kBlockFrames) != 0.0) {
    ASSERT_TRUE(paused.Push(1, false));
    ASSERT_TRUE(playing.Push(1, false));
    ++blocks;
  }
  ASSERT_LT(blocks, 2000) << "the paused note never ended";
  // The unpaused note still sounds there (how loud depends on the preset the profile's library
  // holds: a struck string has decayed a long way by then, but not to silence).
  EXPECT_GT(rms(playing.Output(), frames + (blocks - 1) * kBlockFrames, frames + blocks * kBlockFrames),
            1e-4);

  // Stopped, started again, and a new note sounds from its offset in the new run.
  ASSERT_TRUE(SUCCEEDED(paused.control->Stop()));
  ASSERT_EQ(paused.synth->Stop(0), S_OK);
  paused.sink->Pin().Clear();
  ASSERT_EQ(paused.synth->Start(0), S_OK);
  ASSERT_EQ(paused.Queue({dxi_note_event(700, 0, 60, 100, 20000)}), S_OK);
  ASSERT_TRUE(SUCCEEDED(paused.control->Run()));
  ASSERT_TRUE(paused.Push(4));
  EXPECT_EQ(first_sounding_frame(paused.Output()), 700 + latency);
}

TEST_F(LyrantDxiTest, TheFilterAnswersItsInterfacesAndNamesItsPinsAndItsPage) {
  IBaseFilter* filter = nullptr;
  ASSERT_EQ(lyrant_dxi_create(CLSID_LyrantDxiFilter, IID_IBaseFilter,
                              reinterpret_cast<void**>(&filter)),
            S_OK);
  for (const IID* iid : {&IID_IMfxSoftSynth, &IID_IMfxSoftSynth2, &IID_IMfxNotify,
                         &IID_IMfxInputPort, &IID_IPersistStream, &IID_ISpecifyPropertyPages,
                         &IID_IDispatch, &IID_IMediaFilter, &IID_IAMovieSetup}) {
    IUnknown* answer = nullptr;
    EXPECT_EQ(filter->QueryInterface(*iid, reinterpret_cast<void**>(&answer)), S_OK);
    release(answer);
  }
  IDispatch* dispatch = nullptr;
  filter->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  UINT count = 0;
  EXPECT_EQ(dispatch->GetTypeInfoCount(&count), E_NOTIMPL);
  release(dispatch);

  ISpecifyPropertyPages* pages = nullptr;
  filter->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&pages));
  CAUUID page_ids{};
  ASSERT_EQ(pages->GetPages(&page_ids), S_OK);
  ASSERT_EQ(page_ids.cElems, 1u);
  EXPECT_TRUE(IsEqualGUID(page_ids.pElems[0], CLSID_LyrantDxiPropertyPage));
  CoTaskMemFree(page_ids.pElems);
  EXPECT_EQ(pages->GetPages(nullptr), E_POINTER);
  release(pages);

  CLSID clsid{};
  EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
  EXPECT_TRUE(IsEqualGUID(clsid, CLSID_LyrantDxiFilter));
  IEnumPins* pins = nullptr;
  ASSERT_EQ(filter->EnumPins(&pins), S_OK);
  std::vector<std::wstring> names;
  IPin* pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_INFO info{};
    pin->QueryPinInfo(&info);
    names.push_back(info.achName);
    release(info.pFilter);
    release(pin);
  }
  release(pins);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Input", L"Output 1"}));
  // Before the input connects the output has no types of its own.
  IPin* output = nullptr;
  ASSERT_EQ(filter->FindPin(L"Output 1", &output), S_OK);
  IEnumMediaTypes* types = nullptr;
  EXPECT_EQ(output->EnumMediaTypes(&types), VFW_E_NOT_CONNECTED);
  release(output);
  release(filter);
}

TEST_F(LyrantDxiTest, AnOutputPinKeepsItsFilterAliveAndAnswersEveryCallAfterTheFilterIsReleased) {
  // The filter holds what the host's context gives it while it lives: the host's count shows
  // whether it does.
  FakeHost host;
  IBaseFilter* filter = nullptr;
  ASSERT_EQ(lyrant_dxi_create(CLSID_LyrantDxiFilter, IID_IBaseFilter,
                              reinterpret_cast<void**>(&filter)),
            S_OK);
  IMfxSoftSynth2* synth = nullptr;
  ASSERT_EQ(filter->QueryInterface(IID_IMfxSoftSynth2, reinterpret_cast<void**>(&synth)), S_OK);
  ASSERT_EQ(synth->Connect(static_cast<IMfxTempoMap*>(&host)), S_OK);
  release(synth);
  const LONG held_by_filter = host.references;
  ASSERT_GT(held_by_filter, 1);

  IPin* output = nullptr;
  ASSERT_EQ(filter->FindPin(L"Output 1", &output), S_OK);
  release(filter);
  ASSERT_EQ(host.references, held_by_filter) << "the filter went while its pin was held";

  // Every call of the pin, the filter released: each answers as a live pin does.
  PIN_DIRECTION direction = PINDIR_INPUT;
  EXPECT_EQ(output->QueryDirection(&direction), S_OK);
  EXPECT_EQ(direction, PINDIR_OUTPUT);
  LPWSTR id = nullptr;
  ASSERT_EQ(output->QueryId(&id), S_OK);
  EXPECT_STREQ(id, L"Output 1");
  CoTaskMemFree(id);
  IEnumMediaTypes* types = nullptr;
  EXPECT_EQ(output->EnumMediaTypes(&types), VFW_E_NOT_CONNECTED);
  const CMediaType float_stereo = wave_type(wave_format(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32));
  EXPECT_EQ(output->QueryAccept(&float_stereo), S_FALSE);
  IPin* connected = nullptr;
  EXPECT_EQ(output->ConnectedTo(&connected), VFW_E_NOT_CONNECTED);
  AM_MEDIA_TYPE type{};
  EXPECT_EQ(output->ConnectionMediaType(&type), VFW_E_NOT_CONNECTED);
  ULONG count = 0;
  EXPECT_EQ(output->QueryInternalConnections(nullptr, &count), E_NOTIMPL);
  EXPECT_EQ(output->EndOfStream(), E_UNEXPECTED);
  EXPECT_EQ(output->BeginFlush(), E_UNEXPECTED);
  EXPECT_EQ(output->EndFlush(), E_UNEXPECTED);
  EXPECT_EQ(output->NewSegment(0, 10000000, 1.0), S_OK);
  EXPECT_EQ(output->Disconnect(), S_FALSE);

  // The pin leads back to its filter, which connects through it.
  PIN_INFO info{};
  ASSERT_EQ(output->QueryPinInfo(&info), S_OK);
  EXPECT_STREQ(info.achName, L"Output 1");
  EXPECT_EQ(info.dir, PINDIR_OUTPUT);
  ASSERT_NE(info.pFilter, nullptr);
  IPin* same = nullptr;
  ASSERT_EQ(info.pFilter->FindPin(L"Output 1", &same), S_OK);
  EXPECT_EQ(same, output);
  release(same);
  IPin* input = nullptr;
  ASSERT_EQ(info.pFilter->FindPin(L"Input", &input), S_OK);
  auto* source = new PushSource(wave_format(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32));
  source->AddRef();
  auto* sink = new Sink();
  sink->AddRef();
  EXPECT_EQ(output->ReceiveConnection(&source->Pin(), &float_stereo), VFW_E_INVALID_DIRECTION);
  EXPECT_TRUE(FAILED(output->Connect(&sink->Pin(), nullptr)));  // no input connection yet
  ASSERT_EQ(source->Pin().Connect(input, nullptr), S_OK);
  ASSERT_EQ(output->Connect(&sink->Pin(), nullptr), S_OK);
  ASSERT_EQ(output->ConnectedTo(&connected), S_OK);
  EXPECT_EQ(connected, static_cast<IPin*>(&sink->Pin()));
  release(connected);
  EXPECT_EQ(output->ConnectionMediaType(&type), S_OK);
  FreeMediaType(type);
  EXPECT_EQ(output->Disconnect(), S_OK);
  EXPECT_EQ(sink->Pin().Disconnect(), S_OK);
  EXPECT_EQ(source->Pin().Disconnect(), S_OK);
  EXPECT_EQ(input->Disconnect(), S_OK);
  release(input);
  release(info.pFilter);
  release(source);
  release(sink);

  // The pin's last reference takes the filter with it.
  EXPECT_EQ(host.references, held_by_filter);
  release(output);
  EXPECT_EQ(host.references, 1);
}

TEST_F(LyrantDxiTest, AFlushAPauseAndAStopReturnWhileABlockWaitsDownstream) {
  DxiGraph graph;
  ASSERT_EQ(graph.Play({dxi_note_event(0, 0, 60, 100, 44100 * 60)}), S_OK);
  SinkPin& downstream = graph.sink->Pin();
  downstream.hold = true;
  // Whatever a wrong answer leaves waiting is let go, so that the test ends.
  auto unstick = [&] { downstream.LetGo(); };

  // A seek: the source flushes while the filter's block waits in the sink. Flushing the sink is
  // what lets the block go, so a flush that waited for the block would never return.
  {
    Worker block([&] { graph.source->Push(kBlockFrames, true, 0); });
    ASSERT_TRUE(Signalled(downstream.holding));
    HRESULT begin = E_FAIL;
    HRESULT end = E_FAIL;
    Worker seek([&] {
      begin = graph.source->Pin().DeliverBeginFlush();
      end = graph.source->Pin().DeliverEndFlush();
    });
    const bool flushed = seek.Returned();
    if (!flushed) unstick();
    EXPECT_TRUE(flushed) << "the flush waited for a block held downstream";
    EXPECT_EQ(begin, S_OK);
    EXPECT_EQ(end, S_OK);
    EXPECT_TRUE(block.Returned());
  }

  // Run to pause, and a stop of the filter itself, while a block waits in the sink, which lets
  // it go only when it is stopped itself: neither waits for the block.
  {
    Worker block([&] { graph.source->Push(kBlockFrames); });
    ASSERT_TRUE(Signalled(downstream.holding));
    Worker pause([&] { graph.control->Pause(); });
    const bool paused = pause.Returned();
    if (!paused) unstick();
    EXPECT_TRUE(paused) << "Pause waited for a block held downstream";
    Worker stop([&] { graph.dxi->Stop(); });
    const bool stopped = stop.Returned();
    if (!stopped) unstick();
    EXPECT_TRUE(stopped) << "Stop waited for a block held downstream";
    EXPECT_FALSE(block.HasReturned()) << "the block was let go before the sink stopped";
    // The graph stops the sink too: the block goes, and the graph is stopped.
    Worker stop_graph([&] { graph.control->Stop(); });
    EXPECT_TRUE(stop_graph.Returned());
    EXPECT_TRUE(block.Returned());
  }

  // The stream plays on from there.
  downstream.hold = false;
  downstream.Clear();
  ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
  EXPECT_EQ(graph.source->Push(kBlockFrames, true, 0), S_OK);
  EXPECT_EQ(downstream.lengths, std::vector<LONG>{kBlockFrames * 8});
}

// Blocks pushed after a release until one is exact silence; -1 when none is within the bound.
int BlocksToSilence(DxiGraph& graph, int bound) {
  for (int block = 1; block <= bound; ++block) {
    const size_t from = graph.Output().size() / 2;
    if (!graph.Push(1, false)) return -1;
    if (first_sounding_frame(graph.Output(), from) < 0) return block;
  }
  return -1;
}

TEST_F(LyrantDxiTest, ALiveNoteEndsAtItsReleaseWhateverItsTrackChangedWhileTheKeyWasDown) {
  // {type, track, value, mask}; the first changes nothing, for the blocks a release takes.
  const struct {
    const char* what;
    DxiNotifyMessage change;
  } cases[] = {
      {"nothing changed", {-1, 1, 0, 0}},
      {"key offset changed", {kDxiNotifyKeyOffset, 1, 12, 0}},
      {"key trim changed", {kDxiNotifyKeyTrim, 1, static_cast<uint8_t>(-7), 0}},
      {"track muted", {kDxiNotifyMute, 1, 0x01, 0xFF}},
  };
  int reference = -1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DxiGraph graph;
    ASSERT_EQ(graph.Play({}), S_OK);
    InputQueue key;
    key.items = {{0, 0x90 | (60 << 8) | (100 << 16)}};
    ASSERT_EQ(graph.synth->QueueInput(1, &key), S_OK);
    ASSERT_TRUE(graph.Push(8));
    ASSERT_GT(rms(graph.Output(), 0, 8 * kBlockFrames), 1e-3);
    IMfxNotify* notify = nullptr;
    ASSERT_EQ(graph.dxi->QueryInterface(IID_IMfxNotify, reinterpret_cast<void**>(&notify)), S_OK);
    EXPECT_EQ(notify->OnNotify(&c.change), S_OK);
    release(notify);
    key.items = {{0, 0x80 | (60 << 8)}};
    ASSERT_EQ(graph.synth->QueueInput(1, &key), S_OK);
    if (reference < 0) {
      reference = BlocksToSilence(graph, 2000);
      ASSERT_GT(reference, 0) << "a released note never fell silent";
    } else {
      // The same release takes the same blocks (a few more allowed for the instance's own
      // seed); a held note sounds far longer.
      EXPECT_GT(BlocksToSilence(graph, reference + 20), 0)
          << "the note sounds on after its release";
    }
  }
}

}  // namespace
