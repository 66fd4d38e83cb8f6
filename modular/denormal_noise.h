#pragma once
// The process-wide anti-denormal noise: 128 tiny nonzero floats that DSP modules add where a
// value could otherwise decay into denormals, taken in turn through one shared index.

constexpr int kDenormalNoiseSize = 128;

// Fills the table once per process (later calls do nothing), from a private generator seeded
// with the time. Every synth calls it when it initialises.
void denormal_noise_init();

// Advances the shared index as (index + 1) AND 127 and returns that entry. Safe from several
// audio threads at once.
float denormal_noise_next();

// The table (for inspection).
const float* denormal_noise_table();
