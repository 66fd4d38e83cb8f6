/*
 * Checks the glide from one pitch to the next: its time scale, its two timing modes, its legato
 * rule and its state text. The tests make the module from a header whose third field is the time
 * in seconds, set switches by message, then fill gate and pitch and call Process. The glide keeps
 * its state between calls, so each measurement first has to bring the output to a known pitch.
 */
#include "modules/analog/string/portamento.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/modules/analog/effect_test_support.h"
#include "tests/modules/analog/module_driver.h"

namespace {

t_portamento* Record(ModuleDriver& d) { return static_cast<t_portamento*>(d.module()); }

// Frames until the output is within 1 % of the jump from the target.
int SettleFrames(ModuleDriver& d, float from, float to) {
  d.Fill(portamento_gate, 1);
  d.Fill(portamento_pitch, from);
  // With the 64-frame driver this is 25600 frames, about 0.58 s, long enough for the 0.05 s glides
  // measured here to end before the jump is timed.
  for (int k = 0; k < 400; ++k) d.Process();  // at rest on `from`
  d.Fill(portamento_pitch, to);
  for (int frames = 0; frames < 1000000; frames += d.frames()) {
    d.Process();
    const float* out = d.output(portamento_output);
    for (int n = 0; n < d.frames(); ++n) {
      // The tolerance scales with the jump, 0.01 for 0 to 1 and 0.04 for 1 to -3, so glides of
      // different sizes are timed to the same fraction of their way.
      if (std::fabs(out[n] - to) < 0.01f * std::fabs(to - from)) return frames + n;
    }
  }
  return -1;
}

TEST(Portamento, TimePositionsFollowAnExponentialScale) {
  EXPECT_NEAR(portamento_time_of_position(64), 0.167, 0.0005);
  EXPECT_FLOAT_EQ(portamento_time_of_position(0), 0.001f);
  EXPECT_FLOAT_EQ(portamento_time_of_position(-50), 0.001f);
  EXPECT_NEAR(portamento_time_of_position(500), portamento_time_of_position(127), 1e-6);
  ModuleDriver d(portamento_create("44100 1024 0.167 Portamento"));
  EXPECT_EQ(d.Ask(portamento_message_time), 64);
}

TEST(Portamento, ShortTimesFollowTheInputAndOffPassesItThrough) {
  ModuleDriver d(portamento_create("44100 1024 0.001 Portamento"), 8);
  EXPECT_FLOAT_EQ(Record(d)->glide.coefficient, 6.28318531f / 44.1f);
  d.Fill(portamento_pitch, 0.5f);
  d.Process();
  EXPECT_EQ(d.output(portamento_output)[0], 0.5f);  // off: the input itself
  d.Send(portamento_message_on_off, 1);
  // The coefficient is 2 pi / (rate x time): 0.142 at 44100 Hz, but 6.28 / (4000 x 0.001) = 1.57
  // here, which would overshoot the target.
  d.module()->slots.set_sample_rate(d.module(), 4000);  // a would exceed 1: it follows
  d.Process();
  EXPECT_EQ(d.output(portamento_output)[0], 0.5f);
}

TEST(Portamento, ProportionalGlidesTakeTwiceAsLongForFourTimesTheJump) {
  ModuleDriver d(portamento_create("44100 1024 0.05 Portamento"), 64);
  d.Send(portamento_message_on_off, 1);
  d.Send(portamento_message_constant_time, 0);
  const int one = SettleFrames(d, 0, 1);
  // This jump is four times the first, and the glide time grows with the square root of the jump,
  // so the expected ratio is 2.
  const int four = SettleFrames(d, 1, -3);
  EXPECT_NEAR(static_cast<double>(four) / one, 2.0, 0.02);
  // Constant time: the same whatever the jump.
  d.Send(portamento_message_constant_time, 1);
  EXPECT_NEAR(SettleFrames(d, -3, -2), SettleFrames(d, -2, 2), 3);
}

TEST(Portamento, LegatoStartsANoteAfterASilenceAtItsPitch) {
  ModuleDriver d(portamento_create("44100 1024 1.0 Portamento"), 1);
  d.Send(portamento_message_on_off, 1);
  d.Send(portamento_message_legato, 1);
  auto play = [&](float gate, float pitch, int frames) {
    d.Fill(portamento_gate, gate);
    d.Fill(portamento_pitch, pitch);
    for (int n = 0; n < frames; ++n) d.Process();
    return d.output(portamento_output)[0];
  };
  play(1, 0, 10);
  // A keyboard retrigger gap of 16 samples: the next note glides.
  play(0, 0, 16);
  // By the same formula a time of 1 s gives a coefficient near 0.00014, so one sample into the
  // note the output has barely left 0.
  EXPECT_LT(play(1, 1, 1), 0.01f);
  // A stolen voice is silent for 400 samples: the next note starts at its pitch.
  play(0, 1, 399);
  // This is the 400th silent sample. The gate is still down, yet the output already sits exactly
  // on the new pitch, so the next note has nothing to glide from.
  EXPECT_EQ(play(0, 2, 1), 2.0f);
}

TEST(Portamento, StateTextIsBoundedAndOldBlocksReadAsConstantTime) {
  ModuleDriver d(portamento_create("44100 1024 0.1 Portamento"));
  ReadState(d.module(), " time -5\n on_off 1");
  EXPECT_EQ(Record(d)->glide.time, 0.001f);  // never negative: the glide cannot diverge
  EXPECT_TRUE(Record(d)->glide.constant_time);
  EXPECT_FALSE(Record(d)->glide.legato);
  EXPECT_EQ(Record(d)->on_off.GetPosition(), 1);

  // The last line repeats the time with a value that is no number; it is ignored and the 0.3 read
  // earlier stays.
  ReadState(d.module(), " time 0.3\n on_off 1\n prop_cst 0\n legato 1\n time nan");
  EXPECT_FLOAT_EQ(Record(d)->glide.time, 0.3f);
  EXPECT_FALSE(Record(d)->glide.constant_time);
  EXPECT_TRUE(Record(d)->glide.legato);
  EXPECT_EQ(WriteState(d.module()),
            "   time       0.3\n   on_off     1\n   prop_cst   0\n   legato     1\n");
}

}  // namespace
