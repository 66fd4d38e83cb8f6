/*
 * Tests the effects wrapper with a real chorus, delay and reverb wired and linked to it. Presets,
 * topology and the on/off switch are set by messages to the wrapper, which loads preset texts into
 * the linked effects; the checks then look at the effects' fields or at the wrapper's two outputs.
 * Running the wrapper's process slot runs the effects too, so no test calls theirs. The clock
 * inputs stay unfed here.
 */
#include "modules/analog/effects/pm_effect_wrapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kiv/core/kiv_fpu_guard.h"
#include "tests/modules/analog/effects/effect_chain_rig.h"
#include "tests/modules/analog/effect_test_support.h"
#include "tests/support/allocation_counter.h"

namespace {

class EffectWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come first: when a module can't be created the chain stops early and leaves null
    // pointers, and the next line uses the wrapper.
    ASSERT_TRUE(chain_.built);
    ASSERT_EQ(wrapper_->slots.query(wrapper_, control_link_modules), 3);
  }

  std::vector<std::vector<float>> Render(const std::vector<std::vector<float>>& inputs,
                                         int frames) {
    return RenderBlocks(chain_.rig, wrapper_, 1, 2, inputs, frames,
                        [&](int n) { wrapper_->slots.process(wrapper_, n); });
  }

  KivFpuGuard guard_;
  EffectChainRig chain_;
  // These four copy pointers out of the chain and so must be declared after it, as members are
  // initialised in the order of declaration.
  t_pm_effect_wrapper* wrapper_ = chain_.wrapper;
  t_pm_sync_chorus* chorus_ = chain_.chorus;
  t_sync_ping_pong_delay* delay_ = chain_.delay;
  t_reverberator* reverb_ = chain_.reverb;
};

std::vector<float> Tone(int frames, float step) {
  std::vector<float> tone(frames);
  for (int i = 0; i < frames; ++i) tone[i] = std::sin(step * i);
  return tone;
}

TEST(EffectPresets, TablesAreBlocksWithTheirNames) {
  EXPECT_STREQ(chorus_preset_names[11], "Vibrato");
  EXPECT_STREQ(delay_preset_names[8], "Tape");
  EXPECT_STREQ(reverb_preset_names[9], "Small Room");
  for (const char* const* names : {chorus_preset_names, delay_preset_names, reverb_preset_names}) {
    EXPECT_STREQ(names[0], "Bypass");
  }
  EXPECT_STREQ(chorus_presets[0], "");
  for (int i = 1; i < kChorusPresetCount; ++i) {
    // The leading newline ties the match to the start of a line, so a longer key that ends in
    // "mode" doesn't count.
    EXPECT_NE(std::strstr(chorus_presets[i], "\nmode "), nullptr) << i;
    EXPECT_STREQ(chorus_presets[i] + std::strlen(chorus_presets[i]) - 3, "\n}\n") << i;
  }
}

TEST_F(EffectWrapperTest, AllBypassedInSeriesPassesTheSumExactly) {
  const auto x = Tone(3000, 0.01f), y = Tone(3000, 0.023f);
  const auto xr = Tone(3000, 0.017f), yr = Tone(3000, 0.005f);
  // The inputs are two stereo pairs: first left and right, second left and right. Four different
  // frequencies make a swapped channel or pair show up, and the exact comparison allows nothing
  // but one addition per sample.
  const auto out = Render({x, xr, y, yr}, 3000);
  for (int i = 0; i < 3000; ++i) {
    ASSERT_EQ(out[0][i], x[i] + y[i]) << i;
    ASSERT_EQ(out[1][i], xr[i] + yr[i]) << i;
  }
}

TEST_F(EffectWrapperTest, OffOrUnlinkedPassesTheSum) {
  SendInt(reverb_, reverberator_mix, 0);
  SendInt(wrapper_, pm_effect_wrapper_reverb_preset, 1);
  SendInt(wrapper_, pm_effect_wrapper_on_off, 0);
  const auto out = Render({Impulse(100, 0.5f), {}, Impulse(100, 0.25f)}, 100);
  // 0.5, 0.25 and their sum are exact in binary, so equality can be asked for.
  EXPECT_EQ(out[0][0], 0.75f);
  EXPECT_EQ(wrapper_->on_off.GetPosition(), 0);
  // Zeroed links take the place of the three effects. Switching on again afterwards shows that the
  // sum passes because nothing is linked and not because of the switch.
  const t_control_link none[3] = {};
  const t_control_args args = control_args_links(none, 3);
  wrapper_->slots.control(wrapper_, control_link_modules, &args);
  SendInt(wrapper_, pm_effect_wrapper_on_off, 1);
  EXPECT_EQ(Render({Impulse(100, 0.5f), {}, Impulse(100, 0.25f)}, 100)[0][0], 0.75f);
}

TEST_F(EffectWrapperTest, TheActiveChorusReturnsCrosswise) {
  SendInt(wrapper_, pm_effect_wrapper_chorus_preset, 2);  // "Chorus I (Stereo)"
  EXPECT_EQ(chorus_->tempo_coarse, 139);
  const auto out = Render({Tone(2048, 0.02f), Tone(2048, 0.05f)}, 2048);
  // Delay and reverb bypassed: the output is the chorus's last block, left and right crossed.
  const float* chorus_left = WiredRig::Output(chorus_, 1);
  const float* chorus_right = WiredRig::Output(chorus_, 2);
  // 2048 frames are two blocks of 1024, and the chorus's output buffers hold just the second,
  // hence the offset into the collected output.
  for (int i = 0; i < 1024; ++i) {
    ASSERT_EQ(out[0][1024 + i], chorus_right[i]) << i;
    ASSERT_EQ(out[1][1024 + i], chorus_left[i]) << i;
  }
}

TEST_F(EffectWrapperTest, APresetBeyondTheTableLoadsTheLastEntry) {
  SendInt(wrapper_, pm_effect_wrapper_chorus_preset, 200);
  // Position 200 is limited to the last index of the table, 11, and the control keeps the limited
  // value.
  EXPECT_EQ(wrapper_->chorus_preset.GetPosition(), 11);  // "Vibrato"
  EXPECT_EQ(chorus_->tempo_coarse, 265);
  EXPECT_EQ(chorus_->tempo_fine, 3);
  EXPECT_EQ(chorus_->mode, 2);
  EXPECT_FLOAT_EQ(chorus_->mix.GetValue(), 1);
  EXPECT_EQ(chorus_->clock_source, 0);
}

TEST_F(EffectWrapperTest, PresetZeroBypassesAndLoadsNothing) {
  SendInt(wrapper_, pm_effect_wrapper_delay_preset, 8);  // "Tape"
  // The preset's delay is 27253 samples at 44100 Hz, about 0.618 s.
  EXPECT_NEAR(delay_->delay.GetValue(), 27253 / 44100.0, 1e-6);
  EXPECT_NEAR(delay_->cutoff, 150.203f, 1e-3);
  const std::string before = WriteState(delay_);
  SendInt(wrapper_, pm_effect_wrapper_delay_preset, 0);
  EXPECT_EQ(wrapper_->delay_preset.GetPosition(), 0);
  // Going to bypass must leave the delay's settings as the last preset made them, so the complete
  // state text is compared.
  EXPECT_EQ(WriteState(delay_), before);
}

TEST_F(EffectWrapperTest, ParallelTopologiesFeedTheDelayFromOneInputOnly) {
  SendInt(wrapper_, pm_effect_wrapper_delay_preset, 1);  // "Digital": 0.5 s
  const float wet = delay_->wet.GetValue();
  // Topology 2: x goes to the (bypassed) chorus, the silent y to the delay: no echo of x.
  SendInt(wrapper_, pm_effect_wrapper_topology, 2);
  auto out = Render({Impulse(22100)}, 22100);
  EXPECT_EQ(out[0][0], 1.0f);
  // Starts at frame 1 to skip the impulse itself. The 22100 frames reach past 22050, where an echo
  // 0.5 s later would show.
  EXPECT_LT(Peak(out[0], 1), 1e-12);
  // Topology 3: x goes to the delay.
  SendInt(wrapper_, pm_effect_wrapper_topology, 3);
  out = Render({Impulse(22100)}, 22100);
  EXPECT_NEAR(out[0][0], delay_->dry.GetValue(), 1e-6);
  // The delay was fed silence in the run before, so this echo comes from the new impulse alone,
  // scaled by the wet level and the left pan gain.
  EXPECT_NEAR(out[0][22050], wet * delay_->gain_left.current, 1e-3);
}

TEST_F(EffectWrapperTest, SwitchingOffByMessageResetsTheEffects) {
  SendInt(wrapper_, pm_effect_wrapper_reverb_preset, 7);  // "Large Hall"
  Render({Impulse(8000), Impulse(8000)}, 8000);
  // Off and on follow each other without a block in between, so the clearing has to happen on the
  // message itself and can't wait for the next process call.
  SendInt(wrapper_, pm_effect_wrapper_on_off, 0);
  SendInt(wrapper_, pm_effect_wrapper_on_off, 1);
  SendInt(reverb_, reverberator_mix, 127);  // wet only from here on (it glides)
  // The input is silent and the mix moves to fully wet, so a reverb tail left over from before the
  // switch would be heard here.
  const auto out = Render({}, 5000);
  EXPECT_LT(Peak(out[0]), 1e-9);
}

TEST_F(EffectWrapperTest, EveryPresetLoadsOnTheAudioThreadWithoutAllocatingAndSounds) {
  {
    const size_t before = allocation_count();
    ::operator delete(::operator new(16));  // a call, not a new-expression: never elided
    ASSERT_GT(allocation_count(), before) << "the counter sees allocations";
  }
  const auto tone = Tone(1024, 0.03f);
  for (int chorus = 0; chorus < kChorusPresetCount; ++chorus) {
    // The modulo keeps the index inside each table while the chorus table is walked from end to
    // end.
    const int delay = chorus % kDelayPresetCount, reverb = chorus % kReverbPresetCount;
    // Taken after the vectors of the previous pass exist, so the difference covers just the three
    // preset messages and the one process call.
    const size_t allocations = allocation_count();
    SendInt(wrapper_, pm_effect_wrapper_chorus_preset, chorus);
    SendInt(wrapper_, pm_effect_wrapper_delay_preset, delay);
    SendInt(wrapper_, pm_effect_wrapper_reverb_preset, reverb);
    // Called directly, because Render builds vectors and their allocations would be counted.
    wrapper_->slots.process(wrapper_, 16);
    EXPECT_EQ(allocation_count(), allocations) << chorus;
    const auto out = Render({tone, tone}, 1024);
    EXPECT_TRUE(AllFinite(out[0]) && AllFinite(out[1])) << chorus;
    EXPECT_LT(Peak(out[0]), 8.0f) << chorus;
  }
}

}  // namespace
