#pragma once
// The overdrive `distortion`: a fixed pre-emphasis (low shelf, peak, high shelf), a gain of
// drive x 8, one of seven waveshaper curves run eight times oversampled, a DC blocker (the
// curves are not all symmetric: they shift what they shape), a tone tilt and an output level,
// crossfading with the dry signal over 50 ms when switched on or off by message.
// Each curve (`distortion_type`) comes with a voicing: the pre-emphasis and, when the type is
// chosen by message, a drive, tone and level.
//
// Header line: "<sample rate> <block size> <instance name>".
// Input 1: audio. Output 1: the processed audio.

#include <cstdint>

#include "modular/modular.h"
#include "modular/parameter_t.h"
#include "modules/analog/filters/distortion_oversampler.h"
#include "modules/analog/common/ramped_value.h"
#include "modules/analog/filters/shelf_peak_shelf.h"
#include "modules/analog/filters/smoothed_biquad.h"

enum distortion_io {
  distortion_input_audio = 1,
  distortion_output_audio = 1,
};

enum distortion_parameter_id {
  distortion_on_off = 65535,
  distortion_drive = 1,
  distortion_tone = 2,
  distortion_level = 3,
  distortion_type = 4,
  distortion_bank = 6,
};

// One row of the voicing table: the pre-emphasis of a curve and its drive, tone and level.
struct distortion_voicing {
  float low_frequency, low_gain;
  float peak_frequency, peak_gain, peak_q;
  float high_frequency, high_gain;
  float drive, tone, level;
};

constexpr int kDistortionVoicingCount = 7;
extern const distortion_voicing kDistortionVoicings[kDistortionVoicingCount];

struct t_distortion : t_module_with_rate {
  ramped_value fader;  // 1 processed, 0 dry; ramps over 50 ms
  uint8_t on;          // the state the module is in or going to
  uint8_t fading;      // a fade has not reached its target yet
  IntParameter on_off;
  ExponentialFloatParameter drive;
  ExponentialFloatParameter tone;
  SquareFloatParameter level;
  IntParameter distortion_type;
  IntParameter bank;
  distortion_oversampler oversampler;
  shelf_peak_shelf pre_emphasis;
  smoothed_biquad tone_low;
  smoothed_biquad tone_high;
  float d1, t1;  // the tone filter's previous input and output, shared by both shelves
  float dc_x1, dc_y1;  // the DC blocker's previous input and output
};

// The DC blocker's corner: far below hearing, so the lowest notes keep their phase and level.
constexpr float kDistortionDcCorner = 3.0f;

t_module* distortion_create(const char* header);
