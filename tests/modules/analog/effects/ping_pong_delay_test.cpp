/*
 * Tests the stereo ping-pong delay alone in a rig: line sizes and ownership, pan law, echo
 * positions, clock following, bypass and state text. The fixture makes a module at 44.1 kHz, and
 * MakeFree takes it off the clock so that echoes land on known samples. Most signal tests send a
 * single impulse and read the output at multiples of the delay, where level and side show the path
 * taken. Lines and glide carry over from one Render to the next, and several tests rely on that.
 */
#include "modules/analog/effects/sync_ping_pong_delay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "kiv/core/kiv_fpu_guard.h"
#include "tests/support/scripted_interaction.h"
#include "tests/support/wired_rig.h"
#include "tests/modules/analog/effect_test_support.h"

namespace {

class PingPongDelayTest : public ::testing::Test {
 protected:
  void SetUp() override { Make("44100 1024 Delay"); }

  void Make(const char* header) {
    rig_ = std::make_unique<WiredRig>();
    delay_ = rig_->AddAlone<t_sync_ping_pong_delay>(sync_ping_pong_delay_create(header));
    ASSERT_NE(delay_, nullptr);
  }

  // Inputs: clock, left, right.
  std::vector<std::vector<float>> Render(const std::vector<std::vector<float>>& inputs,
                                         int frames) {
    return RenderBlocks(*rig_, delay_, 1, 2, inputs, frames,
                        [&](int n) { delay_->slots.process(delay_, n); });
  }

  // A free delay of `seconds` with an unfiltered feedback path.
  void MakeFree(float seconds, float feedback) {
    ReadState(delay_, "steps_param 0 sync 0 delay " + std::to_string(seconds) +
                          " feedback " + std::to_string(feedback) + " cutoff 13962.3 angle 0.5");
  }

  KivFpuGuard guard_;
  std::unique_ptr<WiredRig> rig_;
  t_sync_ping_pong_delay* delay_ = nullptr;
};

TEST(PingPongDelayLines, HoldFortySecondsAtEveryRate) {
  EXPECT_EQ(sync_ping_pong_delay_line_length(22050), 1 << 20);
  EXPECT_EQ(sync_ping_pong_delay_line_length(44100), 1 << 21);
  EXPECT_EQ(sync_ping_pong_delay_line_length(96000), 1 << 22);
  EXPECT_EQ(sync_ping_pong_delay_line_length(192000), 1 << 23);
  for (float rate : {8000.f, 22050.f, 44100.f, 48000.f, 96000.f, 192000.f}) {
    // 40 s and 4 spare samples, taken up to a power of two: at 44100 Hz 1764004 samples are needed
    // and 2097152 allotted.
    EXPECT_GE(sync_ping_pong_delay_line_length(rate), rate * 40 + 4) << rate;
  }
}

TEST(PingPongDelayLines, AMissingOrMisfitLineMakesNoModule) {
  // Has to exist before the failing call, as it collects the message box that the call raises.
  ScriptedInteraction interaction;
  auto* right = static_cast<float*>(std::calloc(1024, sizeof(float)));
  EXPECT_EQ(sync_ping_pong_delay_create_with_lines("Delay", 44100, nullptr, right, 1024, true),
            nullptr);  // frees the right line it owns
  ASSERT_EQ(interaction.boxes.size(), 1u);
  EXPECT_EQ(interaction.boxes[0].text, "can't allocate memory for delay line\n");
  // 1000 is not a power of two, so the lines are refused. The test doesn't free them: the last
  // argument hands them over, also when no module results.
  auto* left = static_cast<float*>(std::calloc(1000, sizeof(float)));
  right = static_cast<float*>(std::calloc(1000, sizeof(float)));
  EXPECT_EQ(sync_ping_pong_delay_create_with_lines("Delay", 44100, left, right, 1000, true),
            nullptr);
}

TEST(PingPongDelayLines, PanLawSharesTheInput) {
  EXPECT_NEAR(sync_ping_pong_delay_pan(0.125f), 0.8525f, 1e-4);
  EXPECT_NEAR(sync_ping_pong_delay_pan(0.25f), 0.9743f, 1e-4);
  EXPECT_NEAR(sync_ping_pong_delay_pan(0.2113f), 1.0f, 1e-4);
  EXPECT_EQ(sync_ping_pong_delay_pan(0), 0.0f);
}

TEST_F(PingPongDelayTest, StartsSynchronisedOnAQuarterNote) {
  EXPECT_EQ(delay_->line_length, 1 << 21);
  EXPECT_EQ(delay_->steps, 14);
  EXPECT_TRUE(delay_->sync);
  EXPECT_EQ(delay_->sync_ratio, 4.0f);
  EXPECT_EQ(delay_->measured_period, 22050);
  // The measured period times the ratio, 22050 * 4. It is the value before any clock has been
  // seen, and the glide to a real note length starts from here.
  EXPECT_EQ(delay_->target_delay, 88200.0f);
  EXPECT_NEAR(delay_->gain_left.current, 0.8525f, 1e-4);
  EXPECT_EQ(delay_->version, 2);
}

TEST_F(PingPongDelayTest, DelayStateIsSecondsUpTo5AndSamplesAbove) {
  ReadState(delay_, "delay 0.5");
  EXPECT_EQ(delay_->delay.GetValue(), 0.5f);
  ReadState(delay_, "delay 22050");
  EXPECT_EQ(delay_->delay.GetValue(), 0.5f);
  EXPECT_EQ(delay_->target_delay, 22050.0f);
  ReadState(delay_, "delay 5");
  // 5 still counts as seconds, and is then limited to the longest free delay of 3 s. Read as
  // samples it would be next to nothing.
  EXPECT_EQ(delay_->delay.GetValue(), 3.0f);
}

TEST_F(PingPongDelayTest, EchoesBounceBetweenTheChannels) {
  MakeFree(0.05f, 0.5f);  // 2205 samples
  const float gain = delay_->gain_left.current;
  const float wet = delay_->wet.GetValue();
  const auto out = Render({{}, Impulse(5000)}, 5000);
  EXPECT_EQ(out[0][0], 1.0f);  // dry 1
  EXPECT_NEAR(out[0][2205], wet * gain, 1e-6);
  EXPECT_LT(Peak(out[1], 0, 4410), 1e-12);
  // One delay later the echo comes back on the other side, scaled by the feedback.
  EXPECT_NEAR(out[1][4410], wet * 0.5f * gain, 1e-6);
  // The third echo would return to the left at 6615, beyond the 5000 frames rendered, so the left
  // side stays silent after the first.
  EXPECT_LT(Peak(out[0], 2206), 1e-12);
}

TEST_F(PingPongDelayTest, ALowCutoffFiltersTheEcho) {
  MakeFree(0.05f, 0);
  SendInt(delay_, sync_ping_pong_delay_cutoff, 0);  // 16 Hz
  const auto out = Render({{}, Impulse(2300)}, 2300);
  // The one-pole coefficient, 2 pi times cutoff over rate, about 0.00228. The filter's first
  // output is the input times this, so the echo starts very small and trails off.
  const float c = 16.0f / 44100 * 6.2831855f;
  EXPECT_NEAR(out[0][2205], delay_->wet.GetValue() * delay_->gain_left.current * c, 1e-7);
  EXPECT_GT(out[0][2206], 0.0f);  // the one-pole tail
}

TEST_F(PingPongDelayTest, CutoffPositionsComeBack) {
  // Positions map to hertz exponentially from 16 to 13962: position 64 gives 16 * 872.6^(64/127),
  // about 485.4. The tolerance is therefore relative to the frequency.
  const struct {
    int position;
    float hertz;
  } cases[] = {{0, 16}, {64, 485.4f}, {127, 13962}};
  for (const auto& c : cases) {
    SendInt(delay_, sync_ping_pong_delay_cutoff, c.position);
    EXPECT_NEAR(delay_->cutoff, c.hertz, c.hertz * 1e-4);
    EXPECT_EQ(Reported(delay_, sync_ping_pong_delay_cutoff), c.position);
  }
}

TEST_F(PingPongDelayTest, MixSetsWetAndDryTogether) {
  SendInt(delay_, sync_ping_pong_delay_mix, 127);
  EXPECT_FLOAT_EQ(delay_->wet.GetValue(), 1);
  EXPECT_FLOAT_EQ(delay_->dry.GetValue(), 0);
  EXPECT_EQ(Reported(delay_, sync_ping_pong_delay_mix), 127);
  // Both silent: no balance to report, and no division of zero by zero.
  SendInt(delay_, sync_ping_pong_delay_wet, 0);
  EXPECT_EQ(Reported(delay_, sync_ping_pong_delay_mix), 0);
}

TEST_F(PingPongDelayTest, FollowsTheClockAndGlidesToTheNoteLength) {
  Make("48000 1024 Delay");
  // 120 beats per minute at 48 kHz: a tick every 100 samples.
  const int frames = 12001;
  std::vector<float> clock(frames);
  for (int i = 0; i < frames; ++i) clock[i] = (i % 100) < 50 ? 1.0f : 0.0f;
  Render({clock}, 12001);
  EXPECT_EQ(delay_->measured_period, 6000);
  EXPECT_EQ(delay_->target_delay, 24000.0f);  // steps 14: a quarter note
  EXPECT_GT(delay_->glide_steps, 47000);  // a second from the last measurement
  // The clock stops: no new measurement restarts the glide, which lands after the second.
  Render({}, delay_->glide_steps);
  EXPECT_EQ(delay_->glide_steps, 0);
  // The glide ends within 0.3 percent of the distance covered, about 193 samples. The next sample
  // sets the target exactly, as the last check shows.
  EXPECT_NEAR(delay_->current_delay, 24000.0f, 0.003 * (88200 - 24000));
  Render({}, 1);
  EXPECT_EQ(delay_->current_delay, 24000.0f);
}

TEST_F(PingPongDelayTest, SwitchingOnAfterABypassClearsTheLines) {
  MakeFree(0.05f, 0.9f);
  // 1000 frames are fewer than the delay of 2205, so the impulses are still inside the lines when
  // the module is switched off.
  Render({{}, Impulse(1000), Impulse(1000)}, 1000);
  SendInt(delay_, sync_ping_pong_delay_on, 0);
  const auto bypassed = Render({{}, Impulse(10, 0.25f)}, 10);
  EXPECT_EQ(bypassed[0][0], 0.25f);
  EXPECT_EQ(Reported(delay_, sync_ping_pong_delay_on), 0);
  SendInt(delay_, sync_ping_pong_delay_on, 1);
  // 6000 frames of silence span the places where the first two echoes would come out, 2205 and
  // 4410.
  EXPECT_LT(Peak(Render({}, 6000)[0]), 1e-12);
}

TEST_F(PingPongDelayTest, StateRoundTripsWithItsKeyColumns) {
  ReadState(delay_, "steps_param 0 delay 8411.41 feedback 0.390625 cutoff 3309.29 "
                    "angle 0.606299 mix 0.393701 sync 0 bypass 0");
  EXPECT_FALSE(delay_->sync);
  EXPECT_EQ(Reported(delay_, sync_ping_pong_delay_cutoff), 100);
  // 0.390625 is 50/128.
  EXPECT_EQ(Reported(delay_, sync_ping_pong_delay_feedback), 50);
  const std::string text = WriteState(delay_);
  EXPECT_NE(text.find("   steps_param  0\n"), std::string::npos) << text;
  // The delay is held in seconds, about 0.19 here, but written back in samples. The state reader
  // takes numbers above 5 that way.
  EXPECT_NE(text.find("   delay        8411.41\n"), std::string::npos) << text;
  ReadState(delay_, text);
  EXPECT_EQ(WriteState(delay_), text);
}

}  // namespace
