#pragma once
// The low-frequency oscillator `pm_sync_lfo`: free-running at T / 60 cycles per second, or
// locked to the transport clock in note values (sync_step_values x 60 clock periods a cycle).
// Five shapes (sine, triangle and rectangle with a variable breakpoint, stepped and gliding
// random), a delay and fade-in after each new gate, a phase offset, restart on gate, a
// one-cycle mode, and rate and amplitude modulation inputs. Several settings are plain integers
// with their own message ids, state lines and reports.
//
// Header line: "<sample rate> <block size> <instance name>".
// Input 1: clock (a level of 0.1 or more is high; 240 periods a quarter note). Input 2: gate.
// Input 3: amplitude modulation (octaves). Input 4: rate modulation (octaves). Output 1: LFO.

#include <cstdint>

#include "modular/modular.h"
#include "modular/parameter_t.h"
#include "modules/analog/filters/lfo_delay_fade.h"
#include "modules/analog/common/ramped_value.h"

enum pm_sync_lfo_io {
  pm_sync_lfo_input_clock = 1,
  pm_sync_lfo_input_gate = 2,
  pm_sync_lfo_input_amplitude = 3,
  pm_sync_lfo_input_rate = 4,
  pm_sync_lfo_output = 1,
};

enum pm_sync_lfo_message_id {
  pm_sync_lfo_clock_source = 2,  // 0 internal clock, 1 the clock input
  pm_sync_lfo_tempo_coarse = 3,  // position = tempo - 1
  pm_sync_lfo_tempo_fine = 4,    // tenths of a beat per minute
  pm_sync_lfo_steps = 5,         // 0 free, 1..24 a sync step
  pm_sync_lfo_wave_type = 6,
  pm_sync_lfo_wave_polarity = 7,
  pm_sync_lfo_pulse_width = 8,
  pm_sync_lfo_retrigger = 10,  // 1 restarts the cycle (once until a 0 comes)
  pm_sync_lfo_alt_tempo = 11,
  pm_sync_lfo_phase = 12,
  pm_sync_lfo_env_delay = 14,
  pm_sync_lfo_env_fade = 15,
  pm_sync_lfo_do_reset_on_gate = 16,
  pm_sync_lfo_once = 17,
  pm_sync_lfo_rate_mod = 18,
  pm_sync_lfo_rate_mod_inv = 19,
  pm_sync_lfo_amp_mod = 20,
  pm_sync_lfo_amp_mod_inv = 21,
  pm_sync_lfo_on_off = 65535,
};

enum pm_sync_lfo_wave {
  lfo_sine = 0,
  lfo_triangle = 1,  // also any value outside 0..4
  lfo_rectangle = 2,
  lfo_stepped_random = 3,
  lfo_gliding_random = 4,
};

// What a clone copies from its master at a retrigger.
struct lfo_clone_state {
  float phase;
  int32_t edge_count;
  float clock_level;
  int32_t edge_state;
  float clock_counter;
  int32_t samples_since_edge;
};

struct t_pm_sync_lfo : t_module_with_rate {
  // Plain settings.
  int32_t clock_source;
  int32_t tempo_coarse;
  int32_t tempo_fine;
  int32_t steps;
  int32_t wave_type;
  int32_t wave_polarity;
  int32_t pulse_width;
  // Derived from them.
  float tempo;           // T, beats per minute
  float polarity;        // +1 or -1, for the sine
  float pulse_fraction;  // P: where the triangle and rectangle change segment
  float breakpoint;      // G: where the triangle's slopes meet
  float falling_slope;   // -2 / G
  float rising_slope;    // H = 2 / (1 - G)
  float rising_offset;   // -1 - G H
  lfo_delay_fade envelope;
  // Oscillator.
  float phase;      // e
  float increment;  // per sample
  int32_t samples_since_edge;
  int32_t periods_per_cycle;  // N
  int32_t edge_count;         // rising edges so far in the cycle
  float random_value;
  ramped_value random_ramp;
  float phase_offset;  // w
  int32_t gate_latch;
  int32_t retrigger_pending;
  int32_t reset_message_latch;
  uint8_t retrigger_all;
  float clock_level;
  int32_t edge_state;
  float half_period;  // of the internal clock, in samples
  float clock_counter;
  // Parameters (only the first six are attached).
  ExponentialFloatParameter alt_tempo;
  ExponentialFloatParameter env_delay;
  ExponentialFloatParameter env_fade;
  LinearFloatParameter phase_setting;
  IntParameter on_off;
  IntParameter once;
  CubeFloatParameter rate_mod;
  IntParameter rate_mod_inv;
  LinearFloatParameter amp_mod;
  IntParameter amp_mod_inv;
  float applied_phase;  // the `phase` setting the offset was last taken from
  uint8_t do_reset_on_gate;
  int32_t zeroed_frames;  // frames of the output known to be zero
  uint8_t one_cycle_done;
  // Modulation, recomputed at block starts and every 41 samples.
  float rate_factor;
  float amplitude_factor;
  float rate_input;
  float amplitude_input;
  // Clones.
  uint8_t copy_request;
  lfo_clone_state saved;
};

t_module* pm_sync_lfo_create(const char* header);

// The sine shape: a polynomial within 0.016 of sin 2 pi x over one cycle of the phase.
inline float lfo_sine_polynomial(float x) {
  return x * (6.094263f + 6.094263f * x - 85.31969f * x * x + 121.88526f * x * x * x -
              48.754105f * x * x * x * x);
}
