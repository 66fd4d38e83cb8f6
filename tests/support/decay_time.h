#pragma once
// Measures how fast a rendered impulse response decays, the way room acoustics does: filter it
// to an octave band, integrate its energy backwards (Schroeder), fit a line to the decay curve
// between two levels and extrapolate the slope to 60 dB. For tests and measuring tools.

#include <cmath>
#include <vector>

namespace decay_time {

// A band-pass biquad with 0 dB at its centre and a bandwidth in octaves (the audio cookbook's
// constant-peak form), run in double.
inline std::vector<double> band_pass(const std::vector<double>& signal, double sample_rate,
                                     double centre_hz, double octaves) {
  const double pi = 3.14159265358979323846;
  const double w = 2 * pi * centre_hz / sample_rate;
  const double alpha = std::sin(w) * std::sinh(std::log(2.0) / 2 * octaves * w / std::sin(w));
  const double a0 = 1 + alpha;
  const double b0 = alpha / a0, b2 = -alpha / a0;
  const double a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
  std::vector<double> out(signal.size());
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (size_t i = 0; i < signal.size(); ++i) {
    const double y = b0 * signal[i] + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = signal[i];
    y2 = y1;
    y1 = y;
    out[i] = y;
  }
  return out;
}

// An octave band: two band-pass sections of one octave in series.
inline std::vector<double> octave_band(const std::vector<double>& signal, double sample_rate,
                                       double centre_hz) {
  return band_pass(band_pass(signal, sample_rate, centre_hz, 1), sample_rate, centre_hz, 1);
}

// The Schroeder decay curve in dB: remaining energy from each sample on, relative to the total.
inline std::vector<double> energy_decay_db(const std::vector<double>& signal) {
  std::vector<double> curve(signal.size());
  double remaining = 0;
  for (size_t i = signal.size(); i-- > 0;) {
    remaining += signal[i] * signal[i];
    curve[i] = remaining;
  }
  const double total = curve.empty() || curve[0] <= 0 ? 1 : curve[0];
  for (double& value : curve) value = 10 * std::log10(value / total + 1e-300);
  return curve;
}

// The reverberation time in seconds from the least-squares slope of the decay curve between
// `from_db` and `to_db` (for instance -5 and -25 for T20); 0 when the curve never gets there.
inline double reverberation_time(const std::vector<double>& signal, double sample_rate,
                                 double from_db = -5, double to_db = -25) {
  const std::vector<double> curve = energy_decay_db(signal);
  double n = 0, sum_t = 0, sum_l = 0, sum_tt = 0, sum_tl = 0;
  bool reached = false;
  for (size_t i = 0; i < curve.size(); ++i) {
    if (curve[i] > from_db) continue;
    if (curve[i] < to_db) {
      reached = true;
      break;
    }
    const double t = i / sample_rate;
    n += 1;
    sum_t += t;
    sum_l += curve[i];
    sum_tt += t * t;
    sum_tl += t * curve[i];
  }
  if (!reached || n < 2) return 0;
  const double slope = (n * sum_tl - sum_t * sum_l) / (n * sum_tt - sum_t * sum_t);
  return slope < 0 ? -60 / slope : 0;
}

}  // namespace decay_time
