/*
 * Checks linear parameter ramps and the shelf and peak filters built on them. A shape call sets
 * new coefficient targets; stepping moves the values in use towards them one sample at a time, and
 * snapping makes them equal at once. The filter functions read only the values in use and keep no
 * signal history, so the helpers here pass the past inputs and outputs in. Gains are then measured
 * on rendered signals and not computed from the coefficients.
 */
#include "modules/analog/filters/smoothed_biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kiv/core/kiv_fpu_guard.h"
#include "modules/analog/common/ramped_value.h"
#include "tests/support/signal_measure.h"

namespace {

constexpr double kRate = 44100;

TEST(RampedValue, GlidesInExactlyItsLengthAndLandsOnTheTarget) {
  ramped_value ramp;
  ramped_value_init(&ramp, 0.25f, 30);
  // Setting the value already in use must leave no steps pending, or an unchanged setting would
  // keep a ramp busy.
  ramped_value_set_target(&ramp, 0.25f);
  EXPECT_EQ(ramp.remaining, 0) << "the value in use starts no ramp";

  ramped_value_set_target(&ramp, 1.3f);
  float previous = ramp.current;
  for (int step = 1; step <= 30; ++step) {
    ramped_value_step(&ramp);
    // Each step adds 1.05 / 30 = 0.035. The last is left out because it lands on the target
    // exactly, taking up the rounding error of the additions.
    if (step < 30) {
      EXPECT_NEAR(ramp.current - previous, (1.3f - 0.25f) / 30, 1e-6) << step;
    }
    previous = ramp.current;
  }
  EXPECT_EQ(ramp.current, 1.3f);
  EXPECT_EQ(ramp.remaining, 0);
  // Stepping a finished ramp must change nothing, since callers step every sample without
  // checking.
  ramped_value_step(&ramp);
  EXPECT_EQ(ramp.current, 1.3f);

  // A ramp of no length (a time too short for the rate) lands at once.
  ramped_value_init(&ramp, 0, 0);
  // No step follows: with a length of 0 the target has to be in use as soon as it is set.
  ramped_value_set_target(&ramp, 1);
  EXPECT_EQ(ramp.current, 1.0f);
}

TEST(SmoothedBiquad, EveryCoefficientGlidesOnItsOwnLineForThirtySamples) {
  KivFpuGuard guard;
  smoothed_biquad biquad;
  smoothed_biquad_init(&biquad);
  EXPECT_EQ(biquad.a0.current, 0.1f);
  EXPECT_EQ(biquad.gain.current, 1.0f);
  smoothed_biquad_set_peak(&biquad, 0.3f, 2.0f, 1.0f);
  // Without the snap the ramps would still start from the initial coefficients, and the copy taken
  // next would not hold the first peak's values.
  smoothed_biquad_snap(&biquad);
  const smoothed_biquad start = biquad;
  smoothed_biquad_set_peak(&biquad, 0.6f, 0.5f, 3.0f);
  // Copied before any step: it holds the new targets while its current values are still the old
  // ones.
  const smoothed_biquad target = biquad;
  // Pointers to members let one loop check all six coefficients; the separate gain ramp is not
  // part of it.
  ramped_value smoothed_biquad::*members[] = {&smoothed_biquad::b0, &smoothed_biquad::b1,
                                              &smoothed_biquad::b2, &smoothed_biquad::a0,
                                              &smoothed_biquad::a1, &smoothed_biquad::a2};
  for (int step = 1; step <= 30; ++step) {
    smoothed_biquad_step(&biquad);
    for (auto member : members) {
      const float from = (start.*member).current, to = (target.*member).target;
      if (step < 30) {
        EXPECT_NEAR((biquad.*member).current, from + (to - from) * step / 30, 1e-5) << step;
        // No coefficient may arrive early. This needs two settings that differ in all six, so keep
        // that in mind when changing the numbers above.
        EXPECT_NE((biquad.*member).current, to) << step;
      } else {
        EXPECT_EQ((biquad.*member).current, to);
        EXPECT_EQ((biquad.*member).remaining, 0);
      }
    }
  }
}

// Runs a first-order section over the samples and returns what it writes.
std::vector<float> RunFirstOrder(const smoothed_biquad& s, const std::vector<float>& input) {
  std::vector<float> output(input.size());
  float x1 = 0, y1 = 0;
  for (size_t i = 0; i < input.size(); ++i) {
    // The section reads the previous input and output, so the history is updated only after the
    // call.
    output[i] = smoothed_biquad_first_order(s, input[i], x1, y1);
    x1 = input[i];
    y1 = output[i];
  }
  return output;
}

std::vector<float> RunSecondOrder(const smoothed_biquad& s, const std::vector<float>& input) {
  std::vector<float> output(input.size());
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (size_t i = 0; i < input.size(); ++i) {
    output[i] = smoothed_biquad_second_order(s, input[i], x1, x2, y1, y2);
    // The older values must be moved first; storing the new input before this would lose x1 and
    // make both delays equal.
    x2 = x1;
    x1 = input[i];
    y2 = y1;
    y1 = output[i];
  }
  return output;
}

// The steady gain at a frequency (0 and the Nyquist frequency included), measured on the last
// 2048 of 8192 rendered samples.
template <class Run>
double MeasuredGain(Run run, double frequency) {
  // A cosine is used because it stays useful at both ends: it is a constant 1 at frequency 0 and
  // alternates between 1 and -1 at Nyquist, where a sine would be zero. The first 6144 samples let
  // the filter settle.
  std::vector<float> input(8192);
  for (size_t i = 0; i < input.size(); ++i)
    input[i] =
        static_cast<float>(std::cos(2 * kSignalPi * frequency / kRate * static_cast<double>(i)));
  const std::vector<float> output = run(input);
  const std::vector<float> in_tail(input.end() - 2048, input.end());
  const std::vector<float> out_tail(output.end() - 2048, output.end());
  // Input and output are measured over the same window, so any error from a tone that does not fit
  // it in whole cycles largely cancels in the ratio.
  if (frequency > 0 && frequency < kRate / 2)
    return tone_amplitude(out_tail, frequency, kRate) / tone_amplitude(in_tail, frequency, kRate);
  // A constant or the alternating Nyquist tone: the ratio of the last samples.
  return std::fabs(out_tail.back() / in_tail.back());
}

TEST(SmoothedBiquad, ShelvesAndPeakReachTheirGainsOnRenderedSignals) {
  KivFpuGuard guard;
  struct Case {
    const char* shape;
    float frequency, gain;
  };
  // A gain of 31.6228 is +30 dB and 0.0334 is about -29.5 dB, so each shape is tried as a strong
  // boost and a strong cut.
  for (const Case& c :
       {Case{"low", 200, 31.6228f}, Case{"low", 400, 0.0334f}, Case{"high", 2000, 31.6228f},
        Case{"high", 8000, 0.0334f}, Case{"peak", 400, 31.6228f}, Case{"peak", 4000, 0.0334f}}) {
    SCOPED_TRACE(std::string(c.shape) + " " + std::to_string(c.frequency));
    smoothed_biquad s;
    smoothed_biquad_init(&s);
    // The corner is given in radians per sample: 400 Hz at 44100 Hz is about 0.057.
    const float w = c.frequency / static_cast<float>(kRate) * kTwoPi;
    const std::string shape = c.shape;
    if (shape == "low") smoothed_biquad_set_low_shelf(&s, w, c.gain);
    if (shape == "high") smoothed_biquad_set_high_shelf(&s, w, c.gain);
    if (shape == "peak") smoothed_biquad_set_peak(&s, w, c.gain, 1.0f);
    // The run helpers never step the ramps, so without the snap they would filter with the initial
    // coefficients.
    smoothed_biquad_snap(&s);
    auto run = [&](const std::vector<float>& input) {
      return shape == "peak" ? RunSecondOrder(s, input) : RunFirstOrder(s, input);
    };
    const double dc = MeasuredGain(run, 0), nyquist = MeasuredGain(run, kRate / 2);
    const double at_corner = MeasuredGain(run, c.frequency);
    if (shape == "low") {
      EXPECT_NEAR(dc / c.gain, 1, 1e-3);
      EXPECT_NEAR(nyquist, 1, 1e-3);
      // A shelf is halfway in decibels at its corner: for 31.6228 that is about 5.62, or 15 dB.
      EXPECT_NEAR(at_corner / std::sqrt(c.gain), 1, 1e-2);
    } else if (shape == "high") {
      EXPECT_NEAR(dc, 1, 1e-3);
      EXPECT_NEAR(nyquist / c.gain, 1, 1e-3);
      EXPECT_NEAR(at_corner / std::sqrt(c.gain), 1, 1e-2);
    } else {
      EXPECT_NEAR(dc, 1, 1e-3);
      EXPECT_NEAR(nyquist, 1, 1e-3);
      // Unlike a shelf, the peak has its whole gain at its own frequency and returns to 1 at both
      // ends.
      EXPECT_NEAR(at_corner / c.gain, 1, 1e-2);
    }
  }
}

TEST(SmoothedBiquad, ACornerAboveTheNyquistFrequencyStaysStable) {
  KivFpuGuard guard;
  // 8 kHz at an 8 kHz rate is a full turn: the shapes limit it to 0.9 pi.
  const float w = 8000.0f / 8000.0f * kTwoPi;
  smoothed_biquad high, low, peak;
  for (smoothed_biquad* s : {&high, &low, &peak}) smoothed_biquad_init(s);
  smoothed_biquad_set_high_shelf(&high, w, 31.6228f);
  smoothed_biquad_set_low_shelf(&low, w, 0.0334f);
  smoothed_biquad_set_peak(&peak, w, 31.6228f, 8);
  for (smoothed_biquad* s : {&high, &low, &peak}) {
    smoothed_biquad_snap(s);
    EXPECT_GT(s->a0.current, std::fabs(s->a1.current) * 0.5f);
    std::vector<float> noise(20000);
    // A fixed seed makes the noise the same on every run. Fifteen bits divided by 16384, less 1,
    // give values from -1 to just under 1.
    unsigned state = 1;
    for (float& x : noise) {
      state = state * 214013u + 2531011u;
      x = static_cast<float>((state >> 16) & 0x7FFF) / 16384.0f - 1;
    }
    const std::vector<float> out =
        s == &peak ? RunSecondOrder(*s, noise) : RunFirstOrder(*s, noise);
    // The result is the index of the first abnormal sample, with -1 for none.
    EXPECT_EQ(first_abnormal_sample(out.data(), static_cast<long>(out.size())), -1);
    float largest = 0;
    for (float y : out) largest = std::max(largest, std::fabs(y));
    // A loose ceiling, far above the gain of 31.6, that catches growing output without fixing an
    // exact peak.
    EXPECT_LT(largest, 2000.0f);
  }
}

}  // namespace
