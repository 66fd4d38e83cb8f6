// A user whose library file is broken (here: cut to 0 bytes) opens a project: the effect cannot
// start, but it asks nobody anything from inside the host's calls, keeps the project's state as
// the host handed it, hands it back unchanged, and leaves the library file as it found it.
// Native build: the effect is linked in, and a box it would show is caught by the toolkit's
// interaction hook; the profile is one of this test's own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "hosts/vst/vst_plugin_main.h"
#include "tests/support/scripted_interaction.h"
#include "tools/vst_host/vst_hosted_effect.h"

namespace {

TEST(LyrantBrokenLibraryTest, AnEffectThatCannotStartKeepsTheProjectsStateAndAsksNothing) {
  const std::filesystem::path home =
      ::testing::TempDir() + "lyrant-broken-library-" + std::to_string(getpid());
  const std::filesystem::path library = home / "AppData" / "Orvanel" / "Lyrant 1.0" / "Lyrant.qdb";
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(library.parent_path());
  std::ofstream(library, std::ios::binary).close();  // the user's library, cut to 0 bytes
  const auto written = std::filesystem::last_write_time(library);
  setenv("LYRANT_HOME", home.c_str(), 1);
  ScriptedInteraction boxes;

  std::string error;
  std::unique_ptr<VstHostedEffect> effect = VstHostedEffect::Create(VSTPluginMain, &error);
  ASSERT_TRUE(effect) << error;
  effect->Open();
  effect->SetSampleRate(44100);
  effect->SetBlockSize(256);
  effect->Resume();
  EXPECT_TRUE(boxes.boxes.empty()) << "a box from inside the host's call: "
                                   << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);

  // The project's state, whatever it holds, comes back as the host gave it.
  const std::string text = "KIVZ 9          a project's state this effect cannot read now";
  const std::vector<uint8_t> state(text.begin(), text.end());
  EXPECT_EQ(effect->GetChunk(), std::vector<uint8_t>()) << "no state before the host gave one";
  effect->SetChunk(state);
  EXPECT_EQ(effect->GetChunk(), state);
  EXPECT_EQ(effect->GetChunk(true), state);
  std::vector<float> left(256, 1.0f), right(256, 1.0f);
  effect->RenderBlock(256, left.data(), right.data());
  EXPECT_EQ(left, std::vector<float>(256, 0.0f));
  effect->Close();

  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(std::filesystem::file_size(library), 0u);
  EXPECT_EQ(std::filesystem::last_write_time(library), written);
  std::filesystem::remove_all(home);
}

}  // namespace
