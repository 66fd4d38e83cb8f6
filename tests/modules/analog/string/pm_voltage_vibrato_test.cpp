/*
 * Drives the vibrato through a ModuleDriver and checks both its output and the record behind it.
 * Apart from the direct checks of the sine, a test makes the module from a header text, sets it by
 * state text or messages, fills its inputs and calls Process, which moves it on by the driver's
 * frame count. The gate carries the control: its rise starts the delay, the fade-in and a fresh
 * rate factor, and its fall starts the fade-out. The delay test runs one frame per call, so an
 * index into its collected output is a sample count.
 */
#include "modules/analog/string/pm_voltage_vibrato.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "modular/midi_context.h"
#include "tests/modules/analog/effect_test_support.h"
#include "tests/modules/analog/module_driver.h"

namespace {

t_pm_voltage_vibrato* Record(ModuleDriver& d) {
  return static_cast<t_pm_voltage_vibrato*>(d.module());
}

TEST(Vibrato, SineApproximationHitsItsTurningPoints) {
  EXPECT_NEAR(vibrato_sine(0.25f), 0.99984f, 1e-5f);
  EXPECT_NEAR(vibrato_sine(0.5f), 0.0f, 1e-5f);
  EXPECT_NEAR(vibrato_sine(0.75f), -0.99984f, 2e-5f);
  EXPECT_EQ(vibrato_sine(0.0f), 0.0f);
}

TEST(Vibrato, OffPassesThePitchThroughExactly) {
  ModuleDriver d(pm_voltage_vibrato_create("44100 1024 0 Vibrato"), 32);
  d.Send(65535, 0);
  // A ramp gives each sample its own value, so an output that is late by one sample or held over
  // the block fails the exact comparison.
  for (int n = 0; n < 32; ++n) d.input(vibrato_pitch)[n] = 0.01f * n;
  d.Fill(vibrato_gate, 1);
  d.Process();
  for (int n = 0; n < 32; ++n) EXPECT_EQ(d.output(vibrato_output)[n], d.input(vibrato_pitch)[n]);
}

// A header rate no host runs at: the vibrato runs at 44.1 kHz rather than at a phase step
// beyond every float.
TEST(Vibrato, AHeaderRateBelowOneHertzFallsBackTo44100) {
  // The first field of the header is the sample rate. Zero, a tiny positive rate and a negative
  // one must all end at the same fallback.
  for (const char* header : {"0 1024 0 Vibrato", "1e-30 1024 0 Vibrato", "-5 1024 0 Vibrato"}) {
    ModuleDriver d(pm_voltage_vibrato_create(header), 256);
    EXPECT_EQ(Record(d)->sample_rate, 44100.0f) << header;
    ReadState(d.module(), "delay 0 fade 0 amount 0.16666667");
    d.Fill(vibrato_gate, 1);
    for (int block = 0; block < 4; ++block) {
      d.Process();
      for (int n = 0; n < 256; ++n) ASSERT_TRUE(std::isfinite(d.output(vibrato_output)[n]));
    }
  }
}

TEST(Vibrato, WaitsForItsDelayThenFadesInLinearly) {
  ModuleDriver d(pm_voltage_vibrato_create("44100 1024 0 Vibrato"), 1);
  t_module* m = d.module();
  // 0.1 s each (0.05, their lowest value, is position 0: no delay and no fade).
  ReadState(m, "delay 0.1 fade 0.1 amount 0.16666667 rate 10");
  const int span = 4410;
  d.Fill(vibrato_gate, 1);
  std::vector<float> out;
  for (int n = 0; n < span * 3; ++n) {
    d.Process();
    out.push_back(d.output(vibrato_output)[0]);
  }
  // The delay, then the fade (a sample or two go to the state changes).
  for (int n = 0; n < span; ++n) ASSERT_EQ(out[n], 0.0f) << n;
  EXPECT_EQ(Record(d)->state, vibrato_full);
  // The rate factor also sets the depth, in the opposite direction: a factor of 0.8 gives 1.2 / 6
  // = 0.2, a factor of 1.2 gives 0.8 / 6, about 0.133. The expected depth therefore has to be read
  // from the record.
  const float depth = (1.0f / 6) * (2 - Record(d)->rate_factor);
  const int fade_start = span + 3;
  for (int n = fade_start; n < fade_start + span; ++n) {
    // The limit rises from 1/4410 at sample 4413 to 1 at sample 8822. It bounds the swing only
    // from above, since the sine passes through zero on the way.
    const float envelope = static_cast<float>(n - fade_start + 1) / span;
    ASSERT_LE(std::fabs(out[n]), depth * envelope + 1e-4f) << n;
  }
  // Then the full depth.
  float largest = 0;
  for (int n = fade_start + span; n < 3 * span; ++n) largest = std::max(largest, std::fabs(out[n]));
  EXPECT_NEAR(largest, depth, 0.01f * depth);
  // The gate falls: a fade-out of the same length, then idle.
  d.Fill(vibrato_gate, 0);
  for (int n = 0; n < span + 2; ++n) d.Process();
  EXPECT_EQ(Record(d)->state, vibrato_idle);
}

TEST(Vibrato, TheWheelAddsDepthAndEachNoteDrawsItsRate) {
  MidiContext* context = midi_context_create();
  ASSERT_NE(context, nullptr);
  ModuleDriver d(pm_voltage_vibrato_create("44100 1024 0 Vibrato"), 64);
  t_control_args args = control_args_object(context);
  EXPECT_EQ(d.module()->slots.control(d.module(), control_midi_input, &args), 1);
  EXPECT_EQ(d.module()->slots.query(d.module(), control_midi_input), 1);  // channel 1
  // Channels count from 0 here but from 1 in the query above, so index 0 is the channel the module
  // reports as 1.
  midi_context_get_channel(context, 0)->modulation = 127;
  for (auto [id, position] : {std::pair{6, 127}, std::pair{3, 0}, std::pair{4, 0},
                              std::pair{2, 127}}) {
    t_message message = message_make(message_int, id, 0, position);
    d.module()->slots.receive_message(d.module(), &message);
  }
  d.Fill(vibrato_gate, 1);
  d.Process();
  const float factor = Record(d)->rate_factor;
  EXPECT_GE(factor, 0.8f);
  EXPECT_LE(factor, 1.2f);
  for (int k = 0; k < 20; ++k) d.Process();
  float largest = 0;
  for (int n = 0; n < d.frames(); ++n) {
    largest = std::max(largest, std::fabs(d.output(vibrato_output)[n]));
  }
  EXPECT_LE(largest, (1.0f / 6) * (2 - factor) + 1e-5f);
  // A new note draws again from the synth's generator.
  std::vector<float> factors;
  for (int note = 0; note < 8; ++note) {
    d.Fill(vibrato_gate, 0);
    d.Process();
    d.Fill(vibrato_gate, 1);
    d.Process();
    factors.push_back(Record(d)->rate_factor);
  }
  std::sort(factors.begin(), factors.end());
  // After sorting, the smallest and largest draws differ as soon as two notes got different
  // factors, so no particular random value is assumed.
  EXPECT_LT(factors.front(), factors.back());
  // The driver and its module live until the end of the test, so the context is detached before it
  // is destroyed; otherwise the module would be left with a dangling pointer.
  d.module()->slots.control(d.module(), control_midi_input, nullptr);
  midi_context_destroy(context);
}

}  // namespace
