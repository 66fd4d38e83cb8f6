// The loudness meter (loudness.h) against what the loudness standard says of simple signals.
#include "tools/render/loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<float> Sine(double hz, double dbfs, double seconds, int rate) {
  std::vector<float> x(static_cast<size_t>(seconds * rate));
  const double amplitude = std::pow(10.0, dbfs / 20);
  for (size_t n = 0; n < x.size(); ++n) {
    x[n] = static_cast<float>(amplitude * std::sin(2 * kPi * hz * static_cast<double>(n) / rate));
  }
  return x;
}

std::vector<float> Then(std::vector<float> a, const std::vector<float>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A 997 Hz tone at -20 dBFS reads -20 LUFS in both channels and 3 dB less in one, at every rate;
// the gates leave out silence and what lies more than 10 LU below the rest; the weighting hears
// little of a tone below the bass and a little more of a high one.
TEST(Loudness, ReadsTonesAsTheStandardDoes) {
  for (int rate : {44100, 48000, 96000}) {
    const std::vector<float> tone = Sine(997, -20, 3, rate);
    const std::vector<float> silence(tone.size(), 0.0f);
    const std::vector<float> faint = Sine(997, -45, 3, rate);
    const std::vector<float> low = Sine(20, -20, 3, rate);
    const std::vector<float> high = Sine(8000, -20, 3, rate);
    struct Case {
      const char* what;
      std::vector<float> left, right;
      double lufs, tolerance;
    };
    const Case cases[] = {
        {"both channels", tone, tone, -20.0, 0.05},
        {"one channel", tone, silence, -23.01, 0.05},
        // The three blocks across the change count, with 3/4, 1/2 and 1/4 of the tone: the
        // mean of 30 blocks holds 28.5 blocks of it.
        {"then silence", Then(tone, silence), Then(tone, silence), -20.22, 0.05},
        {"then 25 dB softer", Then(tone, faint), Then(tone, faint), -20.22, 0.05},
        {"20 Hz", low, low, -33.0, 2.0},
        {"8 kHz", high, high, -16.5, 1.0},
        {"silence", silence, silence, -200, 0},
    };
    for (const Case& c : cases) {
      EXPECT_NEAR(integrated_loudness(c.left, c.right, rate), c.lufs, c.tolerance)
          << c.what << " at " << rate << " Hz";
    }
  }
}

}  // namespace
