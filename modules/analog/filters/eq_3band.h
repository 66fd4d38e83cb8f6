#pragma once
// The three-band equalizer `eq_3band`: a low shelf, a peak and a high shelf in series, then an
// output amplitude that glides over 4000 samples. Every coefficient glides over 30 samples.
//
// Header line: "<sample rate> <block size> <instance name>".
// Input 1: audio. Output 1: the equalized audio.

#include "modular/modular.h"
#include "modular/parameter_t.h"
#include "modules/analog/common/ramped_value.h"
#include "modules/analog/filters/shelf_peak_shelf.h"

enum eq_3band_io {
  eq_3band_input_audio = 1,
  eq_3band_output_audio = 1,
};

enum eq_3band_parameter_id {
  eq_3band_on_off = 65535,
  eq_3band_low_cutoff = 2,
  eq_3band_low_gain = 3,
  eq_3band_peak_cutoff = 4,
  eq_3band_peak_gain = 5,
  eq_3band_peak_q = 6,
  eq_3band_high_cutoff = 7,
  eq_3band_high_gain = 8,
  eq_3band_amplitude = 9,
};

constexpr int kEqAmplitudeRampLength = 4000;

struct t_eq_3band : t_module_with_rate {
  IntParameter on_off;
  ExponentialFloatParameter low_cutoff;
  ExponentialFloatParameter low_gain;
  ExponentialFloatParameter peak_cutoff;
  ExponentialFloatParameter peak_gain;
  ExponentialFloatParameter peak_q;
  ExponentialFloatParameter high_cutoff;
  ExponentialFloatParameter high_gain;
  SquareFloatParameter amplitude;
  shelf_peak_shelf bands;
  ramped_value amplitude_ramp;
};

// The minimum, maximum and default of a cutoff parameter, in hertz.
struct eq_3band_cutoff_range {
  float minimum, maximum, default_value;
};

// The equalizer with the cutoff ranges 30..400 (200), 220..4000 (400), 1000..8000 (2000) Hz.
t_module* eq_3band_create(const char* header);
t_module* eq_3band_create_with_ranges(const char* header, eq_3band_cutoff_range low,
                                      eq_3band_cutoff_range peak, eq_3band_cutoff_range high);
