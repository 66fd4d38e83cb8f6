#include "modules/analog/string/string_machine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "modules/analog/string/string_exciters.h"
#include "tests/modular/test_modules.h"
#include "tests/modules/analog/module_test_support.h"
#include "tests/support/allocation_counter.h"
#include "tests/modules/analog/string/string_player.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string NameOf(const std::string& line) {
  std::istringstream stream(line);
  std::string name;
  stream >> name;
  return name;
}

TEST(StringExciters, FactorsAreExactlyOneWithEveryAmountOff) {
  StringSettings off;
  off.fx_kbd = off.fx_vel = off.sx_kbd = off.sx_vel = off.vx_kbd = off.vx_vel = 0;
  const StringFactors factors = string_modulation_factors(off, 0.93f, 2.7f);
  EXPECT_EQ(factors.fx, 1.0f);
  EXPECT_EQ(factors.sx, 1.0f);
  EXPECT_EQ(factors.vx, 1.0f);
  // A velocity amount doubles per unit of velocity; its sign flips it.
  off.fx_vel = -1;
  EXPECT_FLOAT_EQ(string_modulation_factors(off, 1, 0).fx, 0.5f);
}

TEST(StringExciters, PlectrumReachAndFingerMassAreCapped) {
  StringSettings settings;
  settings.plectrum_protrusion = 0.008f;
  StringContacts contacts;
  contacts.factors.fx = 4;
  string_block_quantities(&contacts, settings);
  EXPECT_EQ(contacts.quantities.plectrum_reach, 0.01f);
  contacts.factors.fx = 1;
  string_block_quantities(&contacts, settings);
  EXPECT_FLOAT_EQ(contacts.quantities.plectrum_reach, 0.008f);

  settings.finger_mass = 80;
  settings.finger_mass_vel = 1;  // x2 at full velocity
  string_termination_note(&contacts, settings, 0, 1, true, 0);
  EXPECT_EQ(contacts.termination.finger_mass, 100.0f);
}

TEST(StringExciters, ContactSolverStopsAtItsCap) {
  int steps = 0;
  // A soft contact converges in a few steps to f = k (x0 + C f)^2.
  const float f = string_contact_force(0.001f, -1e-4f, 1e6f, 0, &steps);
  EXPECT_LT(steps, 10);
  EXPECT_NEAR(f, 1e6f * (0.001f - 1e-4f * f) * (0.001f - 1e-4f * f), 0.01f);
  // Nothing non-finite comes out, and the count never passes 101.
  const float wild = string_contact_force(1e30f, -1e-30f, 1e30f, 0, &steps);
  EXPECT_TRUE(std::isfinite(wild));
  EXPECT_LE(steps, kStringNewtonMaxSteps);
}

TEST(StringExciters, TheBowLeavesTheStringAloneWithoutForceAndStopsAtRelease) {
  StringSettings settings;
  // The default force (0.1) grips nothing at rest: a string at rest differs from the bow speed
  // by more than the sticking zone and its edges (0.01 + 0.1 / 1.8).
  settings.bow_force = 1;
  StringContacts contacts;
  string_block_quantities(&contacts, settings);
  float a = 0.3f;
  float b = -0.1f;
  string_excite(&contacts, string_exciter_bow, string_gate_held_on, 0, 0, 0, &a, &b);
  EXPECT_EQ(a, 0.3f);
  EXPECT_EQ(b, -0.1f);
  string_note_on_quantities(&contacts, settings);  // the note-on gives the bow its force
  EXPECT_GT(contacts.bow_force, 0.0f);
  a = b = 0;
  string_excite(&contacts, string_exciter_bow, string_gate_held_on, 0, 0, 0, &a, &b);
  EXPECT_NE(a + b, 0.0f);  // in the sticking zone the string is pulled along
  string_excite(&contacts, string_exciter_bow, string_gate_note_off, 0, 0, 0, &a, &b);
  EXPECT_EQ(contacts.bow_force, 0.0f);
}

TEST(StringExciters, AFallenHammerRestsAtMinusOneUnlessPressedWhileHeld) {
  StringSettings settings;
  StringContacts contacts;
  string_block_quantities(&contacts, settings);
  string_note_on_quantities(&contacts, settings);
  float a = 0;
  float b = 0;
  contacts.hammer = StringFeltMass{-2.0f, -5.0f, -2.0f, 0.3f};
  string_excite(&contacts, string_exciter_hammer_thrown, string_gate_held_on, 0, 0, 0, &a, &b);
  EXPECT_NEAR(contacts.hammer.position, -1.0f, 1e-6f);
  EXPECT_NEAR(contacts.hammer.velocity, -kStringGravity / contacts.rate, 1e-6f);
  // The pressed hammer is pushed towards the string while the key is down ...
  contacts.hammer = StringFeltMass{-2.0f, 0, -2.0f, 0};
  string_excite(&contacts, string_exciter_hammer_pressed, string_gate_held_on, 0, 0, 0, &a, &b);
  EXPECT_LT(contacts.hammer.position, -1.5f);
  EXPECT_GT(contacts.hammer.velocity, 0.0f);
  // ... and rests once the key is up.
  string_excite(&contacts, string_exciter_hammer_pressed, string_gate_held_off, 0, 0, 0, &a, &b);
  EXPECT_NEAR(contacts.hammer.position, -1.0f, 1e-6f);
}

TEST(StringExciters, TheDamperPreloadNeverDividesByZero) {
  StringSettings settings;
  StringContacts contacts;
  float q1 = 0;
  float q2 = 0;
  string_damper_note(&contacts, settings, 0, 1.0f, &q1, &q2);
  const float weight = kStringGravity * settings.damper_mass / 2;
  EXPECT_FLOAT_EQ(q1, weight / 1.99999f);
  EXPECT_FLOAT_EQ(q2, -0.99999f * weight / 1.99999f);
  string_damper_note(&contacts, settings, 0, 0.5f, &q1, &q2);
  EXPECT_FLOAT_EQ(q1, weight / 1.5f);
  EXPECT_FLOAT_EQ(q2, -0.5f * weight / 1.5f);
}

TEST(StringGate, DetectsEdgesWithExactlyOneTenthAsUp) {
  bool flag = false;
  const float ramp[] = {0.0f, 0.1f, 0.10001f, 0.5f, 0.1f, 0.0f};
  const int expected[] = {string_gate_held_off, string_gate_held_off, string_gate_note_on,
                          string_gate_held_on,  string_gate_note_off, string_gate_held_off};
  for (int n = 0; n < 6; ++n) EXPECT_EQ(string_gate_detect(&flag, ramp[n]), expected[n]) << n;
}

TEST(StringTypeCodes, MapBothWaysAndFromTheOldKey) {
  for (int type = 0; type <= 4; ++type) EXPECT_EQ(string_type_from_code(string_type_to_code(type)), type);
  EXPECT_EQ(string_type_from_code(3), string_exciter_plectrum);
  EXPECT_EQ(string_type_from_code(0), string_exciter_bow);
  EXPECT_EQ(string_type_from_code(7), string_exciter_injection);
  EXPECT_EQ(string_type_from_code(-1), string_exciter_injection);
  EXPECT_EQ(string_type_from_old_code(2), string_exciter_plectrum);
  EXPECT_EQ(string_type_from_old_code(3), string_exciter_hammer_pressed);
  EXPECT_EQ(string_type_from_old_code(9), string_exciter_injection);
}

TEST(StringState, WritesSixtyNineLinesInOrderAndReadsThemBackUnchanged) {
  StringPlayer player;
  const std::vector<std::string> lines = Lines(player.WriteState());
  ASSERT_EQ(lines.size(), 69u);
  EXPECT_EQ(lines[0], "   string_decay_up          1");
  EXPECT_EQ(NameOf(lines[4]), "exxcitator_type");
  EXPECT_EQ(lines[4], "   exxcitator_type          1");
  // The four excitation modulation names are padded to 33 characters.
  EXPECT_EQ(lines[53], "   excitator_position_kbd          0.01");
  EXPECT_EQ(lines[52], "   excitator_position_abs   0");
  EXPECT_EQ(NameOf(lines[68]), "inharmonicity");

  // Switch amounts off, flip signs and flags by message: the text still reads back to itself.
  player.driver().Send(128, 0);          // fx_kbd off
  player.driver().Send(129, 1);          // fx_kbd_inv -1
  player.driver().Send(string_message_damper_on, 1);
  player.driver().Send(string_message_exciter_type, 3);
  const std::string written = player.WriteState();
  EXPECT_NE(written.find(" fx_kbd                   0\n"), std::string::npos) << written;
  EXPECT_NE(written.find(" fx_kbd_inv               -1\n"), std::string::npos);
  EXPECT_NE(written.find(" exxcitator_type          3\n"), std::string::npos);
  // Reading clamps the defaults that lie outside their ranges (the amounts at 0.01 and the
  // damper position at 0.77); from then on reading and writing repeat each other exactly.
  StringPlayer copy;
  copy.ReadState(written);
  const std::string rewritten = copy.WriteState();
  EXPECT_NE(rewritten.find(" fx_vel                   0.1\n"), std::string::npos);
  EXPECT_NE(rewritten.find(" damper_position          0.5\n"), std::string::npos);
  EXPECT_EQ(copy.string()->settings.fx_kbd, 0.0f);
  EXPECT_EQ(copy.string()->settings.exciter_type, string_exciter_plectrum);
  StringPlayer again;
  again.ReadState(rewritten);
  EXPECT_EQ(again.WriteState(), rewritten);
}

TEST(StringState, OldExciterKeySwitchesItsNineAmountsOff) {
  StringPlayer player;
  player.ReadState(
      "damper_mass_kbd 3 damper_mass_kbd_inv -1 excitator_position_abs 1 finger_mass_vel 2\n"
      "excitator_type 2\nexcitator_position_vel 0.5");
  const t_string_machine* m = player.string();
  EXPECT_EQ(m->settings.exciter_type, string_exciter_plectrum);
  EXPECT_EQ(m->settings.damper_mass_kbd, 0.0f);  // and its sign back to +1
  EXPECT_EQ(m->settings.finger_mass_vel, 0.0f);
  EXPECT_FALSE(m->settings.excitation_position_abs);
  EXPECT_EQ(player.driver().Ask(31, 99), 0);  // position 0: off
  EXPECT_EQ(player.driver().Ask(32, 99), 0);  // sign +1
  // A line after the old key still counts.
  EXPECT_FLOAT_EQ(m->settings.excitation_position_vel, 0.5f);
  // Amounts the old key does not name keep their values.
  EXPECT_FLOAT_EQ(m->settings.fx_vel, 0.01f);
}

TEST(StringState, BoundsSignsAndRefusesWhatIsNotFinite) {
  StringPlayer player;
  player.ReadState("fx_vel 2 fx_vel_inv -5 sx_vel 2 sx_vel_inv 0.3 string_decay_up nan "
                   "hammer_mass inf string_cutoff 1e30 pickup_on 7");
  const t_string_machine* m = player.string();
  EXPECT_FLOAT_EQ(m->settings.fx_vel, -2.0f);
  EXPECT_FLOAT_EQ(m->settings.sx_vel, 2.0f);
  EXPECT_EQ(m->settings.decay_up, 1.0f);
  EXPECT_EQ(m->settings.hammer_mass, 0.0001f);
  EXPECT_EQ(m->settings.cutoff, 200000.0f);  // clamped to the range
  EXPECT_TRUE(m->settings.pickup_on);
}

TEST(StringMessages, ReachTheParametersBehindTheExciterType) {
  StringPlayer player;
  ModuleDriver& d = player.driver();
  EXPECT_EQ(d.Ask(9999, 300), 127);  // unknown: the incoming value, limited
  EXPECT_EQ(d.Ask(9999, -4), 0);
  d.Send(string_message_exciter_type, 0);  // the bow
  d.Send(string_message_exciter_first, 127);
  EXPECT_EQ(player.string()->settings.bow_force, 5.0f);
  EXPECT_EQ(d.Ask(string_message_exciter_first), 127);
  EXPECT_EQ(d.Ask(string_message_exciter_code), 0);
  d.Send(string_message_exciter_type, 4);  // input injection has no quantities
  EXPECT_EQ(d.Ask(string_message_exciter_first, 55), 55);
  d.Send(string_message_exciter_damping, 0);
  EXPECT_EQ(player.string()->settings.hammer_damping, 0.01f);
  EXPECT_EQ(player.string()->settings.plectrum_damping, 0.001f);
  // A sign answers 1 only while it is -1.
  d.Send(4, 1);
  EXPECT_EQ(d.Ask(4), 1);
  EXPECT_LT(player.string()->settings.decay_kbd, 0.0f);
  d.Send(4, 0);
  EXPECT_EQ(d.Ask(4), 0);
  // The inharmonicity reaches the untuned allpass at once.
  d.Send(string_message_inharmonicity, 127);
  EXPECT_FLOAT_EQ(player.string()->string.allpass_c, -20.0f / 22.0f);
  // A position beyond 0..127 counts as the nearest end.
  d.Send(5, 100000);
  EXPECT_EQ(player.string()->settings.cutoff, 200000.0f);
  // Exciter quantities by id alone are not messages.
  d.Send(16, 127);
  EXPECT_EQ(player.string()->settings.hammer_mass, 0.0001f);
}

// A host that automates the exciter's type sends the new type's own values in the same block:
// the panel must end with those, not with the values the type found when it arrived.
TEST(StringMessages, ANewExciterTypeReportsItsValuesAsTheBlockLeavesThem) {
  StringPlayer player;
  CollectingWriter writer;
  PublishTo(player.driver().module(), &writer, 77);
  ModuleDriver& d = player.driver();
  d.Send(string_message_exciter_type, 0);  // the bow
  const int sent[] = {101, 42, 7};
  for (int i = 0; i < 3; ++i) d.Send(string_message_exciter_first + i, sent[i]);
  player.Play(StringPlayer::kBlock, 0, 0, 0);
  int last[3] = {-1, -1, -1};
  int reports = 0;
  for (const t_message& message : writer.posted) {
    const int i = message.parameter_id - string_message_exciter_first;
    if (i >= 0 && i < 3 && message.module_id == 77) {
      last[i] = static_cast<int>(message.value);
      ++reports;
    }
  }
  EXPECT_EQ(reports, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(last[i], sent[i]) << "exciter parameter " << i;
  // Reported once: the next block says nothing more.
  writer.posted.clear();
  player.Play(StringPlayer::kBlock, 0, 0, 0);
  EXPECT_TRUE(writer.posted.empty());
}

TEST(StringMessages, AValueThatIsNotFiniteChangesNothing) {
  StringPlayer player;
  t_module* m = player.driver().module();
  const std::string before = player.WriteState();
  const int ids[] = {1, 2, 3, 4, 5, string_message_exciter_type, string_message_exciter_first,
                     string_message_damper_on, 106};
  for (float value : {NAN, INFINITY, -INFINITY}) {
    for (int id : ids) {
      t_message message = message_make(message_float, id, m->id, 0);
      message_set_float(&message, value);
      m->slots.receive_message(m, &message);
    }
  }
  EXPECT_EQ(player.WriteState(), before);
}

TEST(StringNotes, AVeryHighNoteKeepsFourSamplesOfHalfLoop) {
  StringPlayer player;
  const float pitch = (127 - 60) / 12.0f;
  const std::vector<float> out = player.Play(4096, 1, 0.8f, pitch);
  EXPECT_EQ(player.string()->string.half_loop, 4);
  EXPECT_EQ(player.string()->string.excitation, 1);
  EXPECT_GE(player.string()->string.pickup, 1);
  EXPECT_LE(player.string()->string.pickup, 2);
  for (float x : out) ASSERT_TRUE(std::isfinite(x));
}

TEST(StringNotes, ARepeatedNoteRingsOnUnlessTheDamperChanged) {
  StringPlayer player;
  player.Play(2000, 1, 0.8f, 0);
  player.Play(200, 0, 0.8f, 0);
  // The same note again: the string keeps its motion and the gain only ramps over 1 ms.
  player.Play(1, 1, 0.8f, 0);
  EXPECT_EQ(player.string()->string.gain_ramp, 44 - 1);
  player.Play(200, 0, 0.8f, 0);
  // A damper message marks the string: the next note starts from a string at rest.
  player.driver().Send(string_message_damper_gated, 1);
  EXPECT_TRUE(player.string()->string.dirty);
  player.Play(1, 1, 0.8f, 0);
  const t_string_machine* m = player.string();
  EXPECT_FALSE(m->string.dirty);
  EXPECT_EQ(m->string.gain_ramp, 0);
  // Every sample the loop reads is fresh; the hammer has not reached the string yet.
  const StringModel& s = m->string;
  double rail_sum = 0;
  for (uint32_t k = s.write - s.half_loop; k != s.write + 1; ++k) {
    rail_sum += std::fabs(s.rails[k & s.rail_mask]);
  }
  for (uint32_t k = s.write - s.interpolator_delay - 4; k != s.write + 1; ++k) {
    rail_sum += std::fabs(s.rails[s.rail_size + (k & s.rail_mask)]);
  }
  EXPECT_LT(rail_sum, 1e-12);
}

TEST(StringNotes, PlayingAllocatesNothing) {
  StringPlayer player;
  player.ReadState("damper_on 1 termination_on 1 pickup_on 1");
  ModuleDriver& d = player.driver();
  const size_t before = allocation_count();
  for (int note = 0; note < 4; ++note) {
    d.Fill(string_machine_gate, 1);
    d.Fill(string_machine_velocity, 0.7f);
    d.Fill(string_machine_key_pitch, note / 12.0f);
    for (int block = 0; block < 8; ++block) {
      d.Fill(string_machine_pitch, note / 12.0f + 0.001f * block);  // a held note bends
      d.Process();
    }
    d.Fill(string_machine_gate, 0);
    d.Process();
  }
  EXPECT_EQ(allocation_count(), before);
}

// Rail B carries more than half the loop (rail A is shortened to leave room for a bend upwards),
// so the rails are twice what the half loop of the lowest note needs.
TEST(StringNotes, RailsGrowWithTheSampleRate) {
  EXPECT_EQ(string_rail_size(44100), 4096);
  EXPECT_EQ(string_rail_size(48000), 4096);
  EXPECT_EQ(string_rail_size(8000), 4096);
  EXPECT_EQ(string_rail_size(96000), 8192);
  EXPECT_EQ(string_rail_size(192000), 16384);
}

// With the release decay off (factor 0) the gain of a note released at the far ends of the
// keyboard tracking is 10^(-0.03 x 0 / passes), with passes beyond the float range: still 1.
TEST(StringNotes, AReleaseWithoutDecayStaysFiniteAtTheFarEndsOfTheKeyboardTracking) {
  for (const char* sign : {"1", "-1"}) {
    StringPlayer player;
    player.ReadState(std::string("string_decay_factor 0 string_decay_kbd 16 "
                                 "string_decay_kbd_inv ") + sign);
    const float pitch = std::string(sign) == "1" ? -8.0f : 8.0f;
    player.Play(2000, 1, 0.8f, pitch);
    std::vector<float> out = player.Play(8000, 0, 0.8f, pitch);
    EXPECT_NEAR(player.string()->string.gain, 1.0f, 1e-4f) << sign;
    const std::vector<float> again = player.Play(4000, 1, 0.8f, pitch);
    out.insert(out.end(), again.begin(), again.end());
    for (size_t n = 0; n < out.size(); ++n) ASSERT_TRUE(std::isfinite(out[n])) << sign << " " << n;
  }
}

// A header rate no host runs at: the string is tuned for 44.1 kHz rather than for a loop whose
// filters' delay is no number.
TEST(StringNotes, AHeaderRateBeyondEveryHostFallsBackTo44100) {
  for (const char* header : {"3e38 1024 String", "1e-30 1024 String", "0 1024 String"}) {
    ModuleDriver d(string_machine_create(header), 256);
    ASSERT_NE(d.module(), nullptr) << header;
    EXPECT_EQ(static_cast<t_string_machine*>(d.module())->string.rate, 44100.0f) << header;
    d.Fill(string_machine_gate, 1);
    d.Fill(string_machine_velocity, 0.8f);
    d.Fill(string_machine_pitch, -10);
    d.Fill(string_machine_key_pitch, -10);
    for (int block = 0; block < 4; ++block) {
      d.Process();
      for (int n = 0; n < 256; ++n) ASSERT_TRUE(std::isfinite(d.output(string_machine_output)[n]));
    }
  }
}

TEST(StringNotes, ReleaseRampsTheGainToTheReleaseDecayIn8Milliseconds) {
  StringPlayer player;
  player.ReadState("string_decay_factor 1000");
  player.Play(1000, 1, 0.8f, 0);
  player.Play(1, 0, 0.8f, 0);
  EXPECT_EQ(player.string()->string.gain_ramp, 352 - 1);  // trunc(44100 * 0.008) = 352
  player.Play(400, 0, 0.8f, 0);
  EXPECT_LT(player.string()->string.gain, 1e-6f);
}

}  // namespace
