// The instrument played through its effect as a host plays it: sample-accurate notes, the 176
// parameters' texts, automation of every parameter, programs, saved state and what a host may
// hand back as state, and two instances side by side.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/hosts/vst/lyrant_plugin.h"

namespace {

constexpr int kBlock = 256;
constexpr float kAudible = 1e-4f;  // -80 dB

std::unique_ptr<VstHostedEffect> StartedLyrant(double rate = 44100) {
  return lyrant_plugin_start(rate, kBlock);
}

void RenderInto(VstHostedEffect& effect, int blocks, Stereo* out) {
  lyrant_render(effect, blocks, kBlock, out);
}

// The first frame either channel reaches -80 dB; -1 when none does.
int FirstAudibleFrame(const Stereo& sound) {
  for (size_t i = 0; i < sound.left.size(); ++i) {
    if (std::fabs(sound.left[i]) > kAudible || std::fabs(sound.right[i]) > kAudible) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool AllFinite(const Stereo& sound) {
  for (size_t i = 0; i < sound.left.size(); ++i) {
    if (!std::isfinite(sound.left[i]) || !std::isfinite(sound.right[i])) return false;
  }
  return true;
}

void PlayChord(VstHostedEffect& effect, int offset) {
  for (uint8_t note : {48, 55, 60, 64, 67, 72}) effect.AddMidiEvent(offset, 0x90, note, 100);
}

// The first frame that is not silence (an idle instrument renders exact zeros); -1 for none.
int FirstSoundingFrame(const Stereo& sound) {
  for (size_t i = 0; i < sound.left.size(); ++i) {
    if (sound.left[i] != 0.0f || sound.right[i] != 0.0f) return static_cast<int>(i);
  }
  return -1;
}

// The frames from a note-on at this block and offset to the note's first sample.
int OnsetAfterNoteOn(int block, int offset) {
  std::unique_ptr<VstHostedEffect> effect = StartedLyrant();
  if (!effect) return -1;
  Stereo sound;
  RenderInto(*effect, block, &sound);
  effect->AddMidiEvent(offset, 0x90, 60, 100);
  RenderInto(*effect, 8, &sound);
  const int onset = FirstSoundingFrame(sound);
  return onset < 0 ? -1 : onset - (block * kBlock + offset);
}

TEST(LyrantInstrumentTest, ANoteSoundsFromItsFrameInItsBlock) {
  // The string carries the pluck to the pickup in a fixed time; the host's timing adds nothing.
  const int reference = OnsetAfterNoteOn(0, 0);
  ASSERT_GE(reference, 0) << "the note never sounded";
  const struct {
    int block;
    int offset;
  } kCases[] = {{0, 1}, {0, 100}, {3, 0}, {3, kBlock - 1}, {6, 17}};
  for (const auto& c : kCases) {
    EXPECT_EQ(OnsetAfterNoteOn(c.block, c.offset), reference)
        << "block " << c.block << " offset " << c.offset;
  }
}

TEST(LyrantInstrumentTest, EveryParameterNameAndDisplayFitsTheHostsBuffer) {
  std::unique_ptr<VstHostedEffect> effect = StartedLyrant();
  ASSERT_TRUE(effect);
  ASSERT_EQ(effect->GetParameterCount(), 176);
  for (int index = 0; index < 176; ++index) {
    const std::string name = effect->GetParameterName(index);
    const std::string display = effect->GetParameterDisplay(index);
    EXPECT_FALSE(name.empty()) << index;
    EXPECT_LE(name.size(), static_cast<size_t>(kVstMaxParamStrLen)) << index << " " << name;
    EXPECT_LE(display.size(), static_cast<size_t>(kVstMaxParamStrLen)) << index << " " << display;
    EXPECT_EQ(effect->GetParameterLabel(index), "") << index;
    EXPECT_EQ(effect->Dispatch(effCanBeAutomated, index), 1) << index;
    const float value = effect->GetParameter(index);
    EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << index << " " << value;
  }
  // A switch is reported as one.
  int switches = 0;
  for (int index = 0; index < 176; ++index) {
    VstParameterProperties properties;
    std::memset(&properties, 0, sizeof properties);
    if (effect->Dispatch(effGetParameterProperties, index, 0, &properties) == 1) {
      EXPECT_EQ(properties.flags, kVstParameterIsSwitch);
      ++switches;
    }
  }
  EXPECT_GT(switches, 0);
}

TEST(LyrantInstrumentTest, AutomatingEveryParameterWhileNotesPlayKeepsTheOutputFinite) {
  std::unique_ptr<VstHostedEffect> effect = StartedLyrant();
  ASSERT_TRUE(effect);
  std::mt19937 random(19);
  std::uniform_real_distribution<float> value(0.0f, 1.0f);
  Stereo sound;
  PlayChord(*effect, 0);
  for (int block = 0; block < 120; ++block) {
    for (int index = 0; index < 176; ++index) {
      // Sweeps, jumps and the extremes.
      const float v = block % 3 == 0 ? value(random) : (block % 3 == 1 ? 0.0f : 1.0f);
      effect->SetParameter(index, v);
    }
    if (block % 40 == 20) PlayChord(*effect, block % kBlock);
    RenderInto(*effect, 1, &sound);
  }
  EXPECT_TRUE(AllFinite(sound));
  for (int index = 0; index < 176; ++index) {
    const float read = effect->GetParameter(index);
    EXPECT_TRUE(read >= 0.0f && read <= 1.0f) << index;
  }
}

TEST(LyrantInstrumentTest, ProgramsSwitchAndNameThemselves) {
  std::unique_ptr<VstHostedEffect> effect = StartedLyrant();
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->GetProgram(), 0);
  for (int program = 0; program < 128; ++program) {
    const std::string name = effect->GetProgramNameIndexed(program);
    EXPECT_FALSE(name.empty()) << program;
    EXPECT_LE(name.size(), 23u) << program;
  }
  EXPECT_EQ(effect->GetProgramNameIndexed(128), "");
  effect->ClearLog();
  effect->SetProgram(4);
  EXPECT_EQ(effect->GetProgram(), 4);
  EXPECT_EQ(effect->GetProgramName(), effect->GetProgramNameIndexed(4));
  char name[] = "A name longer than the program names hosts keep";
  effect->Dispatch(effSetProgramName, 0, 0, name);
  EXPECT_EQ(effect->GetProgramName(), "A name longer than the ");  // 23 characters
  EXPECT_EQ(effect->GetProgramNameIndexed(4), "A name longer than the ");
  MidiProgramName midi;
  std::memset(&midi, 0, sizeof midi);
  midi.thisProgramIndex = 4;
  EXPECT_EQ(effect->Dispatch(effGetMidiProgramName, 0, 0, &midi), 128);
  EXPECT_STREQ(midi.name, "A name longer than the p");  // the 24 the host could hand over
  EXPECT_EQ(midi.midiProgram, 4);
  EXPECT_EQ(midi.midiBankMsb, -1);
  EXPECT_EQ(midi.parentCategoryIndex, -1);
  midi.thisProgramIndex = 128;
  EXPECT_EQ(effect->Dispatch(effGetMidiProgramName, 0, 0, &midi), 0);
  Stereo sound;
  PlayChord(*effect, 0);
  RenderInto(*effect, 20, &sound);
  EXPECT_TRUE(AllFinite(sound));
  EXPECT_GE(FirstAudibleFrame(sound), 0);
  // Each block asks the host for its tempo, position and transport.
  EXPECT_GT(effect->GetLog().time_requests, 0);
  EXPECT_EQ(effect->GetLog().last_time_mask, 0x602);
}

TEST(LyrantInstrumentTest, AChunkBringsTheStateIntoAnotherInstance) {
  std::unique_ptr<VstHostedEffect> first = StartedLyrant();
  ASSERT_TRUE(first);
  first->SetProgram(7);
  for (int index = 0; index < 176; index += 5) first->SetParameter(index, (index % 11) / 10.0f);
  Stereo sound;
  RenderInto(*first, 2, &sound);  // the synth takes the changes
  const std::vector<uint8_t> chunk = first->GetChunk();
  ASSERT_GT(chunk.size(), 16u);
  EXPECT_EQ(std::string(chunk.begin(), chunk.begin() + 5), "KIVZ ");

  // Two instances restored from it hold the first's values and agree with each other whole; a
  // state saved by a restored instance comes back byte for byte.
  std::unique_ptr<VstHostedEffect> second = StartedLyrant();
  std::unique_ptr<VstHostedEffect> third = StartedLyrant();
  ASSERT_TRUE(second && third);
  std::vector<std::vector<uint8_t>> saved;
  for (VstHostedEffect* restored : {second.get(), third.get()}) {
    EXPECT_EQ(restored->SetChunk(chunk), 0);
    EXPECT_EQ(restored->GetProgram(), 7);
    RenderInto(*restored, 2, &sound);
    saved.push_back(restored->GetChunk());
    restored->SetChunk(saved.back());
    EXPECT_EQ(restored->GetChunk(), saved.back());
  }
  EXPECT_EQ(saved[0], saved[1]);
  for (int index = 0; index < 176; ++index) {
    EXPECT_EQ(second->GetParameter(index), first->GetParameter(index)) << index;
    EXPECT_EQ(second->GetParameter(index), third->GetParameter(index)) << index;
    EXPECT_EQ(second->GetParameterDisplay(index), third->GetParameterDisplay(index)) << index;
  }
}

TEST(LyrantInstrumentTest, AGarbageChunkChangesNothingAndCrashesNothing) {
  std::unique_ptr<VstHostedEffect> effect = StartedLyrant();
  ASSERT_TRUE(effect);
  effect->SetProgram(2);
  const std::vector<uint8_t> before = effect->GetChunk();
  ASSERT_FALSE(before.empty());
  std::vector<std::vector<uint8_t>> garbage;
  auto text = [&](const std::string& s) { garbage.emplace_back(s.begin(), s.end()); };
  text("KIVZ");
  text("KIVZ 12");
  text("KIVZ 99999999999 ");
  text("KIVZ 100         not a zlib stream at all");
  text("VEK1283027566 1 3\nprog 5 garbage");
  text("VEK");
  text("<?xml version=\"1.0\"?><vek-state version=\"3\" polyphony=\"9999\"><document");
  text("<vek-state version=\"-7\">");
  std::vector<uint8_t> cut(before.begin(), before.begin() + before.size() / 2);
  garbage.push_back(cut);
  std::vector<uint8_t> flipped = before;
  for (size_t i = 16; i < flipped.size(); i += 7) flipped[i] ^= 0x5A;
  garbage.push_back(flipped);
  std::mt19937 random(3);
  for (int round = 0; round < 8; ++round) {
    std::vector<uint8_t> noise(1 + random() % 4096);
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
    garbage.push_back(noise);
  }
  for (const std::vector<uint8_t>& chunk : garbage) {
    effect->SetChunk(chunk);
    ASSERT_EQ(effect->GetChunk(), before) << std::string(chunk.begin(), chunk.end()).substr(0, 40);
  }
  Stereo sound;
  PlayChord(*effect, 0);
  RenderInto(*effect, 20, &sound);
  EXPECT_TRUE(AllFinite(sound));
  EXPECT_GE(FirstAudibleFrame(sound), 0);
}

TEST(LyrantInstrumentTest, TwoInstancesPlayIndependently) {
  std::unique_ptr<VstHostedEffect> a = StartedLyrant();
  std::unique_ptr<VstHostedEffect> b = StartedLyrant();
  ASSERT_TRUE(a && b);
  const std::vector<uint8_t> a_state = a->GetChunk();
  b->SetProgram(9);
  b->SetParameter(0, 1.0f);
  PlayChord(*a, 10);
  Stereo from_a, from_b;
  for (int block = 0; block < 20; ++block) {
    RenderInto(*a, 1, &from_a);
    RenderInto(*b, 1, &from_b);
  }
  EXPECT_GE(FirstAudibleFrame(from_a), 10);
  EXPECT_EQ(FirstAudibleFrame(from_b), -1);
  EXPECT_EQ(a->GetProgram(), 0);
  EXPECT_EQ(b->GetProgram(), 9);
  EXPECT_EQ(a->GetChunk(), a_state);
  b->Close();
  // The first instance plays on after the second has gone.
  Stereo after;
  PlayChord(*a, 0);
  RenderInto(*a, 10, &after);
  EXPECT_GE(FirstAudibleFrame(after), 0);
  EXPECT_TRUE(AllFinite(after));
}

TEST(LyrantInstrumentTest, ANewSampleRateTakesEffectBeforeTheNextBlock) {
  std::unique_ptr<VstHostedEffect> effect = StartedLyrant(44100);
  ASSERT_TRUE(effect);
  effect->Suspend();
  effect->SetSampleRate(96000);
  effect->Resume();
  Stereo sound;
  PlayChord(*effect, 0);
  RenderInto(*effect, 40, &sound);
  EXPECT_TRUE(AllFinite(sound));
  EXPECT_GE(FirstAudibleFrame(sound), 0);
  // Rates no instrument runs at are not taken.
  effect->Suspend();
  effect->SetSampleRate(1.0);
  effect->SetSampleRate(5e9);
  effect->Resume();
  RenderInto(*effect, 4, &sound);
  EXPECT_TRUE(AllFinite(sound));
}

TEST(LyrantInstrumentTest, BlocksOfAnySizeTheHostChoosesRender) {
  for (int block : {1, 37, 4096}) {
    std::unique_ptr<VstHostedEffect> effect = lyrant_plugin_start(48000, block);
    ASSERT_TRUE(effect);
    Stereo sound;
    std::vector<float> left(block), right(block);
    PlayChord(*effect, 0);
    for (int frames = 0; frames < 8192; frames += block) {
      effect->RenderBlock(block, left.data(), right.data());
      sound.left.insert(sound.left.end(), left.begin(), left.end());
      sound.right.insert(sound.right.end(), right.begin(), right.end());
    }
    EXPECT_TRUE(AllFinite(sound)) << block;
    EXPECT_GE(FirstAudibleFrame(sound), 0) << block;
  }
}

}  // namespace
