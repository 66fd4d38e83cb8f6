// The instrument's effect under a host that calls from every thread at once: its audio thread
// renders, sends notes, program changes and a linked controller; one thread saves the state
// again and again, another restores states and selects programs, a third automates; the
// effect's own worker applies the program changes meanwhile. Run under ThreadSanitizer in the
// concurrency tree, on a user's library made for the test (that tree ships none).

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hosts/vst/vst_plugin_main.h"
#include "tests/library/library_test_support.h"
#include "tools/vst_host/vst_hosted_effect.h"

namespace {

constexpr int kBlock = 128;

// A state as plain text with a MIDI link from controller 7 to the output volume.
std::vector<uint8_t> StateWithALink(int program) {
  const std::string text =
      "<vek-state version=\"3\" midi-channel=\"1\" omni-mode=\"true\" polyphony=\"8\">\n"
      "<document type=\"lyrant\" version=\"2\">\n<midilink></midilink>\n"
      "<midilink_name>Volume</midilink_name>\n"
      "<midilink_source>{ pm\n  Volume 1 1 7 0 1\n}\n</midilink_source>\n</document>\n"
      "<vek-midi-bank current-program=\"" + std::to_string(program) + "\">\n</vek-midi-bank>\n"
      "</vek-state>\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(LyrantConcurrency, HostThreadsCallStateProgramsAndParametersWhileBlocksRender) {
  const std::filesystem::path home =
      ::testing::TempDir() + "lyrant-concurrency-" + std::to_string(getpid());
  std::filesystem::remove_all(home);
  make_instrument_library((home / "AppData" / "Orvanel" / "Lyrant 1.0" / "Lyrant.qdb").string());
  setenv("LYRANT_HOME", home.c_str(), 1);

  std::string error;
  std::unique_ptr<VstHostedEffect> effect = VstHostedEffect::Create(VSTPluginMain, &error);
  ASSERT_TRUE(effect) << error;
  effect->Open();
  effect->SetSampleRate(44100);
  effect->SetBlockSize(kBlock);
  effect->Resume();
  ASSERT_GT(effect->GetChunk().size(), 16u);

  std::atomic<bool> done{false};
  std::atomic<int> saves{0};
  std::atomic<int> restores{0};
  std::thread saving([&] {
    while (!done.load()) {
      if (effect->GetChunk().size() > 16) saves.fetch_add(1);
    }
  });
  std::thread restoring([&] {
    for (int round = 0; !done.load(); ++round) {
      effect->SetChunk(StateWithALink(1 + round % 5));
      effect->SetProgram(round % 9);
      effect->GetProgramNameIndexed(round % 128);
      restores.fetch_add(1);
    }
  });
  std::thread automating([&] {
    for (int round = 0; !done.load(); ++round) {
      effect->SetParameter(round % 176, (round % 100) / 100.0f);
      effect->GetParameter((round + 7) % 176);
    }
  });
  bool finite = true;
  std::vector<float> left(kBlock), right(kBlock);
  // Blocks come at most as fast as a host's audio thread asks for them (one per millisecond
  // here, the block's own length is 3 ms): a silent block is quick to render, and a loop
  // without a pace would send program changes faster than any host. Program changes come in
  // the first 300 blocks only: each one resets the synth while holding the host's calls off,
  // and on a loaded machine a change every 50 blocks can take longer to apply than to send,
  // so the worker would never let the saving and restoring threads reach their counts.
  for (int block = 0; block < 300 || saves.load() < 10 || restores.load() < 10; ++block) {
    if (block % 30 == 0) effect->AddMidiEvent(0, 0x90, 48 + block % 24, 100);
    if (block % 30 == 15) effect->AddMidiEvent(0, 0x80, 48 + (block - 15) % 24, 0);
    if (block % 50 == 5 && block < 300) effect->AddMidiEvent(3, 0xC0, block % 7, 0);
    effect->AddMidiEvent(1, 0xB0, 7, block % 128);
    effect->RenderBlock(kBlock, left.data(), right.data());
    for (int i = 0; i < kBlock; ++i) finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  done.store(true);
  saving.join();
  restoring.join();
  automating.join();
  EXPECT_TRUE(finite);
  effect->SetChunk(StateWithALink(4));
  EXPECT_EQ(effect->GetProgram(), 3);
  effect->Close();
  std::filesystem::remove_all(home);
}

}  // namespace
