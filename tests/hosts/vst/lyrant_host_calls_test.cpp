// The calls of real hosts: what the effect reports as automation, the state it hands back
// whatever ran since the last block, state calls from several threads at once, saving while the
// sound plays, and program changes from MIDI whether or not the host's thread runs a message
// loop or renders in real time.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/hosts/vst/lyrant_plugin.h"

namespace {

constexpr int kBlock = 256;
constexpr int kRate = 44100;

std::unique_ptr<VstHostedEffect> StartedLyrant() { return lyrant_plugin_start(kRate, kBlock); }

void Render(VstHostedEffect& effect, int blocks) {
  Stereo sound;
  lyrant_render(effect, blocks, kBlock, &sound);
}

int IndexNamed(VstHostedEffect& effect, const std::string& name) {
  for (int index = 0; index < effect.GetParameterCount(); ++index) {
    if (effect.GetParameterName(index) == name) return index;
  }
  return -1;
}

TEST(LyrantHostCallsTest, OnlyAUsersOrAMidiLinksChangeIsReportedAsAutomation) {
  std::unique_ptr<VstHostedEffect> effect = lyrant_plugin_create();
  ASSERT_TRUE(effect);
  effect->Open();
  const std::vector<int32_t> during_open = effect->GetLog().requests_during_open;
  EXPECT_EQ(std::count(during_open.begin(), during_open.end(), audioMasterAutomate), 0)
      << "automation from inside effOpen";
  EXPECT_EQ(effect->GetLog().automation.size(), 0u) << "reports of the opening";
  effect->SetSampleRate(kRate);
  effect->SetBlockSize(kBlock);
  effect->Resume();
  Render(*effect, 2);
  effect->Suspend();
  effect->SetSampleRate(48000);
  effect->Resume();
  EXPECT_EQ(effect->GetLog().automation.size(), 0u) << "reports of a rate change";
  effect->SetProgram(3);
  effect->SetChunk(effect->GetChunk());
  const int volume = IndexNamed(*effect, "Volume");
  ASSERT_GE(volume, 0);
  effect->SetParameter(volume, 0.25f);  // the host's own change
  for (uint8_t note : {48, 60, 67}) effect->AddMidiEvent(0, 0x90, note, 100);
  effect->AddMidiEvent(10, 0xC0, 5, 0);  // a program change from the host's MIDI
  Render(*effect, 40);
  // The MIDI after the change waits for it: it is in place before the state below comes.
  for (int block = 0; block < 100000 && effect->GetProgram() != 5; ++block) Render(*effect, 1);
  EXPECT_EQ(effect->GetProgram(), 5);
  EXPECT_EQ(effect->GetLog().automation.size(), 0u) << "reports nobody made";

  // A controller moves the volume through a MIDI link: the host records it.
  effect->SetChunk(lyrant_state_with_volume_on_controller_7());
  Render(*effect, 2);
  effect->ClearLog();
  effect->AddMidiEvent(0, 0xB0, 7, 127);
  Render(*effect, 2);
  const VstHostLog log = effect->GetLog();
  ASSERT_EQ(log.automation.size(), 1u);
  EXPECT_EQ(log.automation[0].index, volume);
  EXPECT_EQ(log.automation[0].value, 1.0f);
}

TEST(LyrantHostCallsTest, AChangeTheHostMadeWithoutABlockSinceIsInTheSavedState) {
  std::unique_ptr<VstHostedEffect> effect = StartedLyrant();
  ASSERT_TRUE(effect);
  const int volume = IndexNamed(*effect, "Volume");
  ASSERT_GE(volume, 0);
  Render(*effect, 2);
  const float before = effect->GetParameter(volume);
  // Stopped (mains off) and resumed without a block: neither lets the synth take the change.
  effect->Suspend();
  effect->SetParameter(volume, 0.25f);
  const std::vector<uint8_t> stopped = effect->GetChunk();
  effect->Resume();
  effect->SetParameter(volume, 0.75f);
  const std::vector<uint8_t> idle = effect->GetChunk();

  std::unique_ptr<VstHostedEffect> restored = StartedLyrant();
  ASSERT_TRUE(restored);
  restored->SetChunk(stopped);
  const float at_stop = restored->GetParameter(volume);
  restored->SetChunk(idle);
  const float at_idle = restored->GetParameter(volume);
  EXPECT_NE(at_stop, before);
  EXPECT_NEAR(at_stop, 0.25f, 0.01f);
  EXPECT_NEAR(at_idle, 0.75f, 0.01f);
}

// The sound a chord keeps up while a host saves: a block the effect silenced to write its state
// fades to exactly 0 at its last frame on both channels, which a sounding chord never does.
int SilencedBlocks(const Stereo& sound, int first_block) {
  int silenced = 0;
  for (size_t end = (first_block + 1) * kBlock; end <= sound.left.size(); end += kBlock) {
    if (sound.left[end - 1] == 0.0f && sound.right[end - 1] == 0.0f) ++silenced;
  }
  return silenced;
}

TEST(LyrantHostCallsTest, SavingWhileTheSoundPlaysNeverInterruptsIt) {
  std::unique_ptr<VstHostedEffect> effect = StartedLyrant();
  ASSERT_TRUE(effect);
  const auto strike = [&] {
    for (uint8_t note : {48, 55, 60, 64, 67, 72}) {
      effect->AddMidiEvent(0, 0x80, note, 0);
      effect->AddMidiEvent(0, 0x90, note, 110);
    }
  };
  strike();
  Stereo sound;
  lyrant_render(*effect, 8, kBlock, &sound);
  ASSERT_EQ(SilencedBlocks(sound, 1), 0);

  // A host that saves (or takes an undo snapshot) every 5 ms while its audio thread renders.
  std::atomic<bool> done{false};
  std::atomic<int> saves{0};
  std::thread saver([&] {
    while (!done.load()) {
      if (effect->GetChunk().size() > 16) saves.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  for (int block = 0; block < 300 || saves.load() < 20; ++block) {
    // On a loaded machine the saves come slowly: the chord is struck again before it could die
    // away to silence, which would read as blocks the saving silenced.
    if (block % 1000 == 999) strike();
    lyrant_render(*effect, 1, kBlock, &sound);
    if (block % 50 == 0) effect->SetParameter(0, (block % 100) / 100.0f);  // automation plays
  }
  done.store(true);
  saver.join();
  EXPECT_EQ(SilencedBlocks(sound, 8), 0) << "of " << sound.left.size() / kBlock - 8
                                         << " blocks, with " << saves.load() << " saves";
}

// The largest step between two frames of either channel from the frame on.
float LargestStep(const Stereo& sound, size_t from) {
  float step = 0.0f;
  for (size_t i = std::max<size_t>(from, 1); i < sound.left.size(); ++i) {
    step = std::max({step, std::fabs(sound.left[i] - sound.left[i - 1]),
                     std::fabs(sound.right[i] - sound.right[i - 1])});
  }
  return step;
}

TEST(LyrantHostCallsTest, CopyingAProgramWhileTheSoundPlaysNeverClicks) {
  std::unique_ptr<VstHostedEffect> effect = StartedLyrant();
  ASSERT_TRUE(effect);
  for (uint8_t note : {48, 55, 60, 64, 67, 72}) effect->AddMidiEvent(0, 0x90, note, 110);
  Stereo sound;
  lyrant_render(*effect, 8, kBlock, &sound);
  const float steady_step = LargestStep(sound, 4 * kBlock);
  ASSERT_GT(steady_step, 0.0f);

  // A host's preset menu copies the program that plays, again and again, while its audio thread
  // renders.
  std::atomic<bool> done{false};
  std::atomic<int> copies{0};
  std::thread copier([&] {
    while (!done.load()) {
      if (effect->Dispatch(effCopyProgram, 5 + copies.load() % 3) == 1) copies.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  for (int block = 0; block < 300 || copies.load() < 50; ++block) {
    lyrant_render(*effect, 1, kBlock, &sound);
  }
  done.store(true);
  copier.join();
  const int silenced = SilencedBlocks(sound, 8);
  const float step = LargestStep(sound, 8 * kBlock);
  std::printf("%d copies: %d of %zu blocks silenced, largest step %.4f (steady %.4f)\n",
              copies.load(), silenced, sound.left.size() / kBlock - 8, step, steady_step);
  // A block held off may fade out, but the sound never jumps back.
  EXPECT_LT(step, 4 * steady_step) << silenced << " blocks silenced";
}

TEST(LyrantHostCallsTest, StateCallsFromSeveralHostThreadsAtOnce) {
  std::unique_ptr<VstHostedEffect> effect = StartedLyrant();
  ASSERT_TRUE(effect);
  const int volume = IndexNamed(*effect, "Volume");
  ASSERT_GE(volume, 0);
  effect->SetProgram(2);
  effect->SetParameter(volume, 0.8f);
  const std::vector<uint8_t> two = effect->GetChunk();
  effect->SetProgram(9);
  effect->SetParameter(volume, 0.1f);
  const std::vector<uint8_t> nine = effect->GetChunk();

  std::atomic<bool> done{false};
  std::atomic<int> saved{0};
  std::thread saving([&] {
    while (!done.load()) {
      const std::vector<uint8_t> chunk = effect->GetChunk();
      if (chunk.size() > 16 && std::string(chunk.begin(), chunk.begin() + 5) == "KIVZ ") {
        saved.fetch_add(1);
      }
    }
  });
  std::thread restoring([&] {
    for (int round = 0; !done.load(); ++round) {
      effect->SetChunk(round % 2 ? two : nine);
      effect->SetProgram(round % 7);
      effect->GetProgramNameIndexed(round % 128);
    }
  });
  for (int block = 0; block < 200 || saved.load() < 20; ++block) {
    if (block % 20 == 0) effect->AddMidiEvent(0, 0x90, 48 + block % 24, 100);
    Render(*effect, 1);
  }
  done.store(true);
  saving.join();
  restoring.join();
  effect->SetChunk(two);
  EXPECT_EQ(effect->GetProgram(), 2);
  EXPECT_NEAR(effect->GetParameter(volume), 0.8f, 0.01f);
}

TEST(LyrantHostCallsTest, AMidiProgramChangeTakesEffectWithoutAMessageLoop) {
  // This thread opened the effect and renders it in real time, and never hands Windows messages
  // to anyone.
  std::unique_ptr<VstHostedEffect> effect = StartedLyrant();
  ASSERT_TRUE(effect);
  Render(*effect, 2);
  effect->AddMidiEvent(3, 0xC0, 7, 0);
  const auto sent = std::chrono::steady_clock::now();
  const auto block_time = std::chrono::microseconds(1000000LL * kBlock / kRate);
  auto next_block = sent;
  int blocks = 0;
  // Generous: a loaded machine may hold the effect's threads back.
  while (effect->GetProgram() != 7 && blocks < 10 * kRate / kBlock) {
    Render(*effect, 1);
    ++blocks;
    next_block += block_time;
    std::this_thread::sleep_until(next_block);
  }
  const auto taken = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - sent);
  EXPECT_EQ(effect->GetProgram(), 7) << "after " << blocks << " blocks";
  std::printf("program change applied after %d blocks, %lld ms\n", blocks,
              static_cast<long long>(taken.count()));
}

TEST(LyrantHostCallsTest, OfflineAMidiProgramChangeTakesEffectBeforeTheNextBlock) {
  std::unique_ptr<VstHostedEffect> effect = lyrant_plugin_create();
  ASSERT_TRUE(effect);
  effect->Open();
  effect->SetSampleRate(kRate);
  effect->SetBlockSize(kBlock);
  effect->SetOffline(true);
  effect->Resume();
  for (int program : {5, 6, 0, 127}) {
    effect->AddMidiEvent(kBlock - 1, 0xC0, static_cast<uint8_t>(program), 0);
    Render(*effect, 1);  // the change arrives at this block's last frame
    Render(*effect, 1);
    EXPECT_EQ(effect->GetProgram(), program);
  }
}

}  // namespace
