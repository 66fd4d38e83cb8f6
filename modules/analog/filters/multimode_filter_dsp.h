#pragma once
// The multimode filter's arithmetic, apart from its module record: the coefficient targets of
// its four classic responses and of a formant band, and its output saturator.

#include "modules/analog/filters/smoothed_biquad.h"

enum multimode_filter_type {
  filter_low_pass = 0,
  filter_band_pass = 1,
  filter_notch = 2,
  filter_high_pass = 3,
  filter_formant = 4,
};

// The resonance a section may reach, and the least it keeps however far the Q modulation
// pulls it down (without a floor, an underflow to 0 would divide by zero).
constexpr float kFilterMaximumQ = 100.0f;
constexpr float kFilterMinimumQ = 0.001f;

// The cutoff angle w x 2^c, limited to the biquad angle range.
float filter_modulated_angle(float w, float c);

// Targets of a low-pass, band-pass, notch or high-pass section (type 0 to 3; another type gives
// the low-pass) at angle w x 2^c and quality q x 2^qs, the quality limited to
// kFilterMinimumQ..kFilterMaximumQ. The band-pass peaks at Q.
biquad_coefficients filter_section_targets(int type, float w, float c, float q, float qs);

// Targets of a formant band at angle f (limited as above) and quality q with the band's table
// gain: a band-pass of peak gain 1 and a gain member of 8 sqrt(q) x gain.
biquad_coefficients formant_band_targets(float f, float q, float table_gain);

// The saturator of drive 1..6 applied to one sample; drive 0 (or any other) returns it as is.
float filter_saturate(int drive, float sample);
