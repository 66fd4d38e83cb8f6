#pragma once
// The voice filter `pm_multimode_filter`: low-pass, band-pass, notch or high-pass in a 12 or
// 24 dB/octave form, or three parallel formant band-passes following the vowel table, with a
// saturator after it. Its cutoff and resonance are modulated in octaves from three inputs each.
// Coefficients are recomputed every 31 samples and glide over 30; the cutoff and resonance
// settings glide over 200 recomputations. A modulation jump above 1/13 between two samples
// mutes the input for 2.5 ms, snaps the coefficients and fades back in.
//
// Header line: "<sample rate> <block size> <instance name>".
// Control code 10 (control_external_value) with object = another pm_multimode_filter module
// makes this one its slave: with `slave_mode` on it follows that filter's cutoff path.

#include <cstdint>

#include "modular/modular.h"
#include "modular/parameter_t.h"
#include "modules/analog/filters/multimode_filter_dsp.h"
#include "modules/analog/common/ramped_value.h"
#include "modules/analog/filters/smoothed_biquad.h"

enum pm_multimode_filter_io {
  pm_multimode_filter_input_audio = 1,
  pm_multimode_filter_input_cutoff_keyboard = 2,  // octaves per unit, scaled by kbd_cutoff
  pm_multimode_filter_input_cutoff_lfo = 3,
  pm_multimode_filter_input_cutoff_envelope = 4,
  pm_multimode_filter_input_q_keyboard = 5,
  pm_multimode_filter_input_q_lfo = 6,
  pm_multimode_filter_input_q_envelope = 7,
  pm_multimode_filter_output_audio = 1,
};

enum pm_multimode_filter_parameter_id {
  pm_multimode_filter_on_off = 65535,
  pm_multimode_filter_cutoff = 2,
  pm_multimode_filter_resonance = 3,
  pm_multimode_filter_kbd_cutoff = 4,
  pm_multimode_filter_kbd_cutoff_inv = 5,
  pm_multimode_filter_lfo_cutoff = 6,
  pm_multimode_filter_lfo_cutoff_inv = 7,
  pm_multimode_filter_env_cutoff = 8,
  pm_multimode_filter_env_cutoff_inv = 9,
  pm_multimode_filter_kbd_q = 10,
  pm_multimode_filter_kbd_q_inv = 11,
  pm_multimode_filter_lfo_q = 12,
  pm_multimode_filter_lfo_q_inv = 13,
  pm_multimode_filter_env_q = 14,
  pm_multimode_filter_env_q_inv = 15,
  pm_multimode_filter_type = 16,
  pm_multimode_filter_resp = 17,
  pm_multimode_filter_drive = 18,
  pm_multimode_filter_slave_mode = 19,
};

constexpr int kFilterUpdatePeriod = 31;
constexpr int kFilterGlideLength = 200;
constexpr int kFilterHistorySize = 1024;

struct t_pm_multimode_filter : t_module_with_rate {
  IntParameter on_off;
  ExponentialFloatParameter cutoff;
  ExponentialFloatParameter resonance;
  SquareFloatParameter kbd_cutoff;
  IntParameter kbd_cutoff_inv;
  SquareFloatParameter lfo_cutoff;
  IntParameter lfo_cutoff_inv;
  QuadFloatParameter env_cutoff;
  IntParameter env_cutoff_inv;
  SquareFloatParameter kbd_q;
  IntParameter kbd_q_inv;
  SquareFloatParameter lfo_q;
  IntParameter lfo_q_inv;
  SquareFloatParameter env_q;
  IntParameter env_q_inv;
  IntParameter type;
  IntParameter resp;
  IntParameter drive;
  IntParameter slave_mode;
  // Section 1 (also formant band 1), formant bands 2 and 3.
  smoothed_biquad sections[3];
  float w;  // the base cutoff angle
  int32_t update_countdown;
  ramped_value cutoff_glide;  // hertz
  ramped_value resonance_glide;
  ramped_value cutoff_position_glide;     // the cutoff's control position
  ramped_value resonance_position_glide;  // picks the vowel in formant mode
  float previous_c;
  float previous_qs;
  float x1, x2, y1, y2, z1, z2;
  float band2_y1, band2_y2, band3_y1, band3_y2;
  const t_pm_multimode_filter* master;
  // The angle and the cutoff modulation of each recomputation in the current block.
  float cutoff_history[kFilterHistorySize];
  float modulation_history[kFilterHistorySize];
  int32_t update_index;
  ramped_value input_gain;  // mutes the input around a modulation jump
  float band_gains[3];      // formant band gains, held from one recomputation to the next
  int32_t resuming;         // the next block starts after a pause
};

t_module* pm_multimode_filter_create(const char* header);

// The filter did not run for a while (its voice was silent) and runs again from the next block:
// it takes its modulation as it stands then, with its coefficients set at once, instead of
// taking the change since it last ran for a jump and muting the new note's attack.
void pm_multimode_filter_resume(t_module* module);
