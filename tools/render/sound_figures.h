#pragma once
// What a musician measures of a rendered sound, from its samples: level, loudness and offset in
// dB of full scale, the level's course over time (onset, attack, decay, end of the tail) and
// brightness (the spectral centroid).

#include <cstddef>
#include <vector>

// 20 log10 of an amplitude; -200 for silence.
double dbfs(double amplitude);

// The largest |sample|.
double peak_of(const std::vector<float>& samples, size_t from = 0,
               size_t to = static_cast<size_t>(-1));
// The root mean square of the samples in [from, to).
double rms_of(const std::vector<float>& samples, size_t from = 0,
              size_t to = static_cast<size_t>(-1));
// The mean of the samples in [from, to).
double mean_of(const std::vector<float>& samples, size_t from = 0,
               size_t to = static_cast<size_t>(-1));

// The level of a sound over time: the RMS of 10 ms windows every 5 ms.
class LevelCurve {
 public:
  static constexpr double kWindowSeconds = 0.010;
  static constexpr double kHopSeconds = 0.005;

  LevelCurve(const std::vector<float>& samples, double sample_rate);

  // The loudest window in [from, to) seconds.
  double Loudest(double from, double to) const;
  // The start of the first window in [from, to) whose level reaches `level`; -1 when none does.
  double FirstReaching(double level, double from, double to) const;
  // The start of the first window in [from, to) whose level falls below `level`; -1 when none does.
  double FirstBelow(double level, double from, double to) const;

 private:
  std::vector<double> levels_;
};

// The onset, attack and decay of one note held from `note_on` to `note_off` seconds.
struct NoteShape {
  double loudest = 0;     // the loudest 10 ms while the key is held (RMS)
  double onset_ms = -1;   // note-on until the sound first comes within 20 dB of its loudest
  double attack_ms = -1;  // note-on until it first comes within 3 dB of its loudest
  double decay_s = -1;    // from its loudest until it falls 20 dB below while held; -1: never
};
NoteShape note_shape(const std::vector<float>& samples, double sample_rate, double note_on,
                     double note_off);

// The spectral centroid in Hz (magnitude-weighted, Hann windows of 4096 samples) of [from, to).
double spectral_centroid(const std::vector<float>& samples, double sample_rate, size_t from,
                         size_t to);

// The time in seconds of the last sample from `from` on whose |value| exceeds `threshold`,
// relative to `from`; 0 when none does.
double last_above(const std::vector<float>& samples, double sample_rate, size_t from,
                  double threshold);
