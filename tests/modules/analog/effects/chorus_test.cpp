/*
 * Drives one chorus module alone in a rig and checks its start values, cycle timing, mixing, delay
 * limits, messages and state text. The fixture builds a 44.1 kHz module before each test; a test
 * that needs another rate calls Make again, which replaces both rig and module. Settings go in as
 * state text or integer messages, Render then runs the process slot block by block, and the checks
 * read the collected outputs or the module's own fields. The module keeps its phase and settings
 * from one Render to the next, so the order of steps inside a test matters.
 */
#include "modules/analog/effects/pm_sync_chorus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "kiv/core/kiv_fpu_guard.h"
#include "modules/analog/common/sine_polynomial.h"
#include "tests/support/wired_rig.h"
#include "tests/modules/analog/effect_test_support.h"

namespace {

class ChorusTest : public ::testing::Test {
 protected:
  void SetUp() override { Make("44100 1024 Chorus"); }

  void Make(const char* header) {
    rig_ = std::make_unique<WiredRig>();
    chorus_ = rig_->AddAlone<t_pm_sync_chorus>(pm_sync_chorus_create(header));
    ASSERT_NE(chorus_, nullptr);
  }

  // Inputs: clock, left, right.
  std::vector<std::vector<float>> Render(const std::vector<std::vector<float>>& inputs,
                                         int frames, int block = WiredRig::kBlock) {
    return RenderBlocks(
        *rig_, chorus_, 1, 2, inputs, frames,
        [&](int n) { chorus_->slots.process(chorus_, n); }, block);
  }

  // Declared first, so it is constructed before the rig and destroyed after it.
  KivFpuGuard guard_;
  std::unique_ptr<WiredRig> rig_;
  t_pm_sync_chorus* chorus_ = nullptr;
};

// The steps are radians per sample: at 44100 Hz, 0.05 is about 351 Hz and 0.31 about 2176 Hz. The
// peak stays below 1.3.
std::vector<float> Tone(int frames) {
  std::vector<float> tone(frames);
  for (int i = 0; i < frames; ++i) tone[i] = std::sin(0.05f * i) + 0.3f * std::sin(0.31f * i);
  return tone;
}

// The argument is a fraction of a cycle, not radians. The approximation peaks at 0.99984 instead
// of 1, so the quarter points are pinned tightly while the whole curve gets the looser 0.016.
TEST(ChorusSine, IsCloseToASine) {
  EXPECT_EQ(sine_polynomial(0), 0.0f);
  EXPECT_NEAR(sine_polynomial(0.25f), 0.99984f, 1e-5);
  EXPECT_NEAR(sine_polynomial(0.5f), 0.0f, 1e-5);
  EXPECT_NEAR(sine_polynomial(0.75f), -0.99984f, 1e-5);
  for (float f = 0; f <= 1; f += 0.01f) EXPECT_NEAR(sine_polynomial(f), std::sin(6.2831853f * f), 0.016);
}

TEST(ChorusLines, GrowWithTheSampleRate) {
  EXPECT_EQ(pm_sync_chorus_line_length(22050), 8192);
  EXPECT_EQ(pm_sync_chorus_line_length(44100), 16384);
  EXPECT_EQ(pm_sync_chorus_line_length(192000), 65536);
  for (float rate : {8000.f, 44100.f, 96000.f, 192000.f, 384000.f}) {
    // The line has to hold the longest delay, 0.15 s, plus the deepest sweep, 0.05 s, and 8 spare
    // samples. At 44100 Hz that is 8828, and the expected 16384 is the next power of two.
    EXPECT_GE(pm_sync_chorus_line_length(rate), (0.15f + 0.05f) * rate + 8) << rate;
  }
}

TEST_F(ChorusTest, StartsSynchronisedToTheTransport) {
  EXPECT_EQ(chorus_->steps, 7);
  EXPECT_EQ(chorus_->clock_source, 1);
  EXPECT_EQ(chorus_->cycle_ticks, 1440);
  EXPECT_EQ(chorus_->tempo, 120.0f);
  EXPECT_EQ(chorus_->alt_tempo.GetValue(), 120.0f);
  EXPECT_EQ(chorus_->write_index, 1764);  // 0.04 s
  EXPECT_EQ(chorus_->right_base, 740);
}

TEST_F(ChorusTest, FreeRunningAt120CyclesEvery03Seconds) {
  ReadState(chorus_, "steps_param 0");
  EXPECT_EQ(chorus_->clock_source, 0);
  // The 1440 ticks of steps 7 last 3 s at tempo 120, which is 480 ticks a second, so 144 ticks
  // last 0.3 s or 13230 samples.
  EXPECT_EQ(chorus_->cycle_ticks, 144);
  std::vector<int> cycle_starts;
  float previous = chorus_->phase;
  // Rendering one sample at a time places each phase wrap to the sample. The count covers three
  // full cycles, so three wraps turn up whatever phase the module starts at.
  for (int i = 0; i < 3 * 13230 + 200; ++i) {
    Render({}, 1, 1);
    if (chorus_->phase < previous) cycle_starts.push_back(i);
    previous = chorus_->phase;
  }
  ASSERT_GE(cycle_starts.size(), 3u);
  // Distances between wraps are compared, since the first wrap depends on the starting phase.
  for (size_t k = 1; k < cycle_starts.size(); ++k) {
    EXPECT_NEAR(cycle_starts[k] - cycle_starts[k - 1], 13230, 2) << k;  // 0.3 s
  }
}

TEST_F(ChorusTest, SynchronisedCycleSpansTheNoteLength) {
  Make("48000 1024 Chorus");
  // The transport at 120 beats per minute: a tick every 100 samples; steps 7 is 24 sixteenths,
  // 1440 ticks or 3 s. Blocks of one tick, the phase looked at after each.
  std::vector<float> tick(100);
  // One rising edge per 100 samples. 48000 Hz is chosen because 480 ticks a second then come to a
  // whole number of samples; at 44100 Hz a tick would be 91.875.
  for (int i = 0; i < 50; ++i) tick[i] = 1;
  std::vector<int> cycle_starts;
  float previous = chorus_->phase;
  for (int block = 0; block < 3 * 1440 + 10; ++block) {
    Render({tick}, 100, 100);
    if (chorus_->phase < previous) cycle_starts.push_back(block);
    previous = chorus_->phase;
  }
  ASSERT_GE(cycle_starts.size(), 2u);
  for (size_t k = 1; k < cycle_starts.size(); ++k) {
    EXPECT_EQ(cycle_starts[k] - cycle_starts[k - 1], 1440) << k;
  }
}

// High feedback and the deepest sweep put plenty of signal into the lines, so the exact comparison
// catches the smallest leak of the delayed part into a dry mix.
TEST_F(ChorusTest, MixZeroPassesTheInputExactlyInEveryMode) {
  const std::vector<float> tone = Tone(3000);
  for (int mode : {0, 1, 2}) {
    ReadState(chorus_, "mix 0 feedback 0.999 depth 0.05 delay 0.1 mode " + std::to_string(mode));
    const auto out = Render({{}, tone, tone}, 3000);
    for (int i = 0; i < 3000; ++i) {
      ASSERT_EQ(out[0][i], tone[i]) << mode << " " << i;
      ASSERT_EQ(out[1][i], tone[i]) << mode << " " << i;
    }
  }
}

TEST_F(ChorusTest, FullSpreadSwapsTheChannelsInMode0ButNotInMode2) {
  const std::vector<float> tone = Tone(4000);
  ReadState(chorus_, "mix 1 spread 1 feedback 0.01 mode 0");
  auto out = Render({{}, tone, {}}, 4000);
  EXPECT_LT(Peak(out[0]), 1e-6);
  EXPECT_GT(Peak(out[1]), 0.5f);
  ReadState(chorus_, "mode 2");
  EXPECT_EQ(chorus_->mode, 2);
  // Mode 0 has just filled the lines. Without the reset its remains could still reach the right
  // output, which is expected to be silent below.
  chorus_->slots.reset(chorus_);
  out = Render({{}, tone, {}}, 4000);
  EXPECT_GT(Peak(out[0]), 0.5f);
  EXPECT_LT(Peak(out[1]), 1e-6);
}

// Delay and depth are both 0.001 s, 44.1 samples. The sweep may not use all of the delay: mode 0
// allows 0.95 of it, 41.9 samples, and mode 1 allows 0.399, 17.6 samples.
TEST_F(ChorusTest, SweepDepthIsLimitedByTheDelay) {
  ReadState(chorus_, "mode 0 depth 0.001 delay 0.001");
  EXPECT_NEAR(pm_sync_chorus_sweep_depth(chorus_), 0.95f * 44.1f, 1e-3);
  SendInt(chorus_, pm_sync_chorus_mode, 1);
  EXPECT_NEAR(pm_sync_chorus_sweep_depth(chorus_), 0.399f * 44.1f, 1e-3);
}

TEST_F(ChorusTest, TempoMessages) {
  SendInt(chorus_, pm_sync_chorus_tempo_coarse, 91);
  // The stored tempo is one above the message position, and the report takes the one off again.
  EXPECT_EQ(chorus_->tempo_coarse, 92);
  EXPECT_EQ(Reported(chorus_, pm_sync_chorus_tempo_coarse), 91);
  SendInt(chorus_, pm_sync_chorus_alt_tempo, 102);
  const float value = chorus_->alt_tempo.GetValue();  // 93.5...: coarse 93, fine 5
  EXPECT_EQ(chorus_->tempo_coarse, static_cast<int>(value));
  EXPECT_EQ(chorus_->tempo_fine, static_cast<int>((value - std::trunc(value)) * 10));
  EXPECT_FLOAT_EQ(chorus_->tempo, chorus_->tempo_coarse + chorus_->tempo_fine * 0.1f);
  // Nothing is sent after the value was read, so the control itself must already hold the tempo
  // rounded to tenths, in step with the coarse and fine parts.
  EXPECT_FLOAT_EQ(chorus_->alt_tempo.GetValue(), chorus_->tempo);
}

// At 192 kHz the longest delay with the deepest sweep still fits the lines: the first echo of
// an impulse comes no earlier than the delay less the depth.
TEST_F(ChorusTest, TheLongestDelayNeverWrapsAt192kHz) {
  Make("192000 1024 Chorus");
  ReadState(chorus_, "steps_param 0 mix 1 delay 0.15 depth 0.05 feedback 0.01 mode 0");
  const auto out = Render({{}, Impulse(1), Impulse(1)}, 40000);
  // The delay is 28800 samples and the depth 9600, so no echo is due before 19200; 4 samples are
  // left as margin. The latest one, at 38400, still falls inside the 40000 frames rendered.
  EXPECT_LT(Peak(out[0], 0, 0.1 * 192000 - 4), 1e-9);
  EXPECT_GT(Peak(out[0]), 0.1f);
}

TEST_F(ChorusTest, StateRoundTripsWithItsKeyColumns) {
  ReadState(chorus_, "clock_source_param 0 tempo_coarse_param 92 tempo_fine_param 5 "
                     "steps_param 0 delay 0.00313981 mix 0.677165 spread 0.5 "
                     "depth 0.000554384 feedback 0.0160206 mode 1");
  EXPECT_FLOAT_EQ(chorus_->tempo, 92.5f);
  const std::string text = WriteState(chorus_);
  EXPECT_NE(text.find("   tempo_coarse_param   92\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   mode                 1\n"), std::string::npos) << text;
  // Texts are compared instead of fields, because writing rounds the values: what was printed once
  // must read back and print the same.
  ReadState(chorus_, text);
  EXPECT_EQ(WriteState(chorus_), text);
}

}  // namespace
