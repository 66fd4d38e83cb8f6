/*
 * Checks the calculations beneath the filter and distortion modules by calling them directly, with
 * no module around them. The vowel table, section coefficients, saturator and curves are compared
 * with closed forms, limits or known values. The oversampler carries state between blocks, so it
 * is run over whole signals through Oversample() and judged by its gain and its aliases. The
 * coefficient, saturator and oversampler tests hold a KivFpuGuard.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kiv/core/kiv_fpu_guard.h"
#include "modules/analog/filters/distortion_curves.h"
#include "modules/analog/filters/distortion_oversampler.h"
#include "modules/analog/filters/multimode_filter_dsp.h"
#include "modules/analog/filters/vowel_table.h"
#include "tests/support/signal_measure.h"

namespace {

TEST(VowelTable, GeneratesTheRunsBetweenTheVowels) {
  const vowel_row* table = vowel_table();
  EXPECT_EQ(table[14].frequency[0], 374.0f);  // 270 + 13 x floor(120 / 14)
  // The whole run covers 120 in steps of 8, so the remainder falls on its last step: 374 to 390 is
  // 16.
  EXPECT_EQ(table[15].frequency[0], 390.0f);
  // Downward runs round their step down: 2290 to 1990 steps by -22.
  EXPECT_EQ(table[2].frequency[1], 2268.0f);
  // Gains keep their fractions, unlike the frequencies, which move in whole steps.
  EXPECT_FLOAT_EQ(table[2].gain[1], 0.063f + (0.071f - 0.063f) / 14);
  const vowel_row& last = table[126];
  EXPECT_EQ(last.frequency[0], 497.0f);
  EXPECT_NEAR(last.gain[0], 0.583571f, 1e-6);
  EXPECT_EQ(last.frequency[1], 1333.0f);
  EXPECT_NEAR(last.gain[1], 0.230714f, 1e-6);
  EXPECT_EQ(last.frequency[2], 1636.0f);
  EXPECT_NEAR(last.gain[2], 0.096071f, 1e-6);
  // The two end rows repeat their neighbours: row 0 has the frequencies of row 1, and row 127 the
  // gains of row 126.
  for (int band = 0; band < kVowelBandCount; ++band) {
    EXPECT_EQ(table[0].frequency[band], table[1].frequency[band]);
    EXPECT_EQ(table[127].gain[band], table[126].gain[band]);
  }
}

TEST(FilterSectionTargets, ClampTheAngleAndTheQuality) {
  KivFpuGuard guard;
  // 22 kHz at 44.1 kHz is above 0.9 pi.
  EXPECT_EQ(filter_modulated_angle(22000.0f / 44100 * kTwoPi, 0), 2.8274333f);
  // Sixteen octaves below 1000 Hz would be an angle near 0.000002, so the lower limit applies. A
  // NaN modulation ends at the same limit.
  EXPECT_EQ(filter_modulated_angle(1000.0f / 44100 * kTwoPi, -16), 0.0018849557f);
  EXPECT_EQ(filter_modulated_angle(1000.0f / 44100 * kTwoPi, NAN), 0.0018849557f);

  // The quality follows alpha = sin w / (2 Q): limited to 100 above and 0.001 below, so even
  // modulation that underflows 2^Qs to 0 divides by no zero.
  const float w = 1.0f;
  // Recovers the quality actually used from a0 = 1 + alpha. The last argument counts in octaves: 2
  // with -1 gives 1, while 120 with 1 would be 240 and is held at 100.
  auto quality = [&](float q, float qs) {
    const biquad_coefficients t = filter_section_targets(filter_low_pass, w, 0, q, qs);
    return std::sin(w) / (2 * (t.a0 - 1));
  };
  EXPECT_NEAR(quality(120, 1) / 100, 1, 1e-4);
  EXPECT_NEAR(quality(0.1f, -1e6f), 0.001, 1e-6);
  EXPECT_NEAR(quality(2, -1), 1, 1e-6);
  const biquad_coefficients extreme =
      filter_section_targets(filter_high_pass, w, 1e30f, 0.1f, -1e30f);
  for (float value : {extreme.b0, extreme.b1, extreme.b2, extreme.a0, extreme.a1, extreme.a2})
    EXPECT_TRUE(std::isfinite(value));
}

TEST(FilterSectionTargets, GiveTheFourResponses) {
  KivFpuGuard guard;
  // The coefficients are not divided by a0, so each can be compared with its plain formula. At
  // quality 2, alpha is s / 4.
  const float w = 0.5f, c = std::cos(w), s = std::sin(w);
  const biquad_coefficients lp = filter_section_targets(filter_low_pass, w, 0, 2, 0);
  EXPECT_FLOAT_EQ(lp.b0, (1 - c) / 2);
  EXPECT_FLOAT_EQ(lp.b1, 1 - c);
  EXPECT_FLOAT_EQ(lp.a1, -2 * c);
  EXPECT_FLOAT_EQ(lp.a0, 1 + s / 4);
  EXPECT_FLOAT_EQ(lp.a2, 1 - s / 4);
  const biquad_coefficients bp = filter_section_targets(filter_band_pass, w, 0, 2, 0);
  EXPECT_FLOAT_EQ(bp.b0, s / 2);  // peak gain Q
  EXPECT_EQ(bp.b1, 0.0f);
  EXPECT_FLOAT_EQ(bp.b2, -s / 2);
  const biquad_coefficients notch = filter_section_targets(filter_notch, w, 0, 2, 0);
  EXPECT_EQ(notch.b0, 1.0f);
  EXPECT_FLOAT_EQ(notch.b1, -2 * c);
  const biquad_coefficients hp = filter_section_targets(filter_high_pass, w, 0, 2, 0);
  EXPECT_FLOAT_EQ(hp.b1, -(1 + c));
  for (const biquad_coefficients& t : {lp, bp, notch, hp}) EXPECT_EQ(t.gain, 1.0f);

  const biquad_coefficients band = formant_band_targets(0.2f, 20, 0.5f);
  // Here b0 is alpha itself, sin w / (2 x 20), and not Q times alpha as in the band-pass above.
  // The level of the band travels in the gain field instead: 8 x sqrt 20 x 0.5 is about 17.9.
  EXPECT_FLOAT_EQ(band.b0, std::sin(0.2f) / 40);
  EXPECT_FLOAT_EQ(band.gain, 8 * std::sqrt(20.0f) * 0.5f);
}

TEST(FilterSaturator, BendsBeyondTheKneesIntoItsLimits) {
  KivFpuGuard guard;
  struct Case {
    int drive;
    float in, out;
  };
  // Drive 1 has its knee at 1 and its limit at 8. An input of 2 gives 8 - 7 / (1 + 1/21)^3, about
  // 1.91; the 21 is 3 x 7, which makes the slope 1 at the knee. Drive 6 is lopsided, with limits
  // of 1.3 and -8, and drives 0 and 7 return the input unchanged.
  for (const Case& c : {Case{1, 2.0f, 8 - 7 / std::pow(22.0f / 21, 3.0f)}, Case{3, 0.25f, 0.5f},
                        Case{1, 0.9f, 0.9f}, Case{2, 1e9f, 4}, Case{4, -1e9f, -8},
                        Case{6, 1e9f, 1.3f}, Case{6, -1e9f, -8}, Case{0, 5, 5}, Case{7, 5, 5}})
    EXPECT_NEAR(filter_saturate(c.drive, c.in), c.out, 1e-4) << c.drive << " " << c.in;
  // Slope 1 at the joint.
  EXPECT_NEAR((filter_saturate(1, 1.001f) - filter_saturate(1, 1.0f)) / 0.001f, 1, 2e-3);
}

TEST(DistortionCurves, PassTheKneesAndApproachTheirLimits) {
  // Between the knees a curve returns its input; beyond them it bends toward low and high. The
  // rows below are indexed by type.
  struct Limits {
    float lower_knee, upper_knee, low, high;
  };
  const Limits limits[kDistortionCurveCount] = {
      {-0.5f, 0.35f, -1, 0.97f}, {-0.4f, 0.8f, -0.85f, 1}, {-0.8f, 0.8f, -1.03f, 0.96f},
      {-0.15f, 0.15f, -1, 1},    {-0.9f, 0.55f, -1, 1},    {-0.01f, 0.4f, -0.2f, 1},
      {-0.5f, 0.35f, -1, 0.97f}};
  for (int type = 0; type < kDistortionCurveCount; ++type) {
    const Limits& l = limits[type];
    EXPECT_EQ(distortion_shape(type, l.lower_knee), l.lower_knee) << type;
    EXPECT_EQ(distortion_shape(type, l.upper_knee), l.upper_knee) << type;
    // Just outside each knee the output must still be close to the knee, so the bent part joins
    // without a jump.
    EXPECT_NEAR(distortion_shape(type, l.lower_knee - 1e-4f), l.lower_knee - 1e-4f, 1e-3) << type;
    EXPECT_NEAR(distortion_shape(type, l.upper_knee + 1e-4f), l.upper_knee, 1e-3) << type;
    EXPECT_NEAR(distortion_shape(type, -1e6f), l.low, 1e-3) << type;
    EXPECT_NEAR(distortion_shape(type, 1e6f), l.high, 1e-3) << type;
    // Near the end of the float range a power of the input could overflow, and the result must
    // stay finite even so.
    EXPECT_TRUE(std::isfinite(distortion_shape(type, -1e38f)));
  }
  EXPECT_EQ(distortion_shape(7, 12.5f), 12.5f);
}

// Runs the oversampler, optionally with a shaper, over the input in uneven blocks.
std::vector<float> Oversample(const std::vector<float>& input, int curve) {
  distortion_oversampler o;
  // The struct is a plain local, so it is cleared once before the first block. It is not cleared
  // between blocks, since the filters must run on across the joins.
  distortion_oversampler_clear(&o);
  std::vector<float> output(input.size());
  for (size_t start = 0; start < input.size(); start += 333) {
    const int count = static_cast<int>(std::min<size_t>(333, input.size() - start));
    distortion_oversample(&o, distortion_curve_of(curve), &input[start], &output[start], count);
  }
  return output;
}

TEST(DistortionOversampler, PassesLowFrequenciesWithTheChainGain) {
  KivFpuGuard guard;
  const std::vector<float> out = Oversample(std::vector<float>(200, 0.01f), -1);
  EXPECT_NEAR(out.back() / 0.01f, 1.0953f / 8, 1e-4);
  // About half the level near 10 kHz at 44.1 kHz.
  const std::vector<float> tone = Oversample(render_sine(10000, 44100, 4410, 0.01), -1);
  // Skips 2000 samples of settling, then divides by the input amplitude and by the low-frequency
  // gain, so the bounds below are relative to that gain.
  const double gain = tone_amplitude(tone.data() + 2000, 2410, 10000, 44100) / 0.01 / (1.0953 / 8);
  EXPECT_GT(gain, 0.35);
  EXPECT_LT(gain, 0.65);
}

TEST(DistortionOversampler, KeepsAliasesOfAFiveKilohertzSineLow) {
  KivFpuGuard guard;
  // A full-scale sine at drive 1 reaches the shaper eight times as loud: deep in the curve.
  std::vector<float> out = Oversample(render_sine(5000, 44100, 8820 + 2000, 8), 0);
  // What remains is 8820 samples, or 0.2 s, which holds exactly 1000 periods of the 5 kHz tone.
  out.erase(out.begin(), out.begin() + 2000);
  const double figure = harmonic_alias_distance(out, 5000, 44100);
  // Puts the figure in the test report even when the check passes, so a slow loss of margin can be
  // seen.
  RecordProperty("alias_distance_db", std::to_string(figure));
  EXPECT_GE(figure, 60);
}

}  // namespace
