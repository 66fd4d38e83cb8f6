// An effect whose application cannot start (here: the user's profile folder cannot be made)
// reports it once, never tries again, and answers every later call with defaults: silence,
// "Default", and the state the host handed over. The report is kept for the editor, never shown
// from inside the host's call. Native build only: the test watches for boxes through the
// toolkit's interaction hook, which only a linked-in effect shares.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "hosts/vst/layer/vst_effect_record.h"
#include "hosts/vst/vek_audio_effect.h"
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
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(effect->GetLog().display_updates, 1);
  auto* lyrant = static_cast<VekAudioEffect*>(vst_record_object(effect->GetEffect()));
  const std::vector<std::string> reports = lyrant->TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rfind("Error: ", 0), 0u) << reports[0];

  // Calls that would start the application find that it was tried.
  effect->SetSampleRate(48000);
  effect->SetBlockSize(128);
  effect->Resume();
  effect->SetChunk({'<', 'x', '/', '>'});
  effect->GetParameterName(3);
  effect->Open();
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(lyrant->TakeReports().empty());
  EXPECT_EQ(effect->GetLog().display_updates, 1);

  EXPECT_EQ(effect->GetChunk(), (std::vector<uint8_t>{'<', 'x', '/', '>'}));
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
