/*
 * Checks the ports that stand between a VST host and the synth, without a real host. Event lists
 * go into the MIDI port and come out of its manager as notes with frame offsets, while the sync
 * port reads the transport through the effect bound to it and works out where the next block
 * starts. The audio port is driven through a render callback that counts its calls, and its input
 * source and the factory are checked on their own. The sync tests share one static transport
 * pointer, which each sets before it advances the port and leaves null at its end.
 */
#include "hosts/vst/vst_ports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "hosts/vst/layer/audio_effect_x.h"
#include "vek/audio_port_manager/midi_input_port_manager.h"

namespace {

// A host whose only answer is its transport (or nothing, when it has none).
struct TransportHost {
  // Static because the host callback is a plain function with no user data. It may point at a
  // test's local variable, so such a test has to clear it before it returns.
  static VstTimeInfo* time;
  static intptr_t Callback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    if (opcode == audioMasterVersion) return kVstVersion;
    return opcode == audioMasterGetTime ? reinterpret_cast<intptr_t>(time) : 0;
  }
};
VstTimeInfo* TransportHost::time = nullptr;

class TransportEffect : public AudioEffectX {
 public:
  // Exists so that a sync port can be bound to something that reaches the callback above.
  TransportEffect() : AudioEffectX(&TransportHost::Callback, 0, 0) {}
};

TEST(VstPortsTest, OnlyMidiMessagesOfTheHostsListAreQueuedAtTheirOffsets) {
  CPortFactory factory;
  CMidiInputPortManager manager;
  ASSERT_TRUE(manager.Init(
      &factory, [](MidiPortNotify*, void*) { return true; }, nullptr));
  CVstMidiInputPort port;
  ASSERT_TRUE(port.Init(0, nullptr, nullptr, &manager));

  // The sysex event comes first and has its own offset, so a port that queued it would change the
  // count and not just the order.
  VstMidiSysexEvent sysex{};
  sysex.type = kVstSysExType;
  sysex.deltaFrames = 3;
  VstMidiEvent note{};
  note.type = kVstMidiType;
  note.deltaFrames = 100;
  // A note-on for channel 0, which is why channel 0 is the one read back.
  note.midiData[0] = static_cast<char>(0x90);
  note.midiData[1] = 64;
  note.midiData[2] = 90;
  // Room for the list's header, two pointer-sized words, and three event slots; the declared
  // structure has too few. The pointer-sized elements also give it the right alignment.
  intptr_t storage[2 + 3] = {};
  VstEvents* list = reinterpret_cast<VstEvents*>(storage);
  list->numEvents = 3;
  vst_event_slots(list)[0] = reinterpret_cast<VstEvent*>(&sysex);
  vst_event_slots(list)[1] = nullptr;  // a careless host's hole in the list
  vst_event_slots(list)[2] = reinterpret_cast<VstEvent*>(&note);
  port.ProcessEvents(list);
  port.ProcessEvents(nullptr);

  // One of three entries is queued. Offset 100 lies inside the 256 frames asked for, so this call
  // hands it out.
  EXPECT_EQ(manager.ProcessEvents(0, 256), 1);
  const MidiChannelState* channel = midi_context_get_channel(manager.GetMidiContext(), 0);
  ASSERT_NE(channel, nullptr);
  ASSERT_EQ(channel->note_count, 1);
  EXPECT_EQ(channel->notes[0].offset, 100);
  EXPECT_EQ(channel->notes[0].note, 64);
  EXPECT_EQ(channel->notes[0].velocity, 90);
  // Undone in the reverse order of the setup, so the port leaves while its manager is still
  // running.
  port.Close();
  manager.Shutdown();
}

TEST(VstPortsTest, WithoutHostTimeTheSyncPortCountsFromTempo120) {
  TransportHost::time = nullptr;
  TransportEffect effect;
  CVstSyncInputPort port;
  EXPECT_TRUE(port.IsAvailable());
  port.Bind(&effect);
  // One second of frames at 120 beats per minute is 2 beats. The current position is the start of
  // the block just announced and the next one its end, hence 0 and 2.
  port.Advance(44100, 44100.0f);
  EXPECT_EQ(port.GetCurrentPosition().position, 0.0);
  EXPECT_DOUBLE_EQ(port.GetNextPosition().position, 2.0);
  EXPECT_EQ(port.GetNextPosition().tempo, 120.0f);
}

TEST(VstPortsTest, WhilePlayingTheNextBlockStartsWhereTheHostsBlockEnds) {
  VstTimeInfo time{};
  time.ppqPos = 8.0;
  time.tempo = 90.0;
  time.flags = kVstTransportPlaying | kVstTempoValid | kVstPpqPosValid;
  TransportHost::time = &time;
  TransportEffect effect;
  CVstSyncInputPort port;
  port.Bind(&effect);
  port.Advance(441, 44100.0f);
  EXPECT_EQ(port.GetCurrentPosition().running, 1);
  EXPECT_EQ(port.GetCurrentPosition().tempo, 90.0f);
  EXPECT_EQ(port.GetCurrentPosition().position, 8.0);
  // 441 frames at 44.1 kHz and 90 per minute: 0.015 beats on from the host's position.
  EXPECT_NEAR(port.GetNextPosition().position, 8.015, 1e-6);

  // The host moved on (a loop jumped back): the next block follows the host, not the last guess.
  time.ppqPos = 2.0;
  port.Advance(441, 44100.0f);
  // The host's 2 replaces the 8.015 predicted by the block before.
  EXPECT_EQ(port.GetCurrentPosition().position, 2.0);
  EXPECT_NEAR(port.GetNextPosition().position, 2.015, 1e-6);

  // Stopped: the position stays; a host without a usable tempo keeps the last one.
  time.flags = 0;
  time.ppqPos = 50.0;
  time.tempo = 0.0;
  port.Advance(441, 44100.0f);
  EXPECT_EQ(port.GetCurrentPosition().running, 0);
  EXPECT_EQ(port.GetCurrentPosition().position, 2.0);
  EXPECT_EQ(port.GetCurrentPosition().tempo, 90.0f);
  // A NaN must not get in either: it would pass into each position computed from it.
  time.tempo = NAN;
  port.Advance(441, 44100.0f);
  EXPECT_EQ(port.GetCurrentPosition().tempo, 90.0f);

  // Unbound, the port counts on by itself again.
  port.Bind(nullptr);
  // The exact position is left open here; what matters is that neither the missing effect nor the
  // bad tempo has spoiled it.
  port.Advance(441, 44100.0f);
  EXPECT_TRUE(std::isfinite(port.GetNextPosition().position));
  // The transport is a local of this test, so the shared pointer must not outlive it.
  TransportHost::time = nullptr;
}

// Counts through the user pointer and marks the first frame of both channels. It writes to both
// without a check, so a render with one channel missing would crash here.
int CountRender(intptr_t, int frames, float** outputs, void* user) {
  ++*static_cast<int*>(user);
  outputs[0][0] = outputs[1][0] = 1.0f;
  return 0;
}

TEST(VstPortsTest, RendersOnlyIntoBothOutputChannels) {
  CVstAudioOutputPort port;
  int renders = 0;
  ASSERT_TRUE(port.Init(0, nullptr, nullptr, &CountRender, &renders, nullptr));
  float left[8] = {}, right[8] = {};
  float* only_left[] = {left, nullptr};
  float* both[] = {left, right};
  // Refused in turn: no channel array, a missing right channel, and no frames.
  port.Render(nullptr, 0, nullptr, 8);
  port.Render(nullptr, 0, only_left, 8);
  port.Render(nullptr, 0, both, 0);
  EXPECT_EQ(renders, 0);
  port.Render(nullptr, 0, both, 8);
  EXPECT_EQ(renders, 1);
  EXPECT_EQ(right[0], 1.0f);

  // An instrument declares no inputs: whatever the host passes there is never read.
  float* junk[] = {reinterpret_cast<float*>(16), reinterpret_cast<float*>(32)};
  port.Render(junk, 0, both, 8);
  const float* position = port.GetAudioInSource()->Start();
  EXPECT_EQ(position, nullptr);
  float l = 5.0f, r = 5.0f;
  // A null cursor is the sign for no input, and reading with it gives silence; the 5s show that
  // the zeros are really written.
  port.GetAudioInSource()->ReadFrame(position, &l, &r);
  EXPECT_EQ(l, 0.0f);
  EXPECT_EQ(r, 0.0f);
}

TEST(VstPortsTest, TheInputSourceReadsBothChannelsAtOneCursor) {
  const float left[4] = {1, 2, 3, 4};
  const float right[4] = {-1, -2, -3, -4};
  VstAudioInSource source;
  source.SetChannels(left, right);
  const float* position = source.Start();
  float l[2], r[2];
  // The cursor is passed by reference and moves with each read: two frames are taken here, so the
  // next sample is 3 and the one after it 4. One cursor on the left channel serves both, the right
  // sample being found at the same index.
  source.ReadFrames(position, 2, l, r);
  EXPECT_EQ(l[1], 2.0f);
  EXPECT_EQ(r[1], -2.0f);
  EXPECT_EQ(source.ReadLeftSample(position), 3.0f);
  float one;
  source.ReadLeft(position, 1, &one);
  EXPECT_EQ(one, 4.0f);
  // Start answers null for a missing channel, the same sign as for no input at all.
  source.SetChannels(left, nullptr);  // one channel is no input
  EXPECT_EQ(source.Start(), nullptr);
}

TEST(VstPortsTest, TheFactoryHasOneOutputAndTakesTheHostsRate) {
  CVstPortFactory factory;
  ASSERT_TRUE(factory.Initialize());
  EXPECT_EQ(factory.GetAudioOutputPortCount(), 1);
  // The factory gives its ports to the caller, who deletes them; hence the smart pointers.
  std::unique_ptr<CAudioPort> port(factory.CreateAudioOutputPort(0));
  ASSERT_TRUE(port);
  EXPECT_EQ(port->GetProperties()->GetSampleRate(), 44100);
  EXPECT_EQ(port->GetProperties()->GetBufferSize(), 1024);
  EXPECT_EQ(port->GetProperties()->GetFormat(), kAudioFormatFloat32);
  EXPECT_TRUE(port->ApplySampleRate(48000));
  EXPECT_EQ(port->GetProperties()->GetSampleRate(), 48000);
  std::unique_ptr<CMidiInputPort> midi(factory.CreateMidiInputPort());
  // The factory returns the base type, so the casts check that the VST ports came out and not
  // general ones.
  EXPECT_TRUE(dynamic_cast<CVstMidiInputPort*>(midi.get()));
  std::unique_ptr<CSyncInputPort> sync(factory.CreateSyncInputPort());
  EXPECT_TRUE(dynamic_cast<CVstSyncInputPort*>(sync.get()));
}

}  // namespace
