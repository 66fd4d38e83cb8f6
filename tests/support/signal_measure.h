#pragma once
// Signals and measures for tests of DSP code: a sine to feed in, the amplitude of one frequency
// in what comes out, decibels, and a check that no sample is NaN, infinite or denormal.

#include <algorithm>
#include <cmath>
#include <vector>

constexpr double kSignalPi = 3.14159265358979323846;

inline std::vector<float> render_sine(double frequency, double sample_rate, int frames,
                                      double amplitude = 1.0, double phase = 0.0) {
  std::vector<float> samples(static_cast<size_t>(frames));
  const double step = 2 * kSignalPi * frequency / sample_rate;
  for (int i = 0; i < frames; ++i) {
    samples[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::sin(phase + step * i));
  }
  return samples;
}

// The amplitude of the sinusoid at `frequency` in the samples: a least-squares fit of a cosine
// and a sine of that frequency (plus a constant), exact for a steady tone whatever the number of
// cycles, and for a sum of tones when each completes whole cycles in the span.
inline double tone_amplitude(const float* samples, int count, double frequency,
                             double sample_rate) {
  const double step = 2 * kSignalPi * frequency / sample_rate;
  // Normal equations of x ~ a cos + b sin + c.
  double cc = 0, ss = 0, cs = 0, c1 = 0, s1 = 0, xc = 0, xs = 0, x1 = 0;
  for (int i = 0; i < count; ++i) {
    const double c = std::cos(step * i), s = std::sin(step * i), x = samples[i];
    cc += c * c;
    ss += s * s;
    cs += c * s;
    c1 += c;
    s1 += s;
    xc += x * c;
    xs += x * s;
    x1 += x;
  }
  const double n = count;
  // Solve the 3x3 system by Cramer's rule.
  const double m[3][3] = {{cc, cs, c1}, {cs, ss, s1}, {c1, s1, n}};
  const double r[3] = {xc, xs, x1};
  auto det = [](const double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const double d = det(m);
  if (d == 0) return 0;
  double coefficient[2];
  for (int column = 0; column < 2; ++column) {
    double replaced[3][3];
    for (int row = 0; row < 3; ++row)
      for (int k = 0; k < 3; ++k) replaced[row][k] = k == column ? r[row] : m[row][k];
    coefficient[column] = det(replaced) / d;
  }
  return std::hypot(coefficient[0], coefficient[1]);
}

inline double tone_amplitude(const std::vector<float>& samples, double frequency,
                             double sample_rate) {
  return tone_amplitude(samples.data(), static_cast<int>(samples.size()), frequency, sample_rate);
}

inline double to_decibels(double ratio) { return 20 * std::log10(ratio); }

// How far (dB) the strongest component that is not a harmonic of `fundamental` lies below the
// fundamental, for an output of a nonlinearity fed that tone. The tone must divide the rate so
// that every harmonic and alias falls on a multiple of `grid` hertz, and the samples must hold
// whole cycles of the grid (5 kHz at 44.1 kHz: a 100 Hz grid, 441 samples a cycle).
inline double harmonic_alias_distance(const std::vector<float>& samples, int fundamental,
                                      double sample_rate, int grid = 100) {
  const double level = tone_amplitude(samples, fundamental, sample_rate);
  double worst = 0;
  for (int f = grid; f < sample_rate / 2; f += grid) {
    if (f % fundamental != 0) worst = std::max(worst, tone_amplitude(samples, f, sample_rate));
  }
  return to_decibels(level / worst);
}

// The index of the first sample that is NaN, infinite or denormal, or -1 when all are normal
// numbers or zero.
inline long first_abnormal_sample(const float* samples, long count) {
  for (long i = 0; i < count; ++i) {
    const int kind = std::fpclassify(samples[i]);
    if (kind != FP_NORMAL && kind != FP_ZERO) return i;
  }
  return -1;
}

// How one rendering of a sound matches another of the same length: the level of `sound` against
// `reference` in dB (of their RMS; -inf for silence) and their correlation (1 when the same
// wave at any level, about 0 for unrelated sounds).
struct SoundMatch {
  double level_db = 0;
  double correlation = 0;
};

inline SoundMatch sound_match(const float* sound, const float* reference, size_t count) {
  double sound_energy = 0, reference_energy = 0, product = 0;
  for (size_t i = 0; i < count; ++i) {
    sound_energy += static_cast<double>(sound[i]) * sound[i];
    reference_energy += static_cast<double>(reference[i]) * reference[i];
    product += static_cast<double>(sound[i]) * reference[i];
  }
  SoundMatch match;
  match.level_db = 10 * std::log10(sound_energy / reference_energy);
  const double energies = std::sqrt(sound_energy * reference_energy);
  match.correlation = energies > 0 ? product / energies : 0;
  return match;
}
