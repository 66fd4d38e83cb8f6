#include "modules/analog/effects/reverberator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kiv/core/kiv_fpu_guard.h"
#include "tests/support/wired_rig.h"
#include "tests/modules/analog/effect_test_support.h"
#include "tests/support/decay_time.h"

namespace {

class ReverberatorTest : public ::testing::Test {
 protected:
  void SetUp() override { Make("44100 1024 Reverb"); }

  void Make(const char* header) {
    rig_ = std::make_unique<WiredRig>();
    reverb_ = rig_->AddAlone<t_reverberator>(reverberator_create(header));
    ASSERT_NE(reverb_, nullptr);
  }

  std::vector<std::vector<float>> Render(const std::vector<std::vector<float>>& inputs,
                                         int frames) {
    return RenderBlocks(*rig_, reverb_, 1, 2, inputs, frames,
                        [&](int n) { reverb_->slots.process(reverb_, n); });
  }

  KivFpuGuard guard_;
  std::unique_ptr<WiredRig> rig_;
  t_reverberator* reverb_ = nullptr;
};

TEST_F(ReverberatorTest, StartsAtSizePosition48WithRatio1) {
  EXPECT_EQ(reverb_->size.GetPosition(), 48);
  EXPECT_EQ(reverb_->size_ratio, 1.0f);
  EXPECT_EQ(Reported(reverb_, reverberator_size), 1);
  EXPECT_FLOAT_EQ(reverb_->decay.GetValue(), 1);
  EXPECT_FLOAT_EQ(reverb_->cutoff.GetValue(), 0.25f);
  EXPECT_FLOAT_EQ(reverb_->low_freq_cutoff.GetValue(), 50);
  EXPECT_FLOAT_EQ(reverb_->diffusion.GetValue(), -0.4f);
  EXPECT_NEAR(reverb_->dry.current, 0.70711, 1e-5);
  EXPECT_NEAR(reverb_->wet.current, 0.17678, 1e-5);
  EXPECT_FALSE(reverb_->bypass);
  EXPECT_EQ(reverb_->network.main_lengths[0], 2579);
  EXPECT_EQ(reverb_->network.allpass_lengths[3], 883);
}

TEST_F(ReverberatorTest, AnImpulseOnTheLeftReachesTheOutputsThroughTapsAndLines) {
  const float wet = reverb_->wet.current;
  const auto out = Render({Impulse(3000), {}}, 3000);
  EXPECT_NEAR(out[0][0], reverb_->dry.current, 1e-6);
  EXPECT_NEAR(out[0][1327], wet * 0.88f, 1e-5);
  EXPECT_NEAR(out[0][1867], 0.2f * wet * 0.88f, 1e-5);
  EXPECT_LT(Peak(out[0], 1, 1327), 1e-9);
  EXPECT_LT(Peak(out[0], 1328, 1867), 1e-9);
  // The right output takes no tap of the left channel: the impulse comes through the lines,
  // first through the allpass of the shortest line, which passes its input on straight into
  // the stretch after it (2579 - 257 samples), then at the full length.
  EXPECT_LT(Peak(out[1], 0, 2322), 1e-9);
  EXPECT_GT(Peak(out[1], 2322, 2323), 1e-3);
  EXPECT_GT(Peak(out[1], 2579, 2580), 1e-3);
}

TEST_F(ReverberatorTest, ASizeMessageWithinTheQuarterKeepsTheTail) {
  Render({Impulse(4000), Impulse(4000)}, 4000);
  SendInt(reverb_, reverberator_size, 1);  // already in the second quarter
  EXPECT_EQ(reverb_->size_ratio, 1.0f);
  EXPECT_GT(Peak(Render({}, 2000)[0]), 1e-3);

  SendInt(reverb_, reverberator_size, 3);  // a larger room: rebuilt and silent
  EXPECT_EQ(reverb_->size_ratio, 2.0f);
  EXPECT_EQ(reverb_->network.main_lengths[0], 5153);
  EXPECT_LT(Peak(Render({}, 2000)[0]), 1e-9);
}

TEST_F(ReverberatorTest, MixFollowsTheQuarterCircle) {
  SendInt(reverb_, reverberator_mix, 0);
  EXPECT_FLOAT_EQ(reverb_->dry.target, 1);
  EXPECT_FLOAT_EQ(reverb_->wet.target, 0);
  EXPECT_EQ(reverb_->dry.remaining, 4410);  // glides over 0.1 s
  SendInt(reverb_, reverberator_mix, 127);
  EXPECT_NEAR(reverb_->dry.target, 0, 1e-6);
  EXPECT_FLOAT_EQ(reverb_->wet.target, 0.25f);
  EXPECT_EQ(Reported(reverb_, reverberator_mix), 127);
}

TEST_F(ReverberatorTest, BypassFadesOutThenCopiesAndSwitchingOnStartsSilent) {
  std::vector<float> noise(8000);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = std::sin(0.37f * i);
  Render({noise, noise}, 8000);
  SendInt(reverb_, reverberator_on, 0);
  EXPECT_EQ(Reported(reverb_, reverberator_on), 0);
  Render({noise, noise}, 4410);  // the fade
  const auto copied = Render({noise, noise}, 1000);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(copied[0][i], noise[i]) << i;

  SendInt(reverb_, reverberator_on, 1);
  EXPECT_FLOAT_EQ(reverb_->dry.current, 1);
  EXPECT_FLOAT_EQ(reverb_->wet.current, 0);
  // Rebuilt: nothing of the old tail is left.
  const auto restarted = Render({}, 3000);
  EXPECT_LT(Peak(restarted[0]), 1e-9);
}

TEST_F(ReverberatorTest, BypassFromStateTextCopiesFromTheFirstBlock) {
  ReadState(reverb_, "bypass 1");
  const auto out = Render({Impulse(100, 0.5f), Impulse(100, -0.25f)}, 100);
  EXPECT_EQ(out[0][0], 0.5f);
  EXPECT_EQ(out[1][0], -0.25f);
  // A state block without a bypass line switches it on again.
  ReadState(reverb_, "decay 2");
  EXPECT_FALSE(reverb_->bypass);
}

TEST_F(ReverberatorTest, StateTextRoundTripsWithItsKeyColumns) {
  ReadState(reverb_, "decay 2.5 cutoff 0.1 diffusion -0.5 size 0.7 size_ratio 1.5 "
                     "low_freq_cutoff 80 mix 0.5 bypass 0");
  const std::string text = WriteState(reverb_);
  EXPECT_NE(text.find("   decay            2.5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   size_ratio       1.5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   bypass           0\n"), std::string::npos) << text;
  EXPECT_EQ(reverb_->network.main_lengths[0], reverb_delay_length(6, 1.5f, 44100));
  ReadState(reverb_, text.substr(0, text.size()));
  EXPECT_EQ(WriteState(reverb_), text);
}

// A decay set by message gives the same gains as the same decay read from state text, so the
// tail heard while turning the control is the tail a saved state brings back.
TEST_F(ReverberatorTest, ADecayMessageAndAStateReadGiveTheSameGains) {
  SendInt(reverb_, reverberator_size, 3);  // ratio 2
  SendInt(reverb_, reverberator_decay, 90);
  const float by_message = reverb_->network.lines[2].gain;
  ReadState(reverb_, "decay " + reverb_->decay.GetValueText());
  EXPECT_NEAR(reverb_->network.lines[2].gain, by_message, 1e-6);
}

// The reverberation time at low frequencies (the 250 Hz octave, both outputs) is the decay
// setting times the size ratio to the power 1.5.
TEST_F(ReverberatorTest, LowFrequencyReverberationTimeFollowsDecayAndSize) {
  struct Case {
    const char* state;
    float decay;
    float ratio;
  } cases[] = {
      {"decay 0.5 size_ratio 1", 0.5f, 1},
      {"decay 1 size_ratio 1.5", 1, 1.5f},
      {"decay 2 size_ratio 0.65", 2, 0.65f},
  };
  for (const Case& c : cases) {
    ReadState(reverb_, std::string(c.state) + " low_freq_cutoff 20 mix 1.5707964");
    const double expected = c.decay * std::pow(c.ratio, 1.5);
    const int frames = static_cast<int>(44100 * (expected * 0.9 + 0.2));
    const auto out = Render({Impulse(1), Impulse(1)}, frames);
    std::vector<double> energy(frames);
    const auto left = decay_time::octave_band({out[0].begin(), out[0].end()}, 44100, 250);
    const auto right = decay_time::octave_band({out[1].begin(), out[1].end()}, 44100, 250);
    for (int i = 0; i < frames; ++i) energy[i] = std::hypot(left[i], right[i]);
    const double measured = decay_time::reverberation_time(energy, 44100);
    EXPECT_NEAR(measured / expected, 1, 0.1) << c.state << ": " << measured << " s";
  }
}

}  // namespace
