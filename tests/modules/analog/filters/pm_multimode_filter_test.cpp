#include "modules/analog/filters/pm_multimode_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kiv/core/kiv_fpu_guard.h"
#include "modules/analog/filters/vowel_table.h"
#include "tests/modules/analog/module_test_support.h"
#include "tests/support/module_runner.h"
#include "tests/support/signal_measure.h"

namespace {

constexpr int kRate = 44100;

t_pm_multimode_filter* FilterOf(ModuleRunner& runner) {
  return static_cast<t_pm_multimode_filter*>(runner.module());
}

ModuleRunner* NewFilter(const std::string& state) {
  auto* runner = new ModuleRunner(pm_multimode_filter_create("44100 1024 Filter"));
  ReadState(runner->module(), state);
  // Glides start from the settings now in place.
  runner->module()->slots.reset(runner->module());
  return runner;
}

// The gain of a steady tone through the filter, with a constant cutoff modulation on input 2.
double ToneGain(ModuleRunner& runner, double frequency, float modulation = 0) {
  runner.module()->slots.reset(runner.module());
  const int frames = 4096 + static_cast<int>(4 * kRate / frequency);
  std::vector<float> tone = render_sine(frequency, kRate, frames);
  const std::vector<std::vector<float>> out =
      runner.render({tone, std::vector<float>(static_cast<size_t>(frames), modulation)}, frames);
  const std::vector<float> tail(out[0].end() - 2048, out[0].end());
  return tone_amplitude(tail, frequency, kRate);
}

// The frequency where the gain falls through -3 dB, by bisection between cutoff / 2 and 2 x cutoff.
double MinusThreeDecibelPoint(ModuleRunner& runner, double cutoff, float modulation = 0) {
  double low = cutoff / 2, high = std::min(2 * cutoff, 0.49 * kRate);
  for (int step = 0; step < 14; ++step) {
    const double middle = std::sqrt(low * high);
    (to_decibels(ToneGain(runner, middle, modulation)) > -3.0103 ? low : high) = middle;
  }
  return std::sqrt(low * high);
}

TEST(PmMultimodeFilter, LowPassFallsThreeDecibelsAtItsCutoff) {
  KivFpuGuard guard;
  // Q 1/sqrt 2 in one section, or a square root of it in each of two, is -3 dB at the corner.
  for (const char* resp : {"resp 0", "resp 1"}) {
    for (float cutoff : {100.0f, 300.0f, 1000.0f, 3000.0f, 10000.0f}) {
      std::unique_ptr<ModuleRunner> runner(NewFilter(
          std::string(resp) + "\nresonance 0.70710678\ncutoff " + std::to_string(cutoff)));
      const float set = FilterOf(*runner)->cutoff.GetValue();
      EXPECT_NEAR(MinusThreeDecibelPoint(*runner, set) / set, 1, 0.02) << resp << " " << cutoff;
    }
  }
}

TEST(PmMultimodeFilter, KeyboardTrackingOfOneDoublesTheCutoffPerOctave) {
  KivFpuGuard guard;
  std::unique_ptr<ModuleRunner> runner(
      NewFilter("resp 0\nresonance 0.70710678\ncutoff 1000\nkbd_cutoff 1"));
  ASSERT_EQ(FilterOf(*runner)->kbd_cutoff.GetValue(), 1.0f);
  const float set = FilterOf(*runner)->cutoff.GetValue();
  EXPECT_NEAR(MinusThreeDecibelPoint(*runner, 2 * set, 1.0f) / (2 * set), 1, 0.02);
}

TEST(PmMultimodeFilter, SwitchedOffCopiesTheInputExactly) {
  KivFpuGuard guard;
  std::unique_ptr<ModuleRunner> runner(NewFilter("on_off 0\ndrive 3\ntype 2"));
  std::vector<float> input = render_sine(440, kRate, 3000, 3.0);
  EXPECT_EQ(runner->render_mono(input), input);
}

TEST(PmMultimodeFilter, SectionsFollowTypeResponseAndClamps) {
  KivFpuGuard guard;
  // 24 dB/octave low-pass at resonance 100: Q 10 in each section.
  std::unique_ptr<ModuleRunner> runner(NewFilter("resp 1\nresonance 100\ncutoff 1000"));
  runner->render_mono(std::vector<float>(1));
  const float w = FilterOf(*runner)->cutoff.GetValue() / kRate * kTwoPi;
  EXPECT_NEAR(FilterOf(*runner)->sections[0].a0.current, 1 + std::sin(w) / 20, 1e-5);
  // 22 kHz at 44.1 kHz clamps to 0.9 pi.
  runner.reset(NewFilter("cutoff 22000"));
  runner->render_mono(std::vector<float>(1));
  EXPECT_FLOAT_EQ(FilterOf(*runner)->sections[0].a1.current, -2 * std::cos(2.8274333f));
  // The band-pass peaks at Q: resonance 4, 12 dB.
  runner.reset(NewFilter("type 1\nresp 0\nresonance 4\ncutoff 1000"));
  EXPECT_NEAR(ToneGain(*runner, FilterOf(*runner)->cutoff.GetValue()), 4, 0.02);
}

TEST(PmMultimodeFilter, AModulationJumpMutesHoldsThenFadesBackIn) {
  KivFpuGuard guard;
  std::unique_ptr<ModuleRunner> runner(NewFilter("kbd_cutoff 1"));
  t_pm_multimode_filter* f = FilterOf(*runner);
  const int fade = static_cast<int>(kRate * 0.0025);  // 110
  const int hold = static_cast<int>(kRate * 0.005);   // 220
  auto step = [&](float modulation) { runner->render({{1.0f}, {modulation}}, 1); };
  for (int i = 0; i < 500; ++i) step(0);
  ASSERT_EQ(f->input_gain.current, 1.0f);

  // Exactly 1/13 is no jump.
  step(1.0f / 13);
  EXPECT_EQ(f->input_gain.remaining, 0);
  EXPECT_EQ(f->input_gain.current, 1.0f);

  step(1.0f / 13 + 1.0f / 12);
  std::vector<float> gains{f->input_gain.current};
  for (int i = 0; i < hold + fade + 5; ++i) {
    step(1.0f / 13 + 1.0f / 12);
    gains.push_back(f->input_gain.current);
  }
  // Down over 2.5 ms, silent until the recomputation hold + 1 frames after the jump, up again.
  EXPECT_GT(gains[fade - 2], 0.0f);
  EXPECT_EQ(gains[fade - 1], 0.0f);
  EXPECT_EQ(gains[hold], 0.0f);
  EXPECT_GT(gains[hold + 1], 0.0f);
  EXPECT_LT(gains[hold + fade - 1], 1.0f);
  EXPECT_EQ(gains[hold + fade], 1.0f);
}

// A filter whose voice paused (it did not run while its LFO moved on) takes the modulation as
// it stands when it resumes: no mute, and its coefficients in place from the first frame.
TEST(PmMultimodeFilter, ResumingAfterAPauseTakesTheModulationWithoutMuting) {
  KivFpuGuard guard;
  std::unique_ptr<ModuleRunner> runner(NewFilter("kbd_cutoff 1"));
  t_pm_multimode_filter* f = FilterOf(*runner);
  auto step = [&](float modulation) { runner->render({{1.0f}, {modulation}}, 1); };
  for (int i = 0; i < 500; ++i) step(0);
  pm_multimode_filter_resume(runner->module());
  step(0.5f);  // half an octave further on
  EXPECT_EQ(f->input_gain.current, 1.0f);
  EXPECT_EQ(f->input_gain.target, 1.0f);
  const float resumed_w = f->w;
  std::unique_ptr<ModuleRunner> steady(NewFilter("kbd_cutoff 1"));
  for (int i = 0; i < 500; ++i) steady->render({{1.0f}, {0.5f}}, 1);
  EXPECT_EQ(resumed_w, FilterOf(*steady)->w);
  EXPECT_EQ(f->sections[0].b0.current, FilterOf(*steady)->sections[0].b0.current);
  // Without the resume the same change is a jump and mutes.
  step(1.0f);
  EXPECT_EQ(f->input_gain.target, 0.0f);
}

TEST(PmMultimodeFilter, FormantModeReadsTheVowelTable) {
  KivFpuGuard guard;
  std::unique_ptr<ModuleRunner> runner(NewFilter("type 4\nresp 0\ncutoff 22000"));
  ReadState(runner->module(), "resonance 0.1");  // position 0
  runner->module()->slots.reset(runner->module());
  // The first recomputation snaps the bands; the band gains are read before that snap, so the
  // table's gains sound from the second one on.
  runner->render_mono(std::vector<float>(32));
  t_pm_multimode_filter* f = FilterOf(*runner);
  ASSERT_EQ(f->cutoff.GetPosition(), 127);
  const vowel_row& first = vowel_table()[0];
  for (int band = 0; band < 3; ++band) {
    const float angle = first.frequency[band] / kRate * kTwoPi;
    EXPECT_NEAR(f->sections[band].b0.current, std::sin(angle) / 40, 1e-6) << band;
    EXPECT_NEAR(f->band_gains[band], 8 * std::sqrt(20.0f) * first.gain[band], 1e-4) << band;
  }
  // Back to low-pass: the section gain ramps from the band gain to 1 over 30 frames.
  SendInt(runner->module(), pm_multimode_filter_type, 0);
  runner->render_mono(std::vector<float>(31));  // through the next recomputation
  EXPECT_EQ(f->sections[0].gain.remaining, 29);
  runner->render_mono(std::vector<float>(28));
  EXPECT_GT(f->sections[0].gain.current, 1.0f);
  runner->render_mono(std::vector<float>(1));
  EXPECT_EQ(f->sections[0].gain.current, 1.0f);
}

TEST(PmMultimodeFilter, ASlaveFollowsItsMastersCutoffPath) {
  KivFpuGuard guard;
  std::unique_ptr<ModuleRunner> master(NewFilter("cutoff 500"));
  std::unique_ptr<ModuleRunner> slave(NewFilter("cutoff 5000\nslave_mode 1"));
  const t_control_args args = control_args_object(master->module());
  EXPECT_EQ(slave->module()->slots.query(slave->module(), control_external_value), 1);
  slave->module()->slots.control(slave->module(), control_external_value, &args);
  master->render({{0.0f}, std::vector<float>(100, 0.5f)}, 100);
  slave->render({}, 100);
  // The slave takes the master's angle and modulation, plus its own offset in octaves.
  const float offset = (FilterOf(*slave)->cutoff.GetPosition() - 64) * 0.03125f;
  EXPECT_EQ(FilterOf(*slave)->w, FilterOf(*master)->w);
  EXPECT_EQ(FilterOf(*slave)->modulation_history[0], 0.0f + offset);
  const t_control_args itself = control_args_object(slave->module());
  slave->module()->slots.control(slave->module(), control_external_value, &itself);
  EXPECT_EQ(FilterOf(*slave)->master, nullptr);
}

TEST(PmMultimodeFilter, NoParameterOrModulationExtremeGivesAnAbnormalSampleAtAnyRate) {
  KivFpuGuard guard;
  for (const char* header : {"8000 1024 Filter", "44100 1024 Filter", "192000 1024 Filter"}) {
    ModuleRunner runner(pm_multimode_filter_create(header));
    const int frames = 1500;
    std::vector<float> audio = render_sine(3000, kRate, frames, 4.0);
    const std::vector<float> fast = ExtremeModulation(frames, 40, 7);
    const std::vector<float> slow = ExtremeModulation(frames, 8, 400);
    const std::string failure = SweepParameterExtremes(runner.module(), [&] {
      return runner.render({audio, fast, slow, fast, slow, fast, slow}, frames);
    });
    EXPECT_EQ(failure, "") << header;
  }
}

}  // namespace
