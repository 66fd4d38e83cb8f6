#pragma once
// Measures the fundamental frequency of a recorded tone, to a small fraction of a cent.
//
// A slow drift (a DC blocker's tail) is taken off with a moving average over the guessed
// period. Then a normalised autocorrelation finds the period among lags within an octave of the guess
// (the first peak that reaches 90 % of the best one, so a strong second harmonic cannot pass for
// the fundamental). Then the fundamental's own frequency is read from the phase advance of its
// Fourier component between an early and a late Blackman-windowed stretch (a quarter of the recording): a
// stretch of many periods between them makes the phase a fine ruler, the window keeps the other
// harmonics and a decaying offset out, and an amplitude decay does not move the phase.

#include <cstddef>

struct PitchEstimate {
  double frequency = 0;    // Hz; 0 when no periodic tone was found
  double correlation = 0;  // of the chosen autocorrelation peak, up to 1 for a steady tone
};

PitchEstimate estimate_pitch(const float* samples, size_t count, double sample_rate,
                             double guess_hz);

// The distance between two frequencies in cents (positive when `frequency` is sharp).
double cents_between(double frequency, double reference);
