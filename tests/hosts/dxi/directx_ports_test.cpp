/*
 * Checks the ports a DirectX host sees: the factory, the output port and the transport port. The
 * output tests render four stereo frames through a renderer that returns half of its input, then
 * compare the host's bytes for float, 24-bit and 16-bit samples, and try refused formats and
 * blocks that are too long. The sync tests drive blocks against a transport set by hand and
 * compare positions in beats. Render takes its buffer size in bytes and its length in frames.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "hosts/dxi/ports/directx_audio_output_port.h"
#include "hosts/dxi/ports/directx_port_factory.h"
#include "hosts/dxi/ports/directx_sync_input_port.h"
#include "tests/hosts/dxi/half_input_renderer.h"
#include "vek/audio_port_manager/midi_input_port.h"

namespace {

TEST(DirectXPortsTest, TheFactoryMakesOneOutputAPlainMidiInputAndTheSyncPort) {
  CDirectXPortFactory factory;
  EXPECT_TRUE(factory.Initialize());
  EXPECT_EQ(factory.GetAudioOutputPortCount(), 1);
  // Having no audio input is reported as -1, not 0, and asking for one gives null.
  EXPECT_EQ(factory.GetAudioInputPortCount(), -1);
  std::unique_ptr<CAudioPort> output(factory.CreateAudioOutputPort(3));
  EXPECT_NE(dynamic_cast<CDirectXAudioOutputPort*>(output.get()), nullptr);
  std::unique_ptr<CMidiInputPort> midi(factory.CreateMidiInputPort());
  EXPECT_NE(midi, nullptr);
  std::unique_ptr<CSyncInputPort> sync(factory.CreateSyncInputPort());
  EXPECT_NE(dynamic_cast<CDirectXSyncInputPort*>(sync.get()), nullptr);
  EXPECT_EQ(factory.CreateAudioInputPort(0), nullptr);
}

TEST(DirectXPortsTest, PropertiesKeepOnlyTheFourFormatsAndAcknowledgeChanges) {
  auto owned = std::make_unique<CDirectXAudioOutputPort>();  // its render buffers are large
  CDirectXAudioOutputPort& port = *owned;
  CAudioPortProperties* properties = port.GetProperties();
  EXPECT_EQ(properties->GetBufferSize(), 1024);
  EXPECT_EQ(properties->GetSampleRate(), 44100);
  EXPECT_EQ(properties->GetFormat(), kAudioFormatFloat32);
  // Four bits are set here, 0x2000, 0x20, 0x10 and 0x08, to match the four formats in the test's
  // name.
  EXPECT_EQ(properties->GetSupportedFormats(), 0x2038);
  properties->SetFormat(24);
  EXPECT_EQ(properties->GetFormat(), kAudioFormatFloat32);
  properties->SetFormat(kAudioFormatInt24);
  EXPECT_EQ(properties->GetFormat(), kAudioFormatInt24);

  int requests = 0;
  ASSERT_TRUE(port.Init(
      0, [](AudioPortNotify*, void* user) { return ++*static_cast<int*>(user), 0; }, &requests,
      nullptr, nullptr, nullptr));
  // A request only notifies the host's callback and waits; ApplySampleRate is what answers it,
  // taking the pending count from 1 back to 0.
  port.RequestSampleRate(96000);
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(port.GetPendingRequestCount(), 1);
  EXPECT_TRUE(port.ApplySampleRate(96000));
  EXPECT_EQ(properties->GetSampleRate(), 96000);
  EXPECT_EQ(port.GetPendingRequestCount(), 0);
  port.PresetBufferSize(256);
  EXPECT_EQ(properties->GetBufferSize(), 256);
}

class DirectXOutputTest : public ::testing::Test {
 protected:
  // Left runs from 0.25 to 1.0 and right from -0.5 to -2.0. Halved by the renderer, the last frame
  // is 0.5 and -1.0, which just fits the integer formats.
  DirectXOutputTest() {
    renderer.Attach(port.get());
    for (int i = 0; i < 4; ++i) {
      input.push_back(0.25f * (i + 1));  // left
      input.push_back(-0.5f * (i + 1));  // right
    }
  }

  std::unique_ptr<CDirectXAudioOutputPort> port = std::make_unique<CDirectXAudioOutputPort>();
  HalfInputRenderer renderer;
  std::vector<float> input;
};

TEST_F(DirectXOutputTest, FloatBlocksCarryTheRenderedInterleavedFrames) {
  std::vector<float> host(8, 9.0f);
  ASSERT_TRUE(port->Render(input.data(), host.data(), host.size() * 4, 4, nullptr));
  EXPECT_EQ(host, (std::vector<float>{0.125f, -0.25f, 0.25f, -0.5f, 0.375f, -0.75f, 0.5f, -1.0f}));
  EXPECT_EQ(port->GetFrameBytes(), 8);
  // Without input the engine hears silence.
  ASSERT_TRUE(port->Render(nullptr, host.data(), host.size() * 4, 4, nullptr));
  // The buffer still held the first block, so zeros show that it was overwritten.
  EXPECT_EQ(host, std::vector<float>(8, 0.0f));
}

TEST_F(DirectXOutputTest, AFormatTheSampleAnnouncesIsWrittenWithinTheSamplesSize) {
  // 24-bit PCM stereo: six bytes a frame. The sample holds three frames of the four.
  const DxiWaveFormat pcm24{1, 2, 44100, 6, 24};
  // Four frames would need 24 bytes and only 18 are announced; the last four bytes are a guard
  // that must keep 0xEE.
  std::vector<uint8_t> host(3 * 6 + 4, 0xEE);
  ASSERT_TRUE(port->Render(input.data(), host.data(), 3 * 6, 4, &pcm24));
  EXPECT_EQ(port->GetProperties()->GetFormat(), kAudioFormatInt24);
  EXPECT_EQ(port->GetFrameBytes(), 6);
  // 0.125 * 2^23 is 0x100000 and -0.25 * 2^23 is 0xE00000 in 24 bits, low byte first.
  const uint8_t first_frame[6] = {0x00, 0x00, 0x10, 0x00, 0x00, 0xE0};  // 0.125, -0.25
  EXPECT_EQ(std::memcmp(host.data(), first_frame, 6), 0);
  EXPECT_EQ(std::vector<uint8_t>(host.end() - 4, host.end()), std::vector<uint8_t>(4, 0xEE));

  const DxiWaveFormat pcm16{1, 2, 44100, 4, 16};
  std::vector<int16_t> samples(8, 0);
  ASSERT_TRUE(port->Render(input.data(), samples.data(), samples.size() * 2, 4, &pcm16));
  // Full scale is 32768: 0.125 gives 4096 and -1.0 gives -32768.
  EXPECT_EQ(samples,
            (std::vector<int16_t>{4096, -8192, 8192, -16384, 12288, -24576, 16384, -32768}));
}

TEST_F(DirectXOutputTest, FormatsThePortCannotWriteAndOverlongBlocksStaySilent) {
  std::vector<uint8_t> host(64, 0);
  const DxiWaveFormat refused[] = {
      {1, 2, 44100, 2, 8},    // 8-bit PCM
      {3, 2, 44100, 16, 64},  // double
      {1, 1, 44100, 2, 16},   // mono
      {0xFFFE, 2, 44100, 8, 32},
  };
  for (const DxiWaveFormat& format : refused) {
    // A refusal leaves the buffer, the port's current format and the renderer untouched.
    EXPECT_FALSE(port->Render(input.data(), host.data(), host.size(), 4, &format));
  }
  EXPECT_EQ(host, std::vector<uint8_t>(64, 0));
  EXPECT_EQ(port->GetProperties()->GetFormat(), kAudioFormatFloat32);
  EXPECT_EQ(renderer.calls, 0);

  // One frame over the limit is refused before rendering; exactly kMaxFrames passes.
  std::vector<float> big((CDirectXAudioOutputPort::kMaxFrames + 1) * 2, 0.0f);
  EXPECT_FALSE(port->Render(nullptr, big.data(), big.size() * 4,
                            CDirectXAudioOutputPort::kMaxFrames + 1, nullptr));
  EXPECT_EQ(renderer.calls, 0);
  EXPECT_TRUE(port->Render(nullptr, big.data(), big.size() * 4, CDirectXAudioOutputPort::kMaxFrames,
                           nullptr));
}

TEST_F(DirectXOutputTest, WithoutTheApplicationsCallbackABlockIsSilence) {
  std::vector<float> host(8, 0.0f);
  ASSERT_TRUE(port->Render(input.data(), host.data(), host.size() * 4, 4, nullptr));
  // After Close a block still succeeds but holds zeros; the render before it filled the buffer
  // with sound, so the zeros cannot be left over.
  port->Close();
  ASSERT_TRUE(port->Render(input.data(), host.data(), host.size() * 4, 4, nullptr));
  EXPECT_EQ(host, std::vector<float>(8, 0.0f));
}

// A host transport the test sets.
struct Transport : DxiTransportSource {
  bool known = true;
  // The song position is in samples, unlike the port's beats.
  double song = 0.0;
  float tempo = 120.0f;
  bool playing = true;
  bool GetTransportState(double* position, float* t, bool* p) override {
    if (!known) return false;
    *position = song;
    *t = tempo;
    *p = playing;
    return true;
  }
};

TEST(DirectXSyncInputPortTest, UnboundItCountsBeatsAtItsOwnTempo) {
  CDirectXSyncInputPort port;
  EXPECT_FALSE(port.IsAvailable());
  EXPECT_FALSE(port.IsSyncSource());
  // One second at the port's own 120 beats per minute is 2 beats. The current position is the
  // block's start and the next position its end.
  port.Advance(44100, 44100.0f);
  EXPECT_EQ(port.GetCurrentPosition().position, 0.0);
  EXPECT_DOUBLE_EQ(port.GetNextPosition().position, 2.0);
}

TEST(DirectXSyncInputPortTest, BoundItFollowsTheHostInBeats) {
  Transport host;
  CDirectXSyncInputPort port;
  port.SetFilter(&host);
  EXPECT_TRUE(port.IsAvailable());

  // Two seconds into the song at 120 beats per minute: beat 4, not sample 88200.
  host.song = 88200.0;
  port.Advance(22050, 44100.0f);
  EXPECT_EQ(port.GetCurrentPosition().running, 1);
  EXPECT_EQ(port.GetCurrentPosition().tempo, 120.0f);
  EXPECT_DOUBLE_EQ(port.GetCurrentPosition().position, 4.0);
  EXPECT_DOUBLE_EQ(port.GetNextPosition().position, 5.0);

  // Playing on at a new tempo: the beats carry on from where the last block ended.
  host.song += 22050;
  host.tempo = 60.0f;
  // Half a second at 60 is half a beat. Counting 110250 samples afresh at 60 would give 2.5, so
  // 5.0 shows that the beats are carried on.
  port.Advance(22050, 44100.0f);
  EXPECT_EQ(port.GetCurrentPosition().tempo, 60.0f);
  EXPECT_DOUBLE_EQ(port.GetCurrentPosition().position, 5.0);
  EXPECT_DOUBLE_EQ(port.GetNextPosition().position, 5.5);

  // The host moved (a loop): the position is counted again at the tempo in force.
  host.song = 44100.0;
  // The last block ended at sample 132300, so 44100 is a jump: one second at 60 is beat 1.
  port.Advance(22050, 44100.0f);
  EXPECT_DOUBLE_EQ(port.GetCurrentPosition().position, 1.0);

  // Stopped, the position stays; a host without usable tempo keeps the last one.
  host.playing = false;
  host.tempo = 0.0f;
  host.song = 0.0;
  port.Advance(22050, 44100.0f);
  EXPECT_EQ(port.GetCurrentPosition().running, 0);
  EXPECT_DOUBLE_EQ(port.GetCurrentPosition().position, 1.0);
  EXPECT_EQ(port.GetCurrentPosition().tempo, 60.0f);

  // A host that cannot tell leaves the base count running; unbinding makes it unavailable.
  host.known = false;
  // One second at the kept tempo of 60 adds one beat.
  port.Advance(44100, 44100.0f);
  EXPECT_DOUBLE_EQ(port.GetNextPosition().position, port.GetCurrentPosition().position + 1.0);
  port.SetFilter(nullptr);
  EXPECT_FALSE(port.IsAvailable());
}

}  // namespace
