/*
 * Runs a body module and its linked soundboard as a pair and checks what messages and state text
 * do to the sound. Inputs go into the body, which sends a signal to the soundboard and gets two
 * back. The tests call only the body's process, and the body runs the soundboard when a preset is
 * chosen. Settings reach the modules as messages or state text, and several show their effect only
 * after blocks have been rendered.
 */
#include "modules/analog/effects/lyrant_body.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kiv/core/kiv_fpu_guard.h"
#include "modules/analog/effects/prime_length.h"
#include "modules/analog/effects/soundboard.h"
#include "tests/support/wired_rig.h"
#include "tests/modules/analog/effect_test_support.h"

namespace {

// The body with its soundboard linked and wired as the instrument does it.
class BodyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    body_ = rig_.Add<t_lyrant_body>(lyrant_body_create("44100 1024 Body"));
    board_ = rig_.Add<t_soundboard>(soundboard_create("44100 1024 Soundboard"));
    ASSERT_NE(body_, nullptr);
    ASSERT_NE(board_, nullptr);
    rig_.Feed(body_, 1, 2);
    // The wires form a loop: body output 3 feeds the soundboard, whose two outputs come back on
    // body inputs 3 and 4. The loop must be wired before Build.
    rig_.Connect(body_, 3, board_, 1);
    rig_.Connect(board_, 1, body_, 3);
    rig_.Connect(board_, 2, body_, 4);
    rig_.Collect(body_, 1, 2);
    ASSERT_TRUE(rig_.Build());
    ASSERT_EQ(body_->slots.query(body_, control_link_modules), 1);
    Link(4);
  }

  // Can be called again in a test: a later link replaces the limit, which is the highest preset
  // number the body passes on.
  void Link(int limit) {
    const t_control_link link{board_, nullptr, limit};
    const t_control_args args = control_args_links(&link, 1);
    ASSERT_EQ(body_->slots.control(body_, control_link_modules, &args), 1);
  }

  std::vector<std::vector<float>> Render(const std::vector<std::vector<float>>& inputs,
                                         int frames) {
    return RenderBlocks(rig_, body_, 1, 2, inputs, frames,
                        [&](int n) { body_->slots.process(body_, n); });
  }

  // Declared before rig_, so it is constructed first and destroyed only after the rig and its
  // modules are gone.
  KivFpuGuard guard_;
  WiredRig rig_;
  t_lyrant_body* body_ = nullptr;
  t_soundboard* board_ = nullptr;
};

TEST_F(BodyTest, WithoutASoundboardPresetPassesGainTimesItsInputs) {
  const auto out = Render({Impulse(200, 0.5f), Impulse(200, -1)}, 200);
  // The gain starts at 1, so 0.5 and -1 come out unchanged in the first sample.
  EXPECT_EQ(out[0][0], 0.5f);
  EXPECT_EQ(out[1][0], -1.0f);
  EXPECT_LT(Peak(out[0], 1), 1e-12);
  // The soundboard did not run: its lines are still silent.
  EXPECT_EQ(board_->network.output_tap, 0);
}

TEST_F(BodyTest, APresetSelectsTheSoundboardRowUpToTheLinkLimit) {
  SendInt(body_, lyrant_body_soundboard_preset, 3);
  // Preset numbers in messages count from 1 and rows from 0, so 3 selects row 2.
  EXPECT_EQ(board_->preset.GetPosition(), 2);
  EXPECT_EQ(board_->network.main_lengths[0],
            prime_delay_length(55, board_->size_ratio, 44100, 32767));
  Link(2);
  SendInt(body_, lyrant_body_soundboard_preset, 4);
  EXPECT_EQ(board_->preset.GetPosition(), 2);  // above the limit: nothing sent
  SendInt(body_, lyrant_body_soundboard_preset, 1);
  EXPECT_EQ(board_->preset.GetPosition(), 0);
}

TEST_F(BodyTest, WithAPresetTheOutputIsTheSoundboardsScaledByTheLevel) {
  SendInt(body_, lyrant_body_soundboard_preset, 1);
  ReadState(body_, "level 0.5");  // from state text: at once
  // Had the level come as a message it would glide, and the first output sample below would not
  // yet carry the factor 0.5.
  EXPECT_FLOAT_EQ(body_->gain.current, 0.5f);
  const auto out = Render({Impulse(2000), Impulse(2000)}, 2000);
  // Dry share of the soundboard's mix at once, then the resonance.
  EXPECT_NEAR(out[0][0], 0.5f * board_->dry.current, 1e-6);
  EXPECT_GT(Peak(out[0], 100), 1e-4);
  EXPECT_TRUE(AllFinite(out[0]) && AllFinite(out[1]));
}

TEST_F(BodyTest, ALevelChangeGlidesOver4000SamplesAndTheSameLevelStartsNoRamp) {
  SendInt(body_, lyrant_body_level, 127);
  EXPECT_FLOAT_EQ(body_->gain.target, 2);
  // The ramp goes from 1 to 2. Rendering exactly 4000 frames uses it up, so a remainder after the
  // second message could only come from a new ramp.
  EXPECT_EQ(body_->gain.remaining, 4000);
  Render({}, 4000);
  EXPECT_FLOAT_EQ(body_->gain.current, 2);
  SendInt(body_, lyrant_body_level, 127);
  EXPECT_EQ(body_->gain.remaining, 0);
}

TEST_F(BodyTest, ANewSoundboardStandsAtSize48WithRatio07) {
  EXPECT_EQ(board_->size.GetPosition(), 48);
  EXPECT_FLOAT_EQ(board_->size_ratio, 0.7f);
  const std::vector<int> mains(board_->network.main_lengths, board_->network.main_lengths + 4);
  EXPECT_EQ(mains, (std::vector<int>{167, 199, 233, 283}));
}

TEST_F(BodyTest, SizeSelectorEntersIntervals) {
  SendInt(board_, soundboard_size, 3);
  SendInt(board_, soundboard_size, 4);
  // The ratio depends on the position the selector came from: 4 entered from 3 gives 2.0, but 4
  // entered from 0 gives 1.3. The reported position is 4 either way, so it doesn't determine the
  // ratio.
  EXPECT_FLOAT_EQ(board_->size_ratio, 2.0f);
  SendInt(board_, soundboard_size, 0);
  SendInt(board_, soundboard_size, 4);
  EXPECT_FLOAT_EQ(board_->size_ratio, 1.3f);
  EXPECT_EQ(Reported(board_, soundboard_size), 4);
}

TEST_F(BodyTest, ReadingTheSoundboardPresetLeavesItsLinesAlone) {
  SendInt(body_, lyrant_body_soundboard_preset, 2);
  Render({Impulse(500), Impulse(500)}, 500);
  // Message value 2 selected row 1, and the row is what gets reported. If reading it set the
  // preset again and cleared the lines, the tail checked next would be gone.
  EXPECT_EQ(Reported(board_, soundboard_preset), 1);
  EXPECT_GT(Peak(Render({}, 300)[0]), 1e-5);
}

TEST_F(BodyTest, SoundboardStateWithoutBypassSwitchesItOnAndRoundTrips) {
  SendInt(board_, soundboard_on, 0);
  EXPECT_TRUE(board_->bypass);
  // The text says nothing about bypass, and reading it still has to end the bypass set above.
  ReadState(board_, "decay 0.3 stereo 0.5 type 1");
  EXPECT_FALSE(board_->bypass);
  EXPECT_EQ(board_->preset.GetPosition(), 1);
  const std::string text = WriteState(board_);
  EXPECT_NE(text.find("   stereo            0.5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   type             1\n"), std::string::npos) << text;
  ReadState(board_, text);
  // Written text must survive being read and written again without a change, so each value needs
  // the same form both times.
  EXPECT_EQ(WriteState(board_), text);
}

TEST_F(BodyTest, WidthTakesEffectAtTheNextBlockAndGlidesOver4000Samples) {
  SendInt(body_, lyrant_body_soundboard_preset, 1);
  // This block lets the soundboard take in its initial width first, so that the change to 127
  // below is a real change and glides.
  Render({}, 64);  // the width read at creation is taken at once
  EXPECT_EQ(board_->side_gain, 0.0f);
  SendInt(board_, soundboard_width, 127);
  EXPECT_EQ(board_->width_ramp.remaining, 0);  // nothing until the next block
  Render({}, 2000);
  // 2000 of 4000 samples is about halfway, so the ramp should be near 0.5; the limits leave room
  // for block boundaries. The next 2100 frames bring the total to 4100, just past the end.
  EXPECT_GT(board_->width_ramp.current, 0.3f);
  EXPECT_LT(board_->width_ramp.current, 0.7f);
  Render({}, 2100);
  EXPECT_FLOAT_EQ(board_->width_ramp.current, 1.0f);
  EXPECT_NEAR(board_->side_gain, 1.0f, 1e-6);
}

}  // namespace
