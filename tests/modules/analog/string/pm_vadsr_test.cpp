#include "modules/analog/string/pm_vadsr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/modules/analog/effect_test_support.h"
#include "tests/modules/analog/module_driver.h"

namespace {

t_pm_vadsr* Record(ModuleDriver& d) { return static_cast<t_pm_vadsr*>(d.module()); }

// The graph's envelope: linear segments, sustain fading over 1000 s.
ModuleDriver MakeEnvelope(int frames = 1) {
  return ModuleDriver(pm_vadsr_create("44100 1024 0.1 0.1 1 0.1 0 Filter_Env"), frames);
}

void SetText(ModuleDriver& d, const char* lines) { ReadState(d.module(), lines); }

// One frame at a time: the level after it.
float Step(ModuleDriver& d, float gate, float velocity = 0.5f) {
  d.Fill(vadsr_gate, gate);
  d.Fill(vadsr_velocity, velocity);
  d.Process();
  return d.output(vadsr_output)[0];
}

TEST(Vadsr, AttackOf5MillisecondsIs220LinearSteps) {
  ModuleDriver d = MakeEnvelope();
  SetText(d, "lin_exp 0 attack 0.005");
  Step(d, 0);  // the empty release ends: idle
  EXPECT_EQ(Record(d)->state, vadsr_idle);
  Step(d, 1);
  EXPECT_EQ(Record(d)->state, vadsr_attack);
  EXPECT_EQ(Record(d)->linear.remaining, 220);
  for (int n = 0; n < 220; ++n) Step(d, 1);
  EXPECT_NEAR(Record(d)->linear.current, 1.0f, 1e-5f);
  Step(d, 1);
  EXPECT_EQ(Record(d)->state, vadsr_decay);
}

TEST(Vadsr, ARetriggerAboveSilenceKillsFor1MillisecondFirst) {
  ModuleDriver d = MakeEnvelope();
  SetText(d, "lin_exp 0 attack 0.01 legato 0");
  Step(d, 0);
  for (int n = 0; n < 300; ++n) Step(d, 1);
  for (int n = 0; n < 10; ++n) Step(d, 0);  // releasing, still loud
  Step(d, 1);
  EXPECT_EQ(Record(d)->state, vadsr_kill);
  EXPECT_EQ(Record(d)->linear.remaining, 44);
  for (int n = 0; n < 44; ++n) Step(d, 1);
  EXPECT_NEAR(Record(d)->linear.current, 0.0f, 1e-6f);
  Step(d, 1);
  EXPECT_EQ(Record(d)->state, vadsr_attack);

  // With legato the attack starts from the present level, and a gap of up to 44 frames is
  // bridged without a release.
  SetText(d, "legato 1");
  for (int n = 0; n < 1000; ++n) Step(d, 1);
  const int before = Record(d)->state;
  for (int n = 0; n < 44; ++n) Step(d, 0);
  EXPECT_EQ(Record(d)->state, before);
  for (int n = 0; n < 2; ++n) Step(d, 0);
  EXPECT_EQ(Record(d)->state, vadsr_release);
  const float level = Step(d, 1);
  EXPECT_EQ(Record(d)->state, vadsr_attack);
  EXPECT_GT(level, 0.5f);
}

TEST(Vadsr, VelocityScalesThePeakAndTheAttack) {
  for (auto [velocity, peak] : {std::pair{1.0f, 16.0f}, std::pair{0.0f, 1.0f / 16}}) {
    ModuleDriver d = MakeEnvelope();
    SetText(d, "amp_mod 8 attack_mod 2");
    Step(d, 0);
    Step(d, 1, velocity);
    EXPECT_FLOAT_EQ(Record(d)->peak, peak);
    EXPECT_FLOAT_EQ(Record(d)->attack_time, 0.1f / (velocity > 0.5f ? 2.0f : 0.5f));
  }
}

TEST(Vadsr, ExponentialSegmentsArriveExactlyOnTheirTarget) {
  ModuleDriver d = MakeEnvelope();
  d.module()->slots.set_sample_rate(d.module(), 20000);  // 0.005 s: 100 steps
  SetText(d, "lin_exp 1 attack 0.005 decay 0.005 sustain 0.5");
  Step(d, 0);
  while (Record(d)->state != vadsr_decay) ASSERT_LT(Step(d, 1), 1.0001f);  // the attack
  const VadsrExponentialSegment& decay = Record(d)->exponential;
  // 99: the float 0.005 lies a little below 0.005.
  const int steps = static_cast<int>(static_cast<double>(0.005f) * 20000);
  ASSERT_EQ(decay.remaining, steps);
  EXPECT_EQ(decay.current, 1.0f);
  EXPECT_NEAR(decay.aim, 1.0f - 0.5f * 1.0313935f, 1e-6f);  // about 0.4843
  EXPECT_NEAR(decay.k, 6.28318531f / 180, 1e-6f);
  float expected = 1.0f;
  for (int n = 1; n < steps; ++n) {
    expected += decay.k * (decay.aim - expected);
    EXPECT_NEAR(Step(d, 1), expected, 2e-5f) << n;
  }
  EXPECT_EQ(Step(d, 1), 0.5f);  // the last step snaps onto the target
}

TEST(Vadsr, OffOutputsZerosAndReportsIdle) {
  ModuleDriver d = MakeEnvelope(64);
  d.Fill(vadsr_gate, 1);
  d.Process();
  EXPECT_EQ(d.module()->slots.query(d.module(), control_idle), 0);
  d.Send(65535, 0);
  d.Process();
  for (int n = 0; n < d.frames(); ++n) EXPECT_EQ(d.output(vadsr_output)[n], 0.0f);
  EXPECT_EQ(d.module()->slots.query(d.module(), control_idle), 1);
  // With the gate passed through, the output is the gate.
  ModuleDriver through(pm_vadsr_create("44100 1024 0.1 0.1 1 0.1 1 Filter_Env"), 8);
  through.Send(65535, 0);
  through.Fill(vadsr_gate, 1);
  through.Process();
  EXPECT_EQ(through.output(vadsr_output)[3], 1.0f);
  EXPECT_EQ(through.module()->slots.query(through.module(), control_idle), 0);
}

TEST(Vadsr, FreeRunLoopsWithoutAGate) {
  // Loops without a trigger keep the attack time of the header.
  ModuleDriver d(pm_vadsr_create("44100 1024 0.005 0.005 1 0.005 0 Filter_Env"), 1);
  SetText(d, "lin_exp 0 free_run 1 loop 2");
  Step(d, 0);  // the empty release completes and a free attack starts by itself
  EXPECT_EQ(Record(d)->state, vadsr_free_attack);
  int attacks = 0;
  int last = Record(d)->state;
  for (int n = 0; n < 44100 / 10; ++n) {
    Step(d, 0);
    if (Record(d)->state == vadsr_free_attack && last != vadsr_free_attack) ++attacks;
    last = Record(d)->state;
  }
  EXPECT_GE(attacks, 5);
}

}  // namespace
