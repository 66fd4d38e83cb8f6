/*
 * Measures the integrated loudness of a stereo recording in LUFS. Both channels pass through a
 * shelf and a high-pass filter, their energy is summed in 0.1 s steps, and four steps at a time
 * form overlapping blocks. Two gating passes then leave quiet blocks out of the final mean.
 */
#include "tools/render/loudness.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kStepSeconds = 0.1;
constexpr double kAbsoluteGate = -70;
constexpr double kRelativeGate = -10;
// Returned in place of minus infinity when nothing is loud enough to measure.
constexpr double kSilence = -200;

// A second-order filter with its coefficients already divided by a0. z1 and z2 carry the past from
// sample to sample, so each channel needs its own copy and samples must arrive in order.
struct Biquad {
  double b0, b1, b2, a1, a2;
  double z1 = 0, z2 = 0;

  double Step(double x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

// The two stages of the K-weighting at any sample rate, from their analogue prototypes.
Biquad HighShelf(double rate) {
  const double f0 = 1681.974450955533, gain_db = 3.999843853973347, q = 0.7071752369554196;
  // The tangent makes up for the frequency warping of the bilinear transform, keeping f0 in place
  // at any sample rate.
  const double k = std::tan(kPi * f0 / rate);
  const double vh = std::pow(10.0, gain_db / 20);
  const double vb = std::pow(vh, 0.4996667741545416);
  const double a0 = 1 + k / q + k * k;
  return {(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
          2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
}

Biquad HighPass(double rate) {
  const double f0 = 38.13547087602444, q = 0.5003270373238773;
  const double k = std::tan(kPi * f0 / rate);
  const double a0 = 1 + k / q + k * k;
  return {1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
}

// The K-weighted energy of both channels in each step of kStepSeconds (a block is four steps).
std::vector<double> StepEnergies(const std::vector<float>& left, const std::vector<float>& right,
                                 double rate, size_t step) {
  Biquad shelf[2] = {HighShelf(rate), HighShelf(rate)};
  Biquad pass[2] = {HighPass(rate), HighPass(rate)};
  const size_t length = std::min(left.size(), right.size());
  // An incomplete last step is dropped: at 44100 Hz a step is 4410 samples, so 10000 samples give
  // 2 steps and leave out 1180.
  std::vector<double> energies(length / step, 0.0);
  for (size_t n = 0; n < energies.size() * step; ++n) {
    const double l = pass[0].Step(shelf[0].Step(left[n]));
    const double r = pass[1].Step(shelf[1].Step(right[n]));
    energies[n / step] += l * l + r * r;
  }
  return energies;
}

double Lufs(double mean_square) {
  return mean_square > 0 ? -0.691 + 10 * std::log10(mean_square) : kSilence;
}

// The mean of the block powers at or above `gate` LUFS; 0 when none is.
double GatedMean(const std::vector<double>& blocks, double gate) {
  double sum = 0;
  int count = 0;
  for (double power : blocks) {
    if (Lufs(power) >= gate) {
      // Powers are averaged, not decibels; the gate only decides which blocks count.
      sum += power;
      ++count;
    }
  }
  return count ? sum / count : 0;
}

}  // namespace

double integrated_loudness(const std::vector<float>& left, const std::vector<float>& right,
                           double sample_rate) {
  const size_t step = static_cast<size_t>(std::lround(kStepSeconds * sample_rate));
  // A rate below 5 Hz rounds to a step of 0, which StepEnergies would divide by.
  if (step == 0) return kSilence;
  const std::vector<double> steps = StepEnergies(left, right, sample_rate, step);
  constexpr size_t kStepsPerBlock = 4;  // 400 ms blocks overlapping by three quarters
  std::vector<double> blocks;
  // Each block starts one step after the last, so 10 steps give 7 blocks. Fewer than 4 steps give
  // none, and the result is kSilence.
  for (size_t first = 0; first + kStepsPerBlock <= steps.size(); ++first) {
    double energy = 0;
    for (size_t k = 0; k < kStepsPerBlock; ++k) energy += steps[first + k];
    blocks.push_back(energy / static_cast<double>(kStepsPerBlock * step));
  }
  const double above_silence = GatedMean(blocks, kAbsoluteGate);
  if (above_silence <= 0) return kSilence;
  // The second gate lies 10 below the first mean but never under the absolute one: a mean of -20
  // gates at -30, while -65 would give -75 and stays at -70.
  return Lufs(GatedMean(blocks, std::max(kAbsoluteGate, Lufs(above_silence) + kRelativeGate)));
}
