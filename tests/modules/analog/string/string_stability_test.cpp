// Stability: every parameter at each end of its range, with every exciter, the damper, the
// termination and the pickup on, at the extremes of pitch, velocity and sample rate. No output
// sample may be NaN, infinite or denormal, and no Newton solve may pass its cap.

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "modules/analog/string/string_machine.h"
#include "tests/modules/analog/string/string_player.h"

namespace {

// The state-text names with their ranges, from the module's own report.
struct Range {
  std::string name;
  double low;
  double high;
};

std::vector<Range> ParameterRanges() {
  // Writing the state of a module whose parameters are all at their lowest and highest
  // positions gives each range's ends.
  std::vector<Range> ranges;
  StringPlayer low;
  StringPlayer high;
  for (int id = 1; id < 140; ++id) {
    low.driver().Send(id, 0);
    high.driver().Send(id, 127);
  }
  // The exciters' own quantities are reached through the type: plectrum, hammer, bow.
  for (int code : {3, 1, 0}) {
    for (StringPlayer* player : {&low, &high}) {
      player->driver().Send(string_message_exciter_type, code);
      for (int id = string_message_exciter_first; id <= string_message_exciter_velocity; ++id) {
        player->driver().Send(id, player == &low ? 0 : 127);
      }
    }
  }
  std::istringstream lows(low.WriteState());
  std::istringstream highs(high.WriteState());
  std::string name;
  std::string other;
  double a = 0;
  double b = 0;
  while (lows >> name >> a && highs >> other >> b) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, "_inv") == 0) continue;
    ranges.push_back({name, a, b});
  }
  return ranges;
}

struct Sweep {
  int renders = 0;
  int contact_worst = 0;
  int termination_worst = 0;
};

// Plays a low and a high note at velocities 0 and 1, and a note with wild pitch inputs.
void PlayExtremes(const std::string& settings, float rate, Sweep* sweep) {
  static const float kPitches[][2] = {{-5.0f, -5.0f}, {5.5f, 5.5f}, {0.0f, 3.0f},
                                      {std::numeric_limits<float>::quiet_NaN(), 40.0f}};
  for (const auto& pitch : kPitches) {
    for (float velocity : {0.0f, 1.0f}) {
      StringPlayer player(rate);
      player.ReadState(settings);
      std::vector<float> out = player.Play(1536, 1, velocity, pitch[0], pitch[1]);
      const std::vector<float> released = player.Play(512, 0, velocity, pitch[0], pitch[1]);
      out.insert(out.end(), released.begin(), released.end());
      for (size_t n = 0; n < out.size(); ++n) {
        const float x = out[n];
        ASSERT_TRUE(std::isfinite(x)) << settings << " sample " << n;
        ASSERT_TRUE(x == 0 || std::fabs(x) >= FLT_MIN) << settings << " sample " << n;
      }
      const StringNewtonStats& newton = player.string()->string.contacts.newton;
      sweep->contact_worst = std::max(sweep->contact_worst, newton.contact_worst);
      sweep->termination_worst = std::max(sweep->termination_worst, newton.termination_worst);
      ++sweep->renders;
    }
  }
}

constexpr const char* kEverythingOn = " damper_on 1 termination_on 1 pickup_on 1";

class StringStability : public testing::TestWithParam<int> {};

TEST_P(StringStability, EveryParameterAtEachEnd) {
  Sweep sweep;
  const std::vector<Range> ranges = ParameterRanges();
  ASSERT_EQ(ranges.size(), 52u);  // 44 parameters, the type and 7 flags
  {
    const int code = GetParam();
    const std::string exciter = "exxcitator_type " + std::to_string(code) + kEverythingOn;
    for (const Range& range : ranges) {
      if (range.name == "exxcitator_type" || range.low == range.high) continue;
      for (double value : {range.low, range.high}) {
        std::ostringstream settings;
        settings << exciter << ' ' << range.name << ' ' << value;
        PlayExtremes(settings.str(), 44100.0f, &sweep);
      }
    }
  }
  EXPECT_LE(sweep.contact_worst, kStringNewtonMaxSteps);
  EXPECT_LE(sweep.termination_worst, kStringNewtonMaxSteps);
  std::printf("exciter code %d, %d renders: worst Newton steps %d (contact), %d (termination)\n",
              GetParam(), sweep.renders, sweep.contact_worst, sweep.termination_worst);
}

// Exciter codes: 0 bow, 1 hammer 1, 2 hammer 2, 3 plectrum, 4 input injection.
INSTANTIATE_TEST_SUITE_P(Exciters, StringStability, testing::Range(0, 5));

TEST(StringStabilityTogether, AllParametersAtOneEndAtEverySampleRate) {
  Sweep sweep;
  const std::vector<Range> ranges = ParameterRanges();
  for (bool high : {false, true}) {
    for (double sign : {1.0, -1.0}) {
      for (int code = 0; code <= 4; ++code) {
        std::ostringstream settings;
        for (const Range& range : ranges) settings << range.name << ' ' << (high ? range.high : range.low) << ' ';
        for (const char* amount : {"string_decay_kbd", "fx_kbd", "fx_vel", "sx_kbd", "sx_vel",
                                   "vx_kbd", "vx_vel", "finger_mass_kbd", "finger_mass_vel",
                                   "damper_mass_kbd", "damper_stiffness_kbd",
                                   "damper_velocity_kbd", "excitator_position_kbd",
                                   "excitator_position_vel", "damper_position_kbd",
                                   "damper_position_vel", "string_cutoff_kbd"}) {
          settings << amount << "_inv " << sign << ' ';
        }
        settings << "exxcitator_type " << code << kEverythingOn;
        for (float rate : {8000.0f, 44100.0f, 192000.0f}) PlayExtremes(settings.str(), rate, &sweep);
      }
    }
  }
  EXPECT_LE(sweep.contact_worst, kStringNewtonMaxSteps);
  EXPECT_LE(sweep.termination_worst, kStringNewtonMaxSteps);
}

}  // namespace
