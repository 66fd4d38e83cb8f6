// The soft synth as a host drives it through its COM interfaces: the host's context of our own
// (a scripted tempo map and time converter, a pin notification, an input connection) counts
// the references the synth keeps; the host's queues of sequenced events and live input are
// ours too. The blocks' events are taken and converted as the filter does.
#include "hosts/dxi/synth/soft_synth.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <memory>
#include <tuple>
#include <vector>

#include "hosts/dxi/ports/directx_sync_input_port.h"
#include "hosts/dxi/stream/directx_output_render.h"
#include "tests/hosts/dxi/dxi_com_test_objects.h"
#include "tests/hosts/dxi/dxi_fake_host.h"
#include "tests/hosts/dxi/dxi_road_harness.h"
#include "tests/hosts/dxi/half_input_renderer.h"

namespace {

// The instrument side: formats only; nothing renders here.
class TestSide : public CDXi {
 public:
  // Gives the side a sample rate from the start, which the tick and sample conversions need.
  TestSide() : CDXi(nullptr) { SetInputFormat(float_stereo_format()); }
  HRESULT Initialize() override { return S_OK; }
  HRESULT IsValidInputFormat(const WAVEFORMATEX&) override { return S_OK; }
  HRESULT IsValidOutputFormat(const WAVEFORMATEX&) override { return S_OK; }
  HRESULT IsValidTransform(const WAVEFORMATEX&, const WAVEFORMATEX&) override { return S_OK; }
  HRESULT SuggestOutputFormat(WAVEFORMATEX*) override { return S_OK; }
  HRESULT Process(LONGLONG, DxiAudioBuffer*, DxiAudioBuffer*, int, LONGLONG,
                  std::vector<DxiQueuedEvent>&) override {
    return S_FALSE;
  }
  HRESULT GetSaveSize(DWORD*) override { return E_NOTIMPL; }
  HRESULT Load(IStream*) override { return E_NOTIMPL; }
  HRESULT Save(IStream*) override { return E_NOTIMPL; }
};

// A COM object around the soft synth, as the filter will be; it counts the stops.
class SynthObject : public CUnknown, public CSoftSynth {
 public:
  // A constructor can't return a failure, so it comes back through result, which SetUp checks
  // before using the object.
  SynthObject(TestSide* side, HRESULT* result)
      : CUnknown(L"Test soft synth", nullptr), CSoftSynth(side, result) {}
  DXI_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override {
    // The synth's own interfaces are tried first; an id it doesn't answer falls through to the
    // base class.
    if (SUCCEEDED(SoftSynthQueryInterface(iid, object))) return S_OK;
    return CUnknown::NonDelegatingQueryInterface(iid, object);
  }
  HRESULT STDMETHODCALLTYPE Stop(LONG time) override {
    // Counts the stops the synth makes itself as well as the host's, since Start reaches this
    // override too.
    ++stops;
    return CSoftSynth::Stop(time);
  }
  // The filter's output pins are not part of these tests.
  HRESULT AddOutputPin(const wchar_t*, LONG*) override { return E_NOTIMPL; }
  HRESULT RemoveOutputPin(LONG) override { return E_NOTIMPL; }
  HRESULT RemoveAllOutputPins() override { return E_NOTIMPL; }
  IPin* FindOutputPin(LONG) override { return nullptr; }
  int GetOutputPinCount() override { return 0; }
  LONG GetOutputPinId(int) override { return -1; }

  int stops = 0;
};

using Message = std::tuple<int32_t, int, int, int>;

// Holds one synth between a fake host and a format-only instrument side. The host and side are
// members, so they are still alive when TearDown drops the last references and the synth lets go
// of them.
class SoftSynthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    // The object count is shared by the whole process, so a leftover from an earlier test would
    // spoil the check in TearDown.
    ASSERT_EQ(CBaseObject::ObjectCount(), 0);
    HRESULT result = S_OK;
    object = new SynthObject(&side, &result);
    ASSERT_EQ(result, S_OK);
    // This is the fixture's own reference, separate from the one the query below adds; TearDown
    // gives back both.
    object->NonDelegatingAddRef();
    ASSERT_EQ(
        object->NonDelegatingQueryInterface(IID_IMfxSoftSynth2, reinterpret_cast<void**>(&synth)),
        S_OK);
  }
  void TearDown() override {
    // Both references must go before the counts are read, because a test may end while still
    // connected and leave the final release to free the host. The null checks cover a SetUp that
    // stopped halfway.
    if (synth) synth->Release();
    if (object) object->NonDelegatingRelease();
    EXPECT_EQ(host.references, 1) << "the synth kept references of the host";
    EXPECT_EQ(CBaseObject::ObjectCount(), 0) << "objects of the layer outlived the test";
    CoUninitialize();
  }

  // Runs one block as the filter does and answers what it sent.
  std::vector<Message> Block(int32_t frames) {
    RecordingSink sink;
    // These are EXPECTs because a fatal ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(dxi_dispatch_events(*object, frames), S_OK);
    EXPECT_EQ(dxi_convert_events(object->Road().ActiveEvents(), object->Road().SynthPosition(),
                                 frames, sink),
              S_OK);
    // The position moves after the conversion, which measures offsets from the block's start, and
    // before the purge, which drops what the new position has passed.
    object->Road().AdvanceSynthPosition(frames);
    EXPECT_EQ(object->PurgeEvents(false), S_OK);
    std::vector<Message> sent;
    for (const t_midi_event& e : sink.events)
      sent.emplace_back(e.offset, e.status, e.data1, e.data2);
    return sent;
  }

  FakeHost host;
  TestSide side;
  SynthObject* object = nullptr;
  IMfxSoftSynth2* synth = nullptr;
};

TEST_F(SoftSynthTest, ConnectKeepsWhatItUsesAndLeavesTheCallersReferenceAlone) {
  // With the converter off there would be one interface fewer to keep, and the count below would
  // not be 5.
  host.script.converter = true;
  ASSERT_EQ(synth->Connect(static_cast<IMfxTempoMap*>(&host)), S_OK);
  // Tempo map, converter, input connection and pin notification: one reference each.
  EXPECT_EQ(host.references, 5);
  EXPECT_TRUE(object->IsConnected());
  EXPECT_EQ(object->PinNotify(), static_cast<IMfxPinNotify*>(&host));
  // A second connect is refused and must not take further references, so the count stays at 5.
  EXPECT_EQ(synth->Connect(static_cast<IMfxTempoMap*>(&host)), E_UNEXPECTED);
  EXPECT_EQ(host.references, 5);
  ASSERT_EQ(synth->Disconnect(), S_OK);
  EXPECT_EQ(host.references, 1);
  EXPECT_FALSE(object->IsConnected());

  // A context without a tempo map: its answer, and nothing kept.
  host.tempo_map = false;
  // The failed connect must also undo whatever it took before the tempo map turned out to be
  // absent, hence the count of 1.
  EXPECT_EQ(synth->Connect(static_cast<IMfxTempoMap*>(&host)), E_NOINTERFACE);
  EXPECT_EQ(host.references, 1);
  EXPECT_FALSE(object->IsConnected());
  EventQueue queue;
  // The failed connect leaves the synth unconnected, so it refuses events even from a valid queue.
  EXPECT_EQ(synth->QueueEvents(0, 0, 1, &queue), E_UNEXPECTED);
  EXPECT_EQ(synth->Connect(nullptr), E_POINTER);

  // A synth that goes while connected lets go of the host.
  host.tempo_map = true;
  ASSERT_EQ(synth->Connect(static_cast<IMfxTempoMap*>(&host)), S_OK);
  // The test ends here on purpose while connected; TearDown then expects the count to be back at
  // 1.
  EXPECT_GT(host.references, 1);
}

TEST_F(SoftSynthTest, TheHostsEventsAndSettingsBecomeTheBlocksMidi) {
  host.script.converter = true;
  // One sample per tick lets event times be read directly as frame offsets in the block.
  host.script.samples_per_tick = 1;
  ASSERT_EQ(synth->Connect(static_cast<IMfxTempoMap*>(&host)), S_OK);
  ASSERT_EQ(synth->Start(0), S_OK);
  EXPECT_EQ(object->stops, 1);  // a start first stops, so nothing it drops keeps sounding

  IMfxNotify* notify = nullptr;
  ASSERT_EQ(synth->QueryInterface(IID_IMfxNotify, reinterpret_cast<void**>(&notify)), S_OK);
  // Raises track 3 by two keys. The events below are queued on track 3 and the live input on track
  // 4, so the shift must show in the first and not in the second.
  const DxiNotifyMessage transpose{kDxiNotifyKeyOffset, 3, 2, 0};
  EXPECT_EQ(notify->OnNotify(&transpose), S_OK);
  EXPECT_EQ(notify->OnNotify(nullptr), E_POINTER);
  notify->Release();

  EventQueue events;
  events.items = {dxi_note_event(100, 1, 60, 90, 50), dxi_controller_event(200, 1, 10, 64)};
  ASSERT_EQ(synth->QueueEvents(0, 512, 3, &events), S_OK);
  InputQueue input;
  // Live input is a packed MIDI message: status in the low byte, then key, then velocity. The
  // second item is a MIDI timing clock, which must produce no message.
  input.items = {MFX_INPUT_ITEM{0, 0x90 | (62 << 8) | (80 << 16)}, MFX_INPUT_ITEM{0, 0xF8}};
  ASSERT_EQ(synth->QueueInput(4, &input), S_OK);

  // Key 60 becomes 62 on channel 1. The note starts at 100 and lasts 50 ticks, so its release
  // falls on its last sample, 100 + 50 - 1 = 149. The controller is sent at offset 0 although its
  // time is 200, and the live note keeps its key. Messages come in the order they were converted,
  // not sorted by offset.
  EXPECT_EQ(Block(512),
            (std::vector<Message>{
                {100, 0x91, 62, 90}, {149, 0x91, 62, 0}, {0, 0xB1, 10, 64}, {0, 0x90, 62, 80}}));
  input.items = {MFX_INPUT_ITEM{0, 0x80 | (62 << 8)}};
  ASSERT_EQ(synth->QueueInput(4, &input), S_OK);
  // A live note-off is placed on the block's last frame, 512 - 1 = 511, and sent as a note-on with
  // velocity 0.
  EXPECT_EQ(Block(512), (std::vector<Message>{{511, 0x90, 62, 0}}));

  ASSERT_EQ(synth->Stop(0), S_OK);
  EXPECT_TRUE(object->Road().ActiveEvents().empty());
}

TEST_F(SoftSynthTest, QueuesThatFailAreAnsweredWithTheirFailure) {
  ASSERT_EQ(synth->Connect(static_cast<IMfxTempoMap*>(&host)), S_OK);
  EventQueue events;
  events.items = {dxi_note_event(0, 0, 60, 90, 50), dxi_note_event(0, 0, 61, 90, 50)};
  // The second event fails after the first was taken, and the first stays pending rather than
  // being rolled back.
  events.failing_index = 1;
  EXPECT_EQ(synth->QueueEvents(0, 0, 1, &events), E_FAIL);
  EXPECT_EQ(object->Road().PendingEvents().size(), 1u);
  // The count is asked for before the items, so its failure is the one answered even though item 1
  // would still fail.
  events.count_answer = E_ACCESSDENIED;
  EXPECT_EQ(synth->QueueEvents(0, 0, 1, &events), E_ACCESSDENIED);
  EXPECT_EQ(synth->QueueEvents(0, 0, 1, nullptr), E_POINTER);
  InputQueue input;
  input.items = {MFX_INPUT_ITEM{0, 0x90 | (60 << 8) | (1 << 16)}};
  input.failing_index = 0;
  EXPECT_EQ(synth->QueueInput(1, &input), E_FAIL);
  EXPECT_EQ(synth->QueueInput(1, nullptr), E_POINTER);
}

TEST_F(SoftSynthTest, TheTempoMapConvertsAtTheInputRateAndFeedsTheSyncPort) {
  host.script.tempos = {{0, 12000}};
  ASSERT_EQ(synth->Connect(static_cast<IMfxTempoMap*>(&host)), S_OK);
  // At 120 beats per minute a beat of 960 ticks lasts half a second: 22050 samples at 44100, and
  // 24000 at 48000.
  EXPECT_EQ(object->TicksToSamples(960), 22050);
  EXPECT_EQ(object->SamplesToTicks(22050), 960);
  // The rate is read at each conversion, so a format changed after Connect takes effect at once.
  side.SetInputFormat(float_stereo_format(48000));
  EXPECT_EQ(object->TicksToSamples(960), 24000);
  // Before the input connects: no rate, no conversion, no division by zero.
  side.SetInputFormat(WAVEFORMATEX{});
  EXPECT_EQ(object->SamplesToTicks(22050), 0);
  side.SetInputFormat(float_stereo_format());

  ASSERT_EQ(synth->Start(1920), S_OK);
  double position = 0.0;
  float tempo = 0.0f;
  bool playing = false;
  ASSERT_TRUE(object->GetTransportState(&position, &tempo, &playing));
  // 1920 ticks are two beats, or one second, which is 44100 samples. The sync port below reports
  // the same place in beats, 2.0; its Advance of 512 frames adds nothing to it.
  EXPECT_EQ(position, 44100.0);
  EXPECT_EQ(tempo, 120.0f);
  EXPECT_TRUE(playing);
  CDirectXSyncInputPort port;
  port.SetFilter(object);
  port.Advance(512, 44100.0f);
  EXPECT_EQ(port.GetCurrentPosition().tempo, 120.0f);
  EXPECT_DOUBLE_EQ(port.GetCurrentPosition().position, 2.0);
  ASSERT_EQ(synth->Disconnect(), S_OK);
  // Without a host there is no transport to report, and the caller learns it from the false
  // answer.
  EXPECT_FALSE(object->GetTransportState(&position, &tempo, &playing));
}

TEST_F(SoftSynthTest, TheInstrumentDefinitionAndTheInputConnectionAreHandedOutCounted) {
  IMfxInstrument* instrument = nullptr;
  ASSERT_EQ(synth->GetInstrument(&instrument), S_OK);
  EXPECT_EQ(synth->GetInstrument(nullptr), E_POINTER);
  // Nothing is named in the definition: its operations answer without touching anything.
  EXPECT_EQ(synth->InstrumentMethod4(1, 2, 3, 4), E_NOTIMPL);
  EXPECT_EQ(instrument->Method11(0, 0, 0, 0), E_NOTIMPL);
  EXPECT_EQ(static_cast<CInstrument*>(instrument)->InstrumentName(), "_dxi");
  instrument->Release();

  IMfxInputPort* port = nullptr;
  ASSERT_EQ(synth->QueryInterface(IID_IMfxInputPort, reinterpret_cast<void**>(&port)), S_OK);
  IUnknown* kept = nullptr;
  // An empty connection answers S_FALSE, which still counts as success, so a caller must look at
  // the pointer as well.
  EXPECT_EQ(port->GetInputConnection(&kept), S_FALSE);
  EXPECT_EQ(kept, nullptr);
  CountedObject first;
  CountedObject second;
  ASSERT_EQ(port->SetInputConnection(&first), S_OK);
  // One reference is the test's own and one the port's; replacing the connection has to give the
  // port's back.
  EXPECT_EQ(first.references, 2);
  ASSERT_EQ(port->SetInputConnection(&second), S_OK);
  EXPECT_EQ(first.references, 1);
  ASSERT_EQ(port->GetInputConnection(&kept), S_OK);
  EXPECT_EQ(kept, &second);
  // The test's own, the port's, and the one handed out with kept, which the caller must release.
  EXPECT_EQ(second.references, 3);
  kept->Release();
  ASSERT_EQ(port->SetInputConnection(nullptr), S_OK);
  EXPECT_EQ(second.references, 1);
  port->Release();

  IMfxSoftSynth* first_interface = nullptr;
  ASSERT_EQ(synth->QueryInterface(IID_IMfxSoftSynth, reinterpret_cast<void**>(&first_interface)),
            S_OK);
  EXPECT_EQ(first_interface, static_cast<IMfxSoftSynth*>(synth));
  first_interface->Release();
}

// A zero flag a host gives its samples.
class ZeroFlag : public DxiSampleFlag {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!IsEqualIID(iid, IID_DxiSampleFlag)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = this;
    return S_OK;
  }
  // The flag lives on the test's stack, so the counts are fixed and a release never deletes it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetZeroFlag(BOOL* zero) override {
    *zero = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetZeroFlag(BOOL zero) override {
    value = zero;
    return S_OK;
  }
  BOOL value = FALSE;
};

TEST(DxiAudioBufferTest, ASilentBufferIsClearedWholeUnlessItsHostKeepsTheFlag) {
  TestSample plain(64);
  DxiAudioBuffer buffer;
  buffer.sample = &plain;
  // This sample has no flag of its own, so the silence is noted in the buffer and the bytes are
  // cleared once the pointer is asked for. That also ends the silent state, as the caller may now
  // write sound there.
  buffer.SetZero(true);
  BYTE* data = buffer.GetPointer();
  EXPECT_EQ(data, plain.data.data());
  EXPECT_EQ(plain.data, std::vector<BYTE>(64, 0));
  EXPECT_FALSE(buffer.zero);

  TestSample flagged(64);
  ZeroFlag flag;
  flagged.zero_flag = &flag;
  buffer.sample = &flagged;
  buffer.SetZero(true);
  EXPECT_TRUE(flag.value);
  EXPECT_TRUE(DxiAudioBuffer::SampleZeroFlag(&flagged));
  buffer.GetPointer();
  // The host's flag carries the silence here, so the sample keeps its fill bytes.
  EXPECT_EQ(flagged.data, std::vector<BYTE>(64, 0xAB));
  EXPECT_FALSE(DxiAudioBuffer::SampleZeroFlag(&plain));
}

TEST(DxiAudioBufferTest, TheOutputPortRendersIntoTheSampleInTheFormatItAnnounces) {
  auto owned = std::make_unique<CDirectXAudioOutputPort>();  // its render buffers are large
  CDirectXAudioOutputPort& port = *owned;
  HalfInputRenderer renderer;
  renderer.Attach(&port);
  TestSample input(16 * 8);
  const float one = 1.0f;
  // 16 frames of two float channels, all at 1.0.
  for (int i = 0; i < 32; ++i) std::memcpy(&input.data[i * 4], &one, 4);
  DxiAudioBuffer in_buffer;
  in_buffer.sample = &input;
  in_buffer.frames = 16;

  TestSample output(4 * 16 + 3);  // 16 frames of 16-bit stereo, and a little more
  output.Announce([] {
    WAVEFORMATEX format = float_stereo_format();
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    return format;
  }());
  DxiAudioBuffer out_buffer;
  out_buffer.sample = &output;
  out_buffer.frames = 16;
  // Marks the output silent beforehand, so that taking its pointer clears all 67 bytes, including
  // the three past the 64 that rendering fills.
  out_buffer.SetZero(true);
  ASSERT_TRUE(dxi_render_output(port, &in_buffer, &out_buffer));
  int16_t first = 0;
  std::memcpy(&first, output.data.data(), 2);
  // The renderer halves 1.0 to 0.5, and 0.5 * 32768 = 16384 in the announced 16-bit format.
  EXPECT_EQ(first, 16384);
  EXPECT_EQ(port.GetFrameBytes(), 4);
  EXPECT_EQ(output.data[64], 0);  // cleared whole, not written
  // The host's input sample is read, not written.
  float kept = 0.0f;
  std::memcpy(&kept, input.data.data(), 4);
  EXPECT_EQ(kept, 1.0f);

  // Input the host flagged silent is no input, whatever its sample holds.
  in_buffer.zero = true;
  // The sample still holds 1.0, so a result of 0 shows that the flag decides.
  ASSERT_TRUE(dxi_render_output(port, &in_buffer, &out_buffer));
  std::memcpy(&first, output.data.data(), 2);
  EXPECT_EQ(first, 0);
}

}  // namespace
