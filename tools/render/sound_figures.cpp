/*
 * Computes levels, timings and brightness from a buffer of samples. The level functions take a
 * sample range and cut its end to the buffer. LevelCurve turns the buffer into a row of short RMS
 * levels once, and note_shape puts several questions to that row to find the onset, attack and
 * decay. The spectral centroid averages overlapping FFT frames instead.
 */
#include "tools/render/sound_figures.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kSpectrumSize = 4096;

// Lets the default end, the largest size_t, mean the end of the buffer.
size_t Clip(size_t to, const std::vector<float>& samples) { return std::min(to, samples.size()); }

// An in-place radix-2 FFT of a power-of-two length.
void Fft(std::vector<std::complex<double>>& x) {
  const size_t n = x.size();
  // Puts the input into bit-reversed order, with j as the mirrored counter: for n = 8, index 1
  // swaps with 4 and 3 with 6. The test i < j keeps a pair from being swapped back.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  // Joins transforms of half the length in pairs, doubling until the whole array is one.
  for (size_t length = 2; length <= n; length <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2 * kPi / static_cast<double>(length));
    for (size_t start = 0; start < n; start += length) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < length / 2; ++k) {
        const std::complex<double> a = x[start + k];
        const std::complex<double> b = x[start + k + length / 2] * w;
        x[start + k] = a + b;
        x[start + k + length / 2] = a - b;
        w *= step;
      }
    }
  }
}

}  // namespace

double dbfs(double amplitude) { return amplitude > 0 ? 20 * std::log10(amplitude) : -200; }

double peak_of(const std::vector<float>& samples, size_t from, size_t to) {
  double peak = 0;
  for (size_t n = from; n < Clip(to, samples); ++n)
    peak = std::max(peak, std::fabs(double{samples[n]}));
  return peak;
}

double rms_of(const std::vector<float>& samples, size_t from, size_t to) {
  to = Clip(to, samples);
  // An empty range answers 0 and avoids a division by zero.
  if (to <= from) return 0;
  double energy = 0;
  for (size_t n = from; n < to; ++n) energy += double{samples[n]} * samples[n];
  return std::sqrt(energy / static_cast<double>(to - from));
}

double mean_of(const std::vector<float>& samples, size_t from, size_t to) {
  to = Clip(to, samples);
  if (to <= from) return 0;
  double sum = 0;
  for (size_t n = from; n < to; ++n) sum += samples[n];
  return sum / static_cast<double>(to - from);
}

LevelCurve::LevelCurve(const std::vector<float>& samples, double sample_rate) {
  const size_t window = static_cast<size_t>(kWindowSeconds * sample_rate);
  const size_t hop = static_cast<size_t>(kHopSeconds * sample_rate);
  // Only whole windows count. A sound shorter than one leaves the curve empty, and the queries
  // then answer 0 or -1.
  for (size_t start = 0; start + window <= samples.size(); start += hop) {
    levels_.push_back(rms_of(samples, start, start + window));
  }
}

double LevelCurve::Loudest(double from, double to) const {
  double loudest = 0;
  for (size_t i = 0; i < levels_.size(); ++i) {
    const double t = static_cast<double>(i) * kHopSeconds;
    if (t >= from && t < to) loudest = std::max(loudest, levels_[i]);
  }
  return loudest;
}

double LevelCurve::FirstReaching(double level, double from, double to) const {
  for (size_t i = 0; i < levels_.size(); ++i) {
    const double t = static_cast<double>(i) * kHopSeconds;
    if (t >= from && t < to && levels_[i] >= level) return t;
  }
  return -1;
}

double LevelCurve::FirstBelow(double level, double from, double to) const {
  for (size_t i = 0; i < levels_.size(); ++i) {
    const double t = static_cast<double>(i) * kHopSeconds;
    if (t >= from && t < to && levels_[i] < level) return t;
  }
  return -1;
}

NoteShape note_shape(const std::vector<float>& samples, double sample_rate, double note_on,
                     double note_off) {
  const LevelCurve curve(samples, sample_rate);
  NoteShape shape;
  // The last window that lies wholly before the release.
  const double held_until = note_off - LevelCurve::kWindowSeconds;
  shape.loudest = curve.Loudest(note_on, held_until);
  // Silence has no onset or decay, so the -1 defaults stand.
  if (shape.loudest <= 0) return shape;
  // A tenth of the amplitude is 20 dB down; the 3 dB used for the attack is a factor of about
  // 0.708.
  const double onset = curve.FirstReaching(shape.loudest * 0.1, note_on, held_until);
  const double attack =
      curve.FirstReaching(shape.loudest * std::pow(10.0, -3.0 / 20), note_on, held_until);
  // The decay counts from the loudest moment, so a slow attack does not count as decay.
  const double loudest_at = curve.FirstReaching(shape.loudest, note_on, held_until);
  // The search starts at the loudest window, so the quiet start of the note cannot pass for its
  // decay.
  const double decayed = curve.FirstBelow(shape.loudest * 0.1, loudest_at, held_until);
  if (onset >= 0) shape.onset_ms = (onset - note_on) * 1000;
  if (attack >= 0) shape.attack_ms = (attack - note_on) * 1000;
  if (decayed >= 0) shape.decay_s = decayed - loudest_at;
  return shape;
}

double spectral_centroid(const std::vector<float>& samples, double sample_rate, size_t from,
                         size_t to) {
  to = Clip(to, samples);
  // Half the bins are enough, since the spectrum of real samples mirrors itself in the other half.
  std::vector<double> magnitude(kSpectrumSize / 2, 0.0);
  std::vector<std::complex<double>> frame(kSpectrumSize);
  int frames = 0;
  // Frames overlap by half, so 8192 samples give three, starting at 0, 2048 and 4096. A range
  // shorter than one frame gives none and the answer 0.
  for (size_t start = from; start + kSpectrumSize <= to; start += kSpectrumSize / 2, ++frames) {
    for (size_t n = 0; n < kSpectrumSize; ++n) {
      const double hann = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(n) / kSpectrumSize);
      frame[n] = hann * samples[start + n];
    }
    Fft(frame);
    for (size_t k = 0; k < kSpectrumSize / 2; ++k) magnitude[k] += std::abs(frame[k]);
  }
  if (frames == 0) return 0;
  double weighted = 0, total = 0;
  // From 20 Hz up: an offset or a rumble below hearing says nothing of brightness.
  for (size_t k = 0; k < kSpectrumSize / 2; ++k) {
    // At 44100 Hz the bins lie about 10.8 Hz apart, so bins 0 and 1 are left out.
    const double hz = static_cast<double>(k) * sample_rate / kSpectrumSize;
    if (hz < 20) continue;
    weighted += hz * magnitude[k];
    total += magnitude[k];
  }
  return total > 0 ? weighted / total : 0;
}

double last_above(const std::vector<float>& samples, double sample_rate, size_t from,
                  double threshold) {
  // Searches backwards and stops at the first hit. Counting n one past the sample keeps the
  // unsigned index from wrapping at zero.
  for (size_t n = samples.size(); n > from; --n) {
    if (std::fabs(samples[n - 1]) > threshold) return static_cast<double>(n - from) / sample_rate;
  }
  return 0;
}
