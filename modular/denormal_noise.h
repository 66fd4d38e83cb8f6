#pragma once
// Anti-denormal noise: 128 tiny nonzero floats that DSP modules add where a value could otherwise
// decay into denormals, taken in turn. Each synth owns one table and its position (see
// synth_random.h), so plug-in instances on parallel host threads never share a counter.

#include "modular/random15.h"

constexpr int kDenormalNoiseSize = 128;

struct t_denormal_noise {
  float table[kDenormalNoiseSize];  // magnitudes between 1e-30 and about 5e-21, never 0
  unsigned index;                   // the entry taken last, always 0..127
};

// Fills the table with 128 draws of the generator and starts again at entry 0.
void denormal_noise_fill(t_denormal_noise* noise, Random15* random);

// Advances the position as (index + 1) AND 127 and returns that entry.
inline float denormal_noise_next(t_denormal_noise* noise) {
  noise->index = (noise->index + 1) & (kDenormalNoiseSize - 1);
  return noise->table[noise->index];
}

// The same walk over the table from a position a reader keeps itself (each module keeps one).
inline float denormal_noise_next(const t_denormal_noise* noise, unsigned* index) {
  *index = (*index + 1) & (kDenormalNoiseSize - 1);
  return noise->table[*index];
}
