// An effect whose application cannot start (here: the user's profile folder cannot be made)
// reports it once, never tries again, and answers every later call with defaults: silence, no
// state, "Default". Native build only: the test answers the report box through the toolkit's
// interaction hook, which only a linked-in effect shares.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "hosts/vst/vst_plugin_main.h"
#include "tests/support/scripted_interaction.h"
#include "tools/vst_host/vst_hosted_effect.h"

namespace {

TEST(LyrantStartFailureTest, AFailedStartIsReportedOnceAndNotTriedAgain) {
  // A profile "folder" that is a file: nothing can be made below it.
  const std::string blocked = ::testing::TempDir() + "lyrant-vst-blocked-home";
  std::ofstream(blocked) << "not a folder";
  setenv("LYRANT_HOME", blocked.c_str(), 1);
  ScriptedInteraction boxes;

  std::string error;
  std::unique_ptr<VstHostedEffect> effect = VstHostedEffect::Create(VSTPluginMain, &error);
  ASSERT_TRUE(effect) << error;
  effect->Open();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(effect->GetLog().display_updates, 1);

  // Calls that would start the application find that it was tried.
  effect->SetSampleRate(48000);
  effect->SetBlockSize(128);
  effect->Resume();
  effect->SetChunk({'<', 'x', '/', '>'});
  effect->GetParameterName(3);
  effect->Open();
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(effect->GetLog().display_updates, 1);

  EXPECT_TRUE(effect->GetChunk().empty());
  EXPECT_EQ(effect->GetProgramName(), "Default");
  EXPECT_EQ(effect->GetParameter(3), 0.0f);
  std::vector<float> left(128, 9.0f), right(128, 9.0f);
  effect->AddMidiEvent(0, 0x90, 60, 100);
  effect->RenderBlock(128, left.data(), right.data());
  EXPECT_EQ(left, std::vector<float>(128, 0.0f));
  EXPECT_EQ(right, std::vector<float>(128, 0.0f));
  effect->Suspend();
  effect->Close();
}

}  // namespace
