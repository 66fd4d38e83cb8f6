/*
 * Renders an LFO module offline and checks its samples, its fields and its state text. Each test
 * builds a fresh module from a creation string plus state lines, may change it with integer
 * messages, then renders blocks whose inputs are, in order, clock, gate and two modulation
 * signals. The module keeps its phase and settings between renders, so a second render continues
 * where the first stopped. Expected sample positions are worked out from the rate, the clock
 * period and the number of periods per cycle.
 */
#include "modules/analog/filters/pm_sync_lfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "kiv/core/kiv_fpu_guard.h"
#include "tests/modular/test_modules.h"
#include "tests/modules/analog/module_test_support.h"
#include "tests/support/module_runner.h"

namespace {

// Must equal the rate in the creation string below, because the tests turn seconds into sample
// indices with it.
constexpr int kRate = 44100;

// The runner keeps ownership, so the pointer is good only while the runner lives.
t_pm_sync_lfo* LfoOf(ModuleRunner& runner) { return static_cast<t_pm_sync_lfo*>(runner.module()); }

// As the instrument graph sets it up: its default lines read through the state reader.
std::unique_ptr<ModuleRunner> NewLfo(const std::string& state = "") {
  auto runner = std::make_unique<ModuleRunner>(pm_sync_lfo_create("44100 1024 Filter_Lfo"));
  // The caller's lines come last so that they override a default of the same name, as the test
  // with a pulse width of 0 needs.
  ReadState(
      runner->module(),
      "wave_polarity_param 0\npulse_width_param 64\nphase 0\ndo_reset_on_gate 0\n" + state);
  return runner;
}

// The transport's clock: `period` samples a tick, high for the first half.
std::vector<float> Clock(int frames, int period) {
  std::vector<float> clock(static_cast<size_t>(frames));
  // The first tick rises at frame 0. An odd period rounds the high part down: with 13, frames 0 to
  // 5 are high and 6 to 12 low.
  for (int i = 0; i < frames; ++i)
    clock[static_cast<size_t>(i)] = i % period < period / 2 ? 1.0f : 0.0f;
  return clock;
}

// High from `from` up to but not including `to`; the default end keeps the gate high to the last
// frame.
std::vector<float> Gate(int frames, int from, int to = INT32_MAX) {
  std::vector<float> gate(static_cast<size_t>(frames));
  for (int i = from; i < frames && i < to; ++i) gate[static_cast<size_t>(i)] = 1;
  return gate;
}

// The earlier sample must be strictly negative, so a wave that starts at exactly 0 is not counted
// at its start.
int RisingZeroCrossings(const std::vector<float>& signal) {
  int count = 0;
  for (size_t i = 1; i < signal.size(); ++i) count += signal[i - 1] < 0 && signal[i] >= 0 ? 1 : 0;
  return count;
}

TEST(PmSyncLfo, FreeModeAtTempo120MakesTwoCyclesASecond) {
  KivFpuGuard guard;
  auto runner = NewLfo("steps_param 0");
  ASSERT_EQ(LfoOf(*runner)->clock_source, 0);
  EXPECT_EQ(LfoOf(*runner)->alt_tempo.GetValue(), 120.0f);
  // One cycle is 22050 samples, so the sixth crossing is due near sample 132300; the extra 2000
  // frames make sure it is rendered.
  const std::vector<float> out = runner->render({}, 3 * kRate + 2000)[0];
  // A sine from 0 crosses upward at the start of each later cycle: 6 cycles in 3 s.
  EXPECT_EQ(RisingZeroCrossings(out), 6);
  EXPECT_NEAR(out[kRate / 8], 1, 0.02);  // a quarter of the first cycle
  // The same point one cycle later, which shows that the phase wraps without drifting.
  EXPECT_NEAR(out[kRate / 2 + kRate / 8], 1, 0.02);
  // The sine shape stays within 0.016 of sin 2 pi x.
  for (float x = 0; x < 1; x += 0.01f)
    EXPECT_NEAR(lfo_sine_polynomial(x), std::sin(2 * 3.14159265 * x), 0.016) << x;
}

TEST(PmSyncLfo, SyncedStepsLockTheCycleToClockPeriods) {
  KivFpuGuard guard;
  struct Case {
    int steps, periods;
  };
  // The two cases give cycles of 240 * 92 = 22080 and 10 * 92 = 920 samples.
  for (const Case& c : {Case{14, 240}, Case{24, 10}}) {
    auto runner = NewLfo("steps_param " + std::to_string(c.steps) + "\nwave_type_param 1");
    const t_pm_sync_lfo* lfo = LfoOf(*runner);
    EXPECT_EQ(lfo->periods_per_cycle, c.periods);
    EXPECT_EQ(lfo->clock_source, 1);
    // 92 samples a tick is about 120 beats per minute at 240 ticks a quarter note.
    const int period = 92, cycle = c.periods * period;
    // The comparison below reads up to sample 3 * cycle, so the five further periods keep it
    // inside the buffer.
    const int frames = 3 * cycle + 5 * period;
    const std::vector<float> out = runner->render({Clock(frames, period)}, frames)[0];
    // After the first cycle (which starts before any period is known) the wave repeats exactly
    // with the clock: a triangle from +1 down to -1 and back each cycle, restarting at the tick.
    const int start = cycle + 1;
    EXPECT_NEAR(out[start], 1, 0.05) << c.steps;
    for (int i = start; i < start + cycle; i += 7) ASSERT_NEAR(out[i], out[i + cycle], 0.03) << i;
    // Equal cycles alone would also pass for a constant output; the minimum shows that the
    // triangle makes its full swing.
    float low = 1;
    for (int i = start; i < start + cycle; ++i) low = std::min(low, out[i]);
    EXPECT_NEAR(low, -1, 0.05);
  }
}

TEST(PmSyncLfo, AGateRestartsTheCycleAfterTheDelayAndFadesIn) {
  KivFpuGuard guard;
  auto runner = NewLfo("steps_param 0\nwave_type_param 2\nenv_delay 1\nenv_fade 0.5");
  // The default state turns this off, and without it the gate would not restart the cycle.
  SendInt(runner->module(), pm_sync_lfo_do_reset_on_gate, 1);
  runner->render({}, 3000);  // the phase runs on
  const int frames = 2 * kRate;
  // The empty first input holds the clock's place, so that the gate lands on the second input.
  const std::vector<float> out = runner->render({{}, Gate(frames, 0)}, frames)[0];
  // The end is inclusive: the delay of 1 s covers samples 0 to 44100, and sample 44101 is the
  // first with any fade, 1 / 22050.
  for (int i = 0; i <= kRate; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  const int fade = kRate / 2;
  // The rectangle ran on under the delay; it comes in linearly over the fade.
  EXPECT_NEAR(std::fabs(out[kRate + 1]), 1.0f / fade, 1e-6);
  // The rectangle has magnitude 1, so the absolute value is the fade's gain whichever half of the
  // wave is playing: 11025 / 22050 = 0.5.
  EXPECT_NEAR(std::fabs(out[kRate + fade / 2]), 0.5, 1e-3);
  EXPECT_EQ(std::fabs(out[kRate + fade + 10]), 1.0f);
}

TEST(PmSyncLfo, OnceHoldsAfterOneCycleUntilTheNextGate) {
  KivFpuGuard guard;
  auto runner = NewLfo("steps_param 24\nwave_type_param 1");
  SendInt(runner->module(), pm_sync_lfo_once, 1);
  EXPECT_EQ(LfoOf(*runner)->do_reset_on_gate, 1) << "once turns restart on gate on";
  const int period = 92, cycle = 10 * period, frames = 4 * cycle;
  // The gate rises at sample 184 and drops for the last 10 samples. Without that gap the next
  // render, whose gate is high from frame 0, would bring no new rising edge.
  std::vector<float> gate = Gate(frames, 2 * period, frames - 10);
  const std::vector<float> out = runner->render({Clock(frames, period), gate}, frames)[0];
  // One cycle after the gate the triangle stops where it began (+1) and holds there.
  const int held = 2 * period + cycle + 3 * period;
  // The cycle of 920 samples ends near 184 + 920 = 1104; the check starts three periods later, at
  // 1380, to leave room for the stop.
  for (int i = held; i < frames; ++i) ASSERT_NEAR(out[i], out[held], 1e-6) << i;
  EXPECT_NEAR(out[held], 1, 0.05);
  // A new gate runs it again.
  const std::vector<float> again = runner->render({Clock(cycle, period), Gate(cycle, 0)}, cycle)[0];
  // A held triangle would stay near +1, so a low value proves that the cycle ran again.
  EXPECT_LT(*std::min_element(again.begin(), again.end()), -0.5f);
  // Restart on gate off turns once off.
  SendInt(runner->module(), pm_sync_lfo_do_reset_on_gate, 0);
  // The two switches are coupled both ways: once needs restart on gate, so clearing the latter
  // clears once too.
  EXPECT_EQ(LfoOf(*runner)->once.GetPosition(), 0);
}

TEST(PmSyncLfo, PulseWidthZeroStartsTheTriangleRiseBelowMinusOne) {
  KivFpuGuard guard;
  auto runner = NewLfo("steps_param 0\nwave_type_param 1\npulse_width_param 0");
  const std::vector<float> out = runner->render({}, 200)[0];
  // The triangle is not limited to -1..1 at this extreme, so a reader of the output must not count
  // on that range.
  EXPECT_NEAR(out[0], -1.10526f, 1e-4);
  EXPECT_GT(out[100], out[0]);
}

TEST(PmSyncLfo, SwitchedOffWritesZerosAndFreezes) {
  KivFpuGuard guard;
  auto runner = NewLfo("steps_param 0");
  // Moves the phase off its start, so that a reset at switch-off would be told apart from a freeze
  // in the later renders.
  runner->render({}, 500);
  SendInt(runner->module(), pm_sync_lfo_on_off, 0);
  const float phase = LfoOf(*runner)->phase;
  EXPECT_EQ(runner->render({}, 3000)[0], std::vector<float>(3000, 0.0f));
  EXPECT_EQ(LfoOf(*runner)->phase, phase);
}

TEST(PmSyncLfo, StepsPulseWidthAndTempoFromOutsideStayInRange) {
  KivFpuGuard guard;
  // Out-of-range values arrive here by state text and below by message; both routes must limit
  // them, steps to 0..24 and pulse width to 0..127.
  auto runner = NewLfo("steps_param -5\npulse_width_param 500\ntempo_coarse_param 0");
  t_pm_sync_lfo* lfo = LfoOf(*runner);
  EXPECT_EQ(lfo->steps, 0);
  EXPECT_EQ(lfo->pulse_width, 127);
  EXPECT_NEAR(lfo->breakpoint, 0.95f, 1e-6);
  EXPECT_GT(lfo->tempo, 0.0f);
  SendInt(runner->module(), pm_sync_lfo_steps, 99);
  EXPECT_EQ(lfo->steps, 24);
  SendInt(runner->module(), pm_sync_lfo_pulse_width, -3);
  EXPECT_EQ(lfo->pulse_width, 0);
  // The ends of the int range show that limiting also holds for values where further arithmetic
  // could overflow.
  ReadState(runner->module(), "steps_param 2147483647\npulse_width_param -2147483648");
  EXPECT_EQ(lfo->steps, 24);
  EXPECT_EQ(lfo->pulse_width, 0);
}

TEST(PmSyncLfo, StateTextCarriesThePlainSettingsAndReportsThemAll) {
  KivFpuGuard guard;
  auto runner = NewLfo();
  // Positions are not the values themselves: coarse 89 means 90 and fine 5 adds 0.5, which gives
  // the tempo of 90.5.
  for (auto [id, position] : {std::pair{pm_sync_lfo_tempo_coarse, 89},
                              {pm_sync_lfo_tempo_fine, 5},
                              {pm_sync_lfo_steps, 7},
                              {pm_sync_lfo_wave_type, 3},
                              {pm_sync_lfo_pulse_width, 20},
                              {pm_sync_lfo_rate_mod, 90}})
    SendInt(runner->module(), id, position);
  EXPECT_EQ(LfoOf(*runner)->tempo, 90.5f);
  const std::string text = WriteState(runner->module());
  EXPECT_NE(text.find(" tempo_coarse_param   90\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" phase   0\n"), std::string::npos) << text;

  auto copy = NewLfo();
  CollectingWriter writer;
  // Attached after the copy has read its default lines, so only the messages from the next read
  // are collected.
  PublishTo(copy->module(), &writer);
  ReadState(copy->module(), text);
  const t_pm_sync_lfo* read = LfoOf(*copy);
  EXPECT_EQ(read->tempo, 90.5f);
  EXPECT_EQ(read->steps, 7);
  EXPECT_EQ(read->wave_type, 3);
  EXPECT_EQ(read->pulse_width, 20);
  // The source had 90 here, yet the copy stays at 0: the text does not carry this depth.
  EXPECT_EQ(read->rate_mod.GetPosition(), 0) << "modulation depths keep their values";
  std::vector<int> reported;
  for (const t_message& m : writer.posted) reported.push_back(m.parameter_id);
  // The order counts as well as the set, and parameters the test never changed are reported too.
  EXPECT_EQ(reported,
            (std::vector<int>{65535, 2, 11, 3, 4, 5, 6, 7, 8, 12, 14, 15, 16, 17, 18, 19, 20, 21}));
  t_message message{};
  // A known id returns 0 and fills the message with the position, 89 and not 90; an unknown id
  // such as 9 returns 1.
  EXPECT_EQ(copy->module()->slots.get_parameter(copy->module(), pm_sync_lfo_tempo_coarse, &message),
            0);
  EXPECT_EQ(message.value, 89);
  EXPECT_EQ(copy->module()->slots.get_parameter(copy->module(), 9, &message), 1);
}

TEST(PmSyncLfo, RandomShapesDrawNewValuesEachCycleWithinRange) {
  KivFpuGuard guard;
  auto runner = NewLfo("steps_param 24\nwave_type_param 3");
  const int period = 50, frames = 30 * 10 * period;
  const std::vector<float> out = runner->render({Clock(frames, period)}, frames)[0];
  std::vector<float> values;
  // A cycle is 10 * 50 = 500 samples. Reading one period after each cycle's start avoids its edge,
  // and cycle 0 is left out, which gives 29 values.
  for (int cycle = 1; cycle < 30; ++cycle) values.push_back(out[cycle * 10 * period + period]);
  for (float v : values) {
    EXPECT_GE(v, -1.0f);
    EXPECT_LE(v, 1.0f);
  }
  // std::unique drops only neighbouring duplicates, so the values must be sorted before the
  // distinct ones are counted.
  std::sort(values.begin(), values.end());
  EXPECT_GT(std::unique(values.begin(), values.end()) - values.begin(), 20);
  // The gliding shape moves between them without jumps.
  SendInt(runner->module(), pm_sync_lfo_wave_type, 4);
  const std::vector<float> glide = runner->render({Clock(frames, period)}, frames)[0];
  // A full swing of 2 over 500 samples averages 0.004 a sample, well under the limit. Starting at
  // 1 leaves out the change of shape between the two renders.
  for (int i = 1; i < frames; ++i) ASSERT_LT(std::fabs(glide[i] - glide[i - 1]), 0.01f) << i;
}

TEST(PmSyncLfo, NoParameterOrModulationExtremeGivesAnAbnormalSample) {
  KivFpuGuard guard;
  for (int wave = 0; wave <= 4; ++wave) {
    auto runner = NewLfo("wave_type_param " + std::to_string(wave));
    // Full depth on both modulations lets the extreme signals act as strongly as they can.
    SendInt(runner->module(), pm_sync_lfo_rate_mod, 127);
    SendInt(runner->module(), pm_sync_lfo_amp_mod, 127);
    const int frames = 3000;
    const std::vector<float> clock = Clock(frames, 13), gate = Gate(frames, 100, 1500);
    const std::vector<float> wild = ExtremeModulation(frames, 30, 50);
    // The sweep calls the lambda to render while it changes parameters, so state left by one
    // setting carries into the next.
    const std::string failure = SweepParameterExtremes(runner->module(), [&] {
      return runner->render({clock, gate, wild, wild}, frames);
    });
    EXPECT_EQ(failure, "") << "wave " << wave;
  }
}

}  // namespace
