/*
 * Drives the three-band equalizer as a module: a header string creates it, state text or messages
 * set it, and mono signals run through it. The tests then judge either the output samples or the
 * coefficients and ramps read through Eq(). The module keeps its memories and glides from one
 * render to the next, so the order of settings and renders within a test matters.
 */
#include "modules/analog/filters/eq_3band.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kiv/core/kiv_fpu_guard.h"
#include "tests/modules/analog/module_test_support.h"
#include "tests/support/module_runner.h"
#include "tests/support/signal_measure.h"

namespace {

constexpr int kRate = 44100;

t_eq_3band* Eq(ModuleRunner& runner) { return static_cast<t_eq_3band*>(runner.module()); }

// A steady tone's gain through the equalizer once every glide has ended.
double SteadyGain(ModuleRunner& runner, double frequency) {
  std::vector<float> input(6000);
  // A cosine is 1 throughout at frequency 0 and alternates between 1 and -1 at half the rate,
  // where a sine would be practically zero at each sample and leave nothing to measure.
  for (size_t i = 0; i < input.size(); ++i)
    input[i] =
        static_cast<float>(std::cos(2 * kSignalPi * frequency / kRate * static_cast<double>(i)));
  const std::vector<float> output = runner.render_mono(input);
  // At these two frequencies the last output sample over the last input sample is already the
  // gain. Elsewhere the amplitude is measured over the last 2048 samples, after 3952 for settling,
  // and equals the gain because the input has amplitude 1.
  if (frequency == 0 || frequency == kRate / 2) return std::fabs(output.back() / input.back());
  const std::vector<float> tail(output.end() - 2048, output.end());
  return tone_amplitude(tail, frequency, kRate);
}

TEST(Eq3Band, WithUnityGainsPassesTheInputTimesTheAmplitude) {
  KivFpuGuard guard;
  ModuleRunner runner(eq_3band_create("44100 1024 Eq"));
  ASSERT_NE(runner.module(), nullptr);
  EXPECT_STREQ(runner.module()->type_name, "eq_3band");
  EXPECT_STREQ(runner.module()->instance_name, "Eq");
  ReadState(runner.module(), "amplitude 0.5");
  const std::vector<float> input = render_sine(440, kRate, 2000);
  const std::vector<float> output = runner.render_mono(input, 300);
  // The coefficients glide from the rest state over the first 30 samples; what that left in the
  // shelves' memories has died away by sample 1500.
  for (size_t i = 1500; i < input.size(); ++i) ASSERT_NEAR(output[i], 0.5f * input[i], 1e-5) << i;
}

TEST(Eq3Band, ShelvesReachTheirGainsAtDcAndNyquistAndThePeakItsDepth) {
  KivFpuGuard guard;
  ModuleRunner runner(eq_3band_create("44100 1024 Eq"));
  ReadState(runner.module(),
                   "low_gain 31.6228\nhigh_gain 0.0334\npeak_gain 0.1\npeak_cutoff 1000\n"
                   "peak_Q 2\nlow_cutoff 100\nhigh_cutoff 8000");
  // Shelves and peak overlap a little at each other's corners; at the ends each shelf rules.
  EXPECT_NEAR(SteadyGain(runner, 0) / 31.6228, 1, 1e-3);
  EXPECT_NEAR(SteadyGain(runner, kRate / 2) / 0.0334, 1, 1e-3);
  // The peak settings are not named here and must survive this read: the next line still expects
  // the depth of 0.1 at 1000 Hz. The shelves go to 1 so that their skirts do not shift that
  // figure.
  ReadState(runner.module(), "low_gain 1\nhigh_gain 1");
  EXPECT_NEAR(SteadyGain(runner, 1000) / 0.1, 1, 1e-3);
  ReadState(runner.module(), "peak_gain 10");
  EXPECT_NEAR(SteadyGain(runner, 1000) / 10, 1, 1e-3);
}

TEST(Eq3Band, ANewCutoffGlidesEveryCoefficientForThirtySamples) {
  KivFpuGuard guard;
  ModuleRunner runner(eq_3band_create("44100 1024 Eq"));
  // Lets the first glide from the rest state finish, so that the copy below holds settled
  // coefficients.
  runner.render_mono(std::vector<float>(100));
  const smoothed_biquad before = Eq(runner)->bands.low;
  SendFloat(runner.module(), eq_3band_low_cutoff, 100);
  // Copied before another sample runs, while the increment and target are those of the fresh
  // glide.
  const smoothed_biquad aimed = Eq(runner)->bands.low;
  EXPECT_NE(aimed.b0.target, before.b0.current);
  std::vector<float> b0;
  for (int i = 0; i < 31; ++i) {
    b0.push_back(Eq(runner)->bands.low.b0.current);
    runner.render_mono(std::vector<float>(1));
  }
  // b0[i] is the value after i samples. The step into b0[30] is left out here, since it must land
  // exactly on the target whatever rounding the earlier steps have gathered.
  for (int i = 1; i < 30; ++i) EXPECT_NEAR(b0[i] - b0[i - 1], aimed.b0.increment, 1e-6) << i;
  EXPECT_EQ(b0[30], aimed.b0.target);
  EXPECT_EQ(Eq(runner)->bands.low.a1.current, aimed.a1.target);
  // The same value again starts nothing.
  SendFloat(runner.module(), eq_3band_low_cutoff, 100);
  EXPECT_EQ(Eq(runner)->bands.low.b0.remaining, 0);
}

TEST(Eq3Band, AmplitudeGlidesByMessageAndJumpsFromState) {
  KivFpuGuard guard;
  ModuleRunner runner(eq_3band_create("44100 1024 Eq"));
  SendInt(runner.module(), eq_3band_amplitude, 0);
  EXPECT_EQ(Eq(runner)->amplitude_ramp.remaining, kEqAmplitudeRampLength);
  // The ramp takes 4000 samples: after 3999 it is still above zero, and one more brings it to
  // exactly zero.
  runner.render_mono(std::vector<float>(3999));
  EXPECT_GT(Eq(runner)->amplitude_ramp.current, 0.0f);
  runner.render_mono(std::vector<float>(1));
  EXPECT_EQ(Eq(runner)->amplitude_ramp.current, 0.0f);
  ReadState(runner.module(), "amplitude 2");
  EXPECT_EQ(Eq(runner)->amplitude_ramp.current, 2.0f);
  EXPECT_EQ(Eq(runner)->amplitude_ramp.remaining, 0);
}

TEST(Eq3Band, SwitchedOffPassesTheInputExactlyAndFreezes) {
  KivFpuGuard guard;
  ModuleRunner runner(eq_3band_create("44100 1024 Eq"));
  ReadState(runner.module(), "low_gain 4");
  // Fills the filter memories, so that there is something to hold while the module is off.
  runner.render_mono(render_sine(100, kRate, 500));
  ReadState(runner.module(), "on_off 0");
  // Taken after switching off, so only the bypassed render could make the memories differ; a
  // filter still running underneath would follow the 300 Hz tone.
  const t_eq_3band frozen = *Eq(runner);
  const std::vector<float> input = render_sine(300, kRate, 700);
  EXPECT_EQ(runner.render_mono(input), input);
  EXPECT_EQ(Eq(runner)->bands.x1, frozen.bands.x1);
  EXPECT_EQ(Eq(runner)->bands.u2, frozen.bands.u2);
}

TEST(Eq3Band, NoParameterExtremeGivesAnAbnormalSampleAtAnyRate) {
  KivFpuGuard guard;
  for (const char* header : {"8000 1024 Eq", "44100 1024 Eq", "192000 1024 Eq"}) {
    ModuleRunner runner(eq_3band_create(header));
    std::vector<float> loud = render_sine(3000, 44100, 2000, 4.0);
    // One spike far above the tone rings through the filters at each setting the sweep tries. An
    // empty string from the sweep means that it found no failure.
    loud[10] = 1e6f;
    const std::string failure =
        SweepParameterExtremes(runner.module(), [&] { return runner.render({loud}, 2000); });
    EXPECT_EQ(failure, "") << header;
  }
}

TEST(Eq3Band, RefusesAHeaderWithoutARate) {
  EXPECT_EQ(eq_3band_create("Eq"), nullptr);
  EXPECT_EQ(eq_3band_create("0 1024 Eq"), nullptr);
  EXPECT_EQ(eq_3band_create(nullptr), nullptr);
}

}  // namespace
