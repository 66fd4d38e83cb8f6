#include "tests/support/pitch_estimator.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The normalised autocorrelation at a whole lag over the first `window` samples.
double Correlation(const float* x, size_t window, size_t lag) {
  double product = 0;
  double energy = 0;
  for (size_t n = 0; n < window; ++n) {
    product += static_cast<double>(x[n]) * x[n + lag];
    energy += static_cast<double>(x[n]) * x[n] + static_cast<double>(x[n + lag]) * x[n + lag];
  }
  return energy > 0 ? 2 * product / energy : 0;
}

// The period in samples (with a parabolic refinement) and its correlation.
PitchEstimate CoarsePeriod(const float* x, size_t count, double guess_period) {
  const size_t shortest = static_cast<size_t>(std::max(2.0, guess_period / 2));
  const size_t longest = static_cast<size_t>(guess_period * 2) + 1;
  if (longest + 2 >= count) return {};
  // Two of the longest periods are enough to compare, and keep the search quick.
  const size_t window = std::min(count - longest - 2, 2 * longest);
  std::vector<double> r(longest + 2, 0.0);
  double best = 0;
  for (size_t lag = shortest - 1; lag <= longest + 1; ++lag) {
    r[lag] = Correlation(x, window, lag);
    if (lag >= shortest && lag <= longest) best = std::max(best, r[lag]);
  }
  for (size_t lag = shortest; lag <= longest; ++lag) {
    if (r[lag] < 0.9 * best || r[lag] < r[lag - 1] || r[lag] < r[lag + 1]) continue;
    const double curvature = r[lag - 1] - 2 * r[lag] + r[lag + 1];
    const double shift = curvature < 0 ? 0.5 * (r[lag - 1] - r[lag + 1]) / curvature : 0;
    return {static_cast<double>(lag) + shift, r[lag]};
  }
  return {};
}

// The Blackman-windowed Fourier component at w (radians per sample) over `length` samples.
std::complex<double> Component(const float* x, size_t length, double w) {
  std::complex<double> sum = 0;
  for (size_t n = 0; n < length; ++n) {
    const double phase = 2 * kPi * static_cast<double>(n) / static_cast<double>(length - 1);
    const double window = 0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2 * phase);
    sum += window * static_cast<double>(x[n]) * std::polar(1.0, -w * static_cast<double>(n));
  }
  return sum;
}

// Refines w from the phase advance of its component over `distance` samples.
double RefineByPhase(const float* x, size_t length, size_t distance, double w) {
  const std::complex<double> early = Component(x, length, w);
  const std::complex<double> late = Component(x + distance, length, w);
  const double advance = std::arg(late / early);
  const double expected = w * static_cast<double>(distance);
  const double miss = std::remainder(advance - expected, 2 * kPi);
  return w + miss / static_cast<double>(distance);
}

// The recording less its centred moving average over one guessed period: a slow drift (such as
// a DC blocker's tail after a struck note) goes, while every harmonic of a tone near the guess,
// whose average over a period is nearly 0, stays. The edges of half a period are dropped.
std::vector<float> RemoveDrift(const float* x, size_t count, size_t period) {
  std::vector<float> y;
  if (period < 2 || count <= period) return y;
  const size_t half = period / 2;
  double sum = 0;
  for (size_t n = 0; n < period; ++n) sum += x[n];
  for (size_t centre = half; centre + period - half < count; ++centre) {
    y.push_back(static_cast<float>(x[centre] - sum / static_cast<double>(period)));
    sum += x[centre + period - half] - x[centre - half];
  }
  return y;
}

}  // namespace

double cents_between(double frequency, double reference) {
  return 1200.0 * std::log2(frequency / reference);
}

PitchEstimate estimate_pitch(const float* samples, size_t count, double sample_rate,
                             double guess_hz) {
  if (!samples || count < 16 || sample_rate <= 0 || guess_hz <= 0) return {};
  const std::vector<float> steady =
      RemoveDrift(samples, count, static_cast<size_t>(sample_rate / guess_hz + 0.5));
  const float* x = steady.data();
  count = steady.size();
  if (count < 16) return {};
  const PitchEstimate coarse = CoarsePeriod(x, count, sample_rate / guess_hz);
  if (coarse.frequency <= 0) return {};
  double w = 2 * kPi / coarse.frequency;
  // A quarter of the recording, and at least four periods: the longer the stretch, the better
  // it keeps out components near the fundamental (the inharmonic rest of a waveform whose
  // corners fall on whole samples).
  const size_t length = std::max(static_cast<size_t>(4 * coarse.frequency), count / 4);
  if (length * 2 > count) return {};
  // Ever longer rulers: each one's ambiguity is wider than the error left by the one before.
  // The first spans 16 periods: the autocorrelation's period can be off by a fraction of a
  // percent (a bowed tone's corners move its peaks), which a longer first ruler would take for
  // a whole cycle.
  const size_t farthest = count - length;
  const size_t first = std::min(length, static_cast<size_t>(16 * coarse.frequency) + 1);
  for (size_t distance = first; ; distance *= 4) {
    const size_t used = std::min(distance, farthest);
    w = RefineByPhase(x, length, used, w);
    if (used == farthest) break;
  }
  return {w * sample_rate / (2 * kPi), coarse.correlation};
}
