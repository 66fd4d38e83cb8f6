/*
 * Drives the probe through the hosting classes and compares its samples, its query answers and the
 * host's log with what was sent. StartedProbe brings an effect to the running state; a test then
 * queues events, and the next rendered block delivers them. Expected samples follow from the
 * probe's formula: at its initial Level of 1, velocity 127 gives a left sample of exactly 1.
 * Further tests cover loading the plug-in file, checking its record, chunk files and MIDI
 * playback.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/tools/vst_host/probe_effect.h"
#include "tools/vst_host/vst_hosted_effect.h"
#include "tools/vst_host/vst_midi_playback.h"
#include "tools/vst_host/vst_plugin_library.h"

namespace {

// At 48 kHz, 750 of these blocks make exactly one second, which the time test relies on.
constexpr int kBlock = 64;

// Makes the probe inside the test program, so that no plug-in file is needed.
AEffect* ProbeEntry(audioMasterCallback host) { return (new ProbeEffect(host))->getAeffect(); }

// A probe opened and running at 48 kHz with blocks of kBlock frames.
std::unique_ptr<VstHostedEffect> StartedProbe(VstPluginEntryProc entry = ProbeEntry) {
  std::string error;
  std::unique_ptr<VstHostedEffect> effect = VstHostedEffect::Create(entry, &error);
  // A function that returns a value cannot use ASSERT, so failure is reported here and null
  // returned; callers assert on the pointer before using it.
  EXPECT_TRUE(effect) << error;
  if (!effect) return nullptr;
  effect->Open();
  // Rate and block size are set before Resume, as VST 2 expects them to change only while
  // processing is off.
  effect->SetSampleRate(48000);
  effect->SetBlockSize(kBlock);
  effect->Resume();
  return effect;
}

// The query code travels as the index of effVendorSpecific, and the probe's answer is the
// dispatcher's result.
intptr_t Query(VstHostedEffect& effect, int32_t what, intptr_t value = 0) {
  return effect.Dispatch(effVendorSpecific, what, value);
}

// Renders blocks, left channel only, into one signal.
std::vector<float> RenderLeft(VstHostedEffect& effect, int blocks) {
  std::vector<float> left(static_cast<size_t>(blocks) * kBlock);
  for (int block = 0; block < blocks; ++block) {
    // Each block is written behind the one before: block 2 starts at sample 128. The null right
    // channel is not collected.
    effect.RenderBlock(kBlock, left.data() + block * kBlock, nullptr);
  }
  return left;
}

TEST(VstHostTest, LoadsThePluginFileAndChecksItsRecord) {
  // The library is declared before the effect and so destroyed after it, keeping the plug-in's
  // code loaded while the effect is torn down.
  VstPluginLibrary library;
  std::string error;
  ASSERT_TRUE(library.Load(LYRANT_PROBE_PLUGIN, &error)) << error;
  ASSERT_NE(library.GetEntry(), nullptr);
#ifdef _WIN32
  // The module definition file exports the entry under both names, and nothing else of ours.
  EXPECT_EQ(library.FindExport("main"), library.FindExport("VSTPluginMain"));
  EXPECT_EQ(library.FindExport("_Unwind_Resume"), nullptr);
#endif
  std::unique_ptr<VstHostedEffect> effect = StartedProbe(library.GetEntry());
  ASSERT_TRUE(effect);
  const AEffect* record = effect->GetEffect();
  EXPECT_EQ(record->uniqueID, ProbeEffect::kUniqueId);
  EXPECT_EQ(record->numOutputs, 2);
  EXPECT_EQ(record->numInputs, 0);
  EXPECT_TRUE(record->flags & effFlagsIsSynth);
  EXPECT_EQ(effect->Dispatch(effGetPlugCategory), kPlugCategSynth);
  EXPECT_EQ(effect->Dispatch(effGetVstVersion), kVstVersion);
  // One open, from StartedProbe: creating the effect must not open it as well.
  EXPECT_EQ(Query(*effect, ProbeEffect::kProbeOpenCount), 1);
  effect->Close();
  EXPECT_TRUE(effect->IsClosed());
}

TEST(VstHostTest, RefusesFilesThatAreNoPlugIns) {
  VstPluginLibrary library;
  std::string error;
  // The same error string serves both failures, so the second check also shows that the old text
  // was replaced.
  EXPECT_FALSE(library.Load("no-such-plugin-file.dll", &error));
  EXPECT_NE(error.find("cannot load"), std::string::npos);
  std::unique_ptr<VstHostedEffect> none =
      VstHostedEffect::Create([](audioMasterCallback) -> AEffect* { return nullptr; }, &error);
  EXPECT_FALSE(none);
  EXPECT_EQ(error, "the plug-in made no effect");
}

TEST(VstHostTest, RecordChecksNameTheFirstFault) {
  const struct {
    void (*spoil)(AEffect*);
    const char* fault;
  } kCases[] = {
      {[](AEffect* e) { e->magic = 0; }, "wrong magic"},
      {[](AEffect* e) { e->getParameter = nullptr; }, "missing functions"},
      {[](AEffect* e) { e->flags &= ~effFlagsCanReplacing; }, "no replacing processing"},
      {[](AEffect* e) { e->processReplacing = nullptr; }, "no replacing processing"},
      {[](AEffect* e) { e->numOutputs = 0; }, "bad output count"},
      {[](AEffect* e) { e->numInputs = -1; }, "bad input count"},
      {[](AEffect* e) { e->numParams = 1 << 30; }, "bad parameter count"},
      {[](AEffect* e) { e->numPrograms = -5; }, "bad program count"},
  };
  // No block is rendered here, so the probe gets no host. The unspoiled record is checked first,
  // to show that each later fault comes from its own change.
  ProbeEffect probe(nullptr);
  EXPECT_EQ(VstHostedEffect::CheckRecord(probe.getAeffect()), "");
  for (const auto& c : kCases) {
    // Every case spoils a fresh copy, so faults do not add up and the probe's own record stays
    // intact.
    AEffect record = *probe.getAeffect();
    c.spoil(&record);
    EXPECT_EQ(VstHostedEffect::CheckRecord(&record), c.fault);
  }
}

TEST(VstHostTest, ANoteStartsSoundingAtItsOffsetInItsBlock) {
  const struct {
    int block;
    // The offsets cover a block's first frame, its last and some between. Case {3, 63} starts at 3
    // x 64 + 63 = 255, so its note crosses straight into the next block.
    int offset;
  } kCases[] = {{0, 0}, {0, 17}, {2, 0}, {3, kBlock - 1}, {5, 31}};
  for (const auto& c : kCases) {
    std::unique_ptr<VstHostedEffect> effect = StartedProbe();
    ASSERT_TRUE(effect);
    std::vector<float> left(8 * kBlock);
    for (int block = 0; block < 8; ++block) {
      if (block == c.block) effect->AddMidiEvent(c.offset, 0x90, 60, 127);
      // The note-off comes one block later at the same offset, making each note exactly 64 frames
      // long. The latest case ends at frame 415, within the 512 rendered.
      if (block == c.block + 1) effect->AddMidiEvent(c.offset, 0x80, 60, 0);
      effect->RenderBlock(kBlock, left.data() + block * kBlock, nullptr);
    }
    const int on = c.block * kBlock + c.offset;
    for (int i = 0; i < static_cast<int>(left.size()); ++i) {
      const bool sounding = i >= on && i < on + kBlock;
      ASSERT_EQ(left[i], sounding ? 1.0f : 0.0f)
          << "block " << c.block << " offset " << c.offset << " sample " << i;
    }
  }
}

TEST(VstHostTest, EventsReachThePluginInOffsetOrderWithTheirData) {
  std::unique_ptr<VstHostedEffect> effect = StartedProbe();
  ASSERT_TRUE(effect);
  // Queued out of order: the host sorts a block's events by offset, as hosts deliver them.
  effect->AddMidiEvent(40, 0x80, 64, 0);
  effect->AddMidiEvent(10, 0x90, 64, 64);
  // The system exclusive event has the lowest offset, so it is first in line and must not disturb
  // the two messages behind it.
  VstEvent sysex{};
  sysex.type = kVstSysExType;
  sysex.deltaFrames = 5;
  effect->AddEvent(sysex);
  float left[kBlock], right[kBlock];
  effect->RenderBlock(kBlock, left, right);
  // The probe counts MIDI messages only, so two of the three queued events show here.
  EXPECT_EQ(Query(*effect, ProbeEffect::kProbeEventCount), 2);
  EXPECT_EQ(left[9], 0.0f);
  // This fails without sorting: the probe would meet the event for frame 40 first and hold the
  // note-on back until then, leaving frame 10 silent and frame 40 sounding.
  EXPECT_FLOAT_EQ(left[10], 64.0f / 127.0f);
  EXPECT_FLOAT_EQ(right[10], 64.0f / 128.0f);
  EXPECT_EQ(left[40], 0.0f);
  // Rendering takes the events off the queue, so none is delivered twice.
  EXPECT_EQ(effect->GetQueuedEventCount(), 0);
}

TEST(VstHostTest, TimeInformationMovesWithTheRenderedBlocks) {
  std::unique_ptr<VstHostedEffect> effect = StartedProbe();
  ASSERT_TRUE(effect);
  effect->SetTempo(90);
  effect->SetPosition(8);
  effect->SetTransportPlaying(true);
  RenderLeft(*effect, 1);
  // The probe asks while the block is rendered and must see the position of its start, 8 beats,
  // before the host moves on.
  EXPECT_EQ(Query(*effect, ProbeEffect::kProbePpqMilli), 8000);
  EXPECT_EQ(Query(*effect, ProbeEffect::kProbeTempoMilli), 90000);
  EXPECT_EQ(Query(*effect, ProbeEffect::kProbePlaying), 1);
  EXPECT_EQ(effect->GetLog().last_time_mask, kVstPpqPosValid | kVstTempoValid);
  // 750 more blocks of 64 frames at 48 kHz are one second: 1.5 beats at 90 per minute.
  RenderLeft(*effect, 750);
  // 64 x 90 / 60 / 48000 is 0.002 beats a block, so 751 blocks lead from 8 to 9.502. The sample
  // position counts from zero, as SetPosition moved only the beats: 751 x 64 = 48064.
  const double beats_per_block = kBlock * 90.0 / 60.0 / 48000.0;
  EXPECT_NEAR(effect->GetTimeInfo().ppqPos, 9.5 + beats_per_block, 1e-9);
  EXPECT_EQ(effect->GetTimeInfo().samplePos, 751.0 * kBlock);
  effect->SetTransportPlaying(false);
  RenderLeft(*effect, 10);
  EXPECT_EQ(Query(*effect, ProbeEffect::kProbePlaying), 0);
  // With the transport stopped, ten more blocks leave the beat position where it was, though the
  // probe is still called and sees the stop.
  EXPECT_NEAR(effect->GetTimeInfo().ppqPos, 9.5 + beats_per_block, 1e-9);
}

TEST(VstHostTest, WritesDownAutomationEditGesturesAndDisplayUpdates) {
  std::unique_ptr<VstHostedEffect> effect = StartedProbe();
  ASSERT_TRUE(effect);
  // The query makes the probe call back into the host before Dispatch returns, so the log can be
  // read at once. 250 / 1000 gives the value 0.25.
  EXPECT_EQ(Query(*effect, ProbeEffect::kProbeAutomate, 250), 1);
  ASSERT_EQ(effect->GetLog().automation.size(), 1u);
  EXPECT_EQ(effect->GetLog().automation[0].index, 0);
  EXPECT_FLOAT_EQ(effect->GetLog().automation[0].value, 0.25f);
  // Exactly one gesture is expected, holding parameter index 0.
  EXPECT_EQ(effect->GetLog().begin_edits, std::vector<int32_t>{0});
  EXPECT_EQ(effect->GetLog().end_edits, std::vector<int32_t>{0});
  EXPECT_FLOAT_EQ(effect->GetParameter(0), 0.25f);

  // Programs count from zero here and from one in their names, so 2 is "Probe 3" and index 4 lies
  // past the last.
  effect->SetProgram(2);
  EXPECT_EQ(effect->GetProgram(), 2);
  EXPECT_EQ(effect->GetProgramName(), "Probe 3");
  EXPECT_EQ(effect->GetProgramNameIndexed(3), "Probe 4");
  EXPECT_EQ(effect->GetProgramNameIndexed(4), "");
  // The single update comes from the probe's setProgram; reading names adds none.
  EXPECT_EQ(effect->GetLog().display_updates, 1);
  EXPECT_EQ(effect->GetLog().unknown_requests, 0);
}

TEST(VstHostTest, TextsReachTheHostWithinTheInterfaceLimits) {
  std::unique_ptr<VstHostedEffect> effect = StartedProbe();
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->GetParameterName(0), "Level");
  // Names, displays and labels are cut to eight characters, effect names to 32. The probe writes
  // longer texts, so the cut happens on their way to the test.
  EXPECT_EQ(effect->GetParameterName(1), "A parame");
  EXPECT_EQ(effect->GetParameterDisplay(1), "0.000000");
  EXPECT_EQ(effect->GetParameterLabel(1), "overlong");
  EXPECT_EQ(effect->GetEffectName().size(), 32u);
  VstPinProperties pin;
  // Filling the record with non-zero bytes makes sure that the label's terminating zero was
  // written by the call and was not there before.
  std::memset(&pin, 0x55, sizeof pin);
  ASSERT_EQ(effect->Dispatch(effGetOutputProperties, 1, 0, &pin), 1);
  EXPECT_EQ(std::strlen(pin.label), sizeof pin.label - 1);
  EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
  // The outputs are 0 and 1, so index 2 must be refused.
  EXPECT_EQ(effect->Dispatch(effGetOutputProperties, 2, 0, &pin), 0);
  EXPECT_EQ(effect->CanDo("receiveVstEvents"), 1);
  EXPECT_EQ(effect->CanDo("sendVstEvents"), -1);
}

TEST(VstHostTest, AChunkRestoredInAnotherInstanceRendersTheSame) {
  std::unique_ptr<VstHostedEffect> first = StartedProbe();
  ASSERT_TRUE(first);
  // 0.375 is exact in binary and differs from the initial Level, as program 3 differs from the
  // initial one; a chunk that restored nothing would show.
  first->SetParameter(0, 0.375f);
  first->SetProgram(3);
  const std::vector<uint8_t> chunk = first->GetChunk();
  ASSERT_FALSE(chunk.empty());

  std::unique_ptr<VstHostedEffect> second = StartedProbe();
  ASSERT_TRUE(second);
  // The probe returns 0 for a refused chunk as well, so the checks below are what prove the
  // restore.
  EXPECT_EQ(second->SetChunk(chunk), 0);
  EXPECT_EQ(second->GetProgram(), 3);
  for (VstHostedEffect* effect : {first.get(), second.get()}) {
    effect->AddMidiEvent(3, 0x90, 70, 100);
  }
  // The samples are compared exactly: each instance plays key 70 at 0.375 x 100 / 127.
  EXPECT_EQ(RenderLeft(*first, 4), RenderLeft(*second, 4));
  EXPECT_EQ(second->GetChunk(), chunk);
}

TEST(VstHostTest, AGarbageChunkChangesNothing) {
  std::unique_ptr<VstHostedEffect> effect = StartedProbe();
  ASSERT_TRUE(effect);
  // A Level away from its initial value also exposes a chunk that resets the state.
  effect->SetParameter(0, 0.5f);
  const std::vector<uint8_t> before = effect->GetChunk();
  // The cases fail at different points: no text before the zero byte, a bare first word, more than
  // the 127 bytes the probe accepts, and a text that ends after its first field.
  const std::vector<std::vector<uint8_t>> kGarbage = {
      {0},
      {'p', 'r', 'o', 'b', 'e'},
      std::vector<uint8_t>(100000, 0xFF),
      {'p', 'r', 'o', 'b', 'e', ' ', 'l', 'e', 'v', 'e', 'l', '=', '9'},
  };
  for (const std::vector<uint8_t>& garbage : kGarbage) {
    effect->SetChunk(garbage);
    EXPECT_EQ(effect->GetChunk(), before);
  }
}

TEST(VstHostTest, ChunkFilesKeepEveryByte) {
  std::vector<uint8_t> bytes(1000);
  // As 7 is odd, the products modulo 256 run through all byte values within 256 steps, including
  // zero and the line-end bytes that a file opened in text mode could change.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  const std::string path = ::testing::TempDir() + "vst_host_chunk.bin";
  std::string error;
  ASSERT_TRUE(vst_host_write_file(path, bytes, &error)) << error;
  std::vector<uint8_t> read;
  ASSERT_TRUE(vst_host_read_file(path, &read, &error)) << error;
  EXPECT_EQ(read, bytes);
  EXPECT_FALSE(vst_host_read_file(path + ".missing", &read, &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST(VstHostTest, TwoEffectsKeepTheirOwnHostState) {
  std::unique_ptr<VstHostedEffect> a = StartedProbe();
  std::unique_ptr<VstHostedEffect> b = StartedProbe();
  ASSERT_TRUE(a && b);
  a->SetTempo(100);
  b->SetTempo(140);
  // Only the first effect is automated and given a note. State shared between the two would show
  // as a sound, a tempo or a log entry in the second.
  Query(*a, ProbeEffect::kProbeAutomate, 500);
  a->AddMidiEvent(0, 0x90, 60, 127);
  const std::vector<float> from_a = RenderLeft(*a, 1);
  const std::vector<float> from_b = RenderLeft(*b, 1);
  EXPECT_EQ(from_a[0], 0.5f);
  EXPECT_EQ(from_b[0], 0.0f);
  EXPECT_EQ(Query(*a, ProbeEffect::kProbeTempoMilli), 100000);
  EXPECT_EQ(Query(*b, ProbeEffect::kProbeTempoMilli), 140000);
  EXPECT_EQ(a->GetLog().automation.size(), 1u);
  EXPECT_TRUE(b->GetLog().automation.empty());
}

TEST(VstHostTest, AMidiFileSoundsFromTheFramesOfItsMessages) {
  std::unique_ptr<VstHostedEffect> effect = StartedProbe();
  ASSERT_TRUE(effect);
  MidiFile midi;
  // Times are written as frames over the rate. Frame 500 is offset 52 of block 7 and frame 1000 is
  // offset 40 of block 15, so neither falls on a block edge.
  midi.events = {{500 / 48000.0, {0x90, 60, 127}, 3}, {1000 / 48000.0, {0x80, 60, 0}, 3}};
  midi.duration_seconds = 1200 / 48000.0;
  MidiBlockPlayback playback;
  playback.sample_rate = 48000;
  playback.block_size = kBlock;
  std::vector<float> left;
  RenderStats stats;
  std::string error;
  ASSERT_TRUE(vst_play_midi(
      *effect, midi, playback,
      [&](const float* l, const float* r, int frames, std::string*) {
        left.insert(left.end(), l, l + frames);
        return true;
      },
      &stats, &error));
  // Up to the block the note ends in, then a quarter of a second (12000 frames) of silence, in
  // whole blocks.
  ASSERT_EQ(left.size(), 1024u + 12032u);
  EXPECT_EQ(stats.frames, 1024 + 12032);
  EXPECT_EQ(stats.peak, 1.0f);
  EXPECT_EQ(stats.non_finite, 0);
  // 1216 is the end of the block that holds the file's last frame.
  for (int i = 0; i < 1216; ++i) ASSERT_EQ(left[i], i >= 500 && i < 1000 ? 1.0f : 0.0f) << i;

  // A sink that says stop ends the playback with its reason.
  std::unique_ptr<VstHostedEffect> again = StartedProbe();
  RenderStats stopped;
  int blocks = 0;
  EXPECT_FALSE(vst_play_midi(
      *again, midi, playback,
      [&](const float*, const float*, int, std::string* why) {
        *why = "enough";
        // The third call refuses to go on, yet its block was rendered and counts: 3 x 64 = 192
        // frames. The reason is set on every call but reported only for the stop.
        return ++blocks < 3;
      },
      &stopped, &error));
  EXPECT_EQ(error, "enough");
  EXPECT_EQ(stopped.frames, 3 * kBlock);
}

}  // namespace
