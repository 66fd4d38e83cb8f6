// A user's changes kept wherever the program goes, as a host drives the effect: whatever comes
// between a change and the save, and a copy of a program that was changed.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/hosts/vst/lyrant_kept_changes.h"

namespace {

KeptChangeHost Host() {
  return {[] { return lyrant_plugin_start(kKeptChangeRate, kKeptChangeBlock); },
          [](VstHostedEffect& effect, int blocks, Stereo* out) {
            lyrant_render(effect, blocks, kKeptChangeBlock, out);
          }};
}

TEST(LyrantKeptChangesTest, EveryKindOfProgramKeepsItsChangeWhateverComesBeforeTheSave) {
  expect_changes_kept(Host(), kept_change_host_sources(), kept_change_host_steps());
}

TEST(LyrantKeptChangesTest, ACopiedProgramPlaysWhatItsSourcePlayed) {
  constexpr int kDestination = 5;
  struct Case {
    const char* name;
    int source;
    bool block;  // the synth rendered a block since the change
  };
  const Case kCases[] = {
      {"a program with a preset, after a block", 0, true},
      {"a program with a preset, before a block", 0, false},
      {"an empty program, after a block", 50, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<VstHostedEffect> effect =
        lyrant_plugin_start(kKeptChangeRate, kKeptChangeBlock);
    ASSERT_TRUE(effect);
    const int volume = kept_change_parameter_index(*effect, "Volume");
    ASSERT_GE(volume, 0);
    effect->SetProgram(c.source);
    const std::string name = effect->GetProgramName();
    effect->SetParameter(volume, 0.1f);
    Stereo sound;
    if (c.block) lyrant_render(*effect, 1, kKeptChangeBlock, &sound);
    EXPECT_EQ(effect->Dispatch(effCopyProgram, -1), 0);
    EXPECT_EQ(effect->Dispatch(effCopyProgram, effect->GetProgramCount()), 0);
    EXPECT_EQ(effect->Dispatch(effCopyProgram, kDestination), 1);
    effect->SetProgram(kDestination);
    EXPECT_EQ(effect->GetProgramName(), name);
    EXPECT_NEAR(effect->GetParameter(volume), 0.1f, 0.01f);
    // The source plays on as it was changed.
    effect->SetProgram(c.source);
    EXPECT_NEAR(effect->GetParameter(volume), 0.1f, 0.01f);
  }
}

}  // namespace
