#pragma once
// The instrument's chorus, flanger and vibrato, module type "pm_sync_chorus": two short delay
// lines read at positions swept by a sine-shaped oscillator, with four-point Lagrange
// interpolation. Mode 0 sweeps the channels in opposite directions with feedback, mode 1 reads
// two quadrature taps without feedback, mode 2 sweeps both channels alike with feedback. The
// oscillator counts clock ticks: from an internal clock at its own tempo (240 ticks per beat,
// one cycle per 144 ticks), or from the transport clock with a cycle of a note length of
// sync_step_values; its phase is re-aimed at every tick.
//
// Inputs: 1 clock (a tick is a rise through 0.1), 2 left, 3 right. Outputs: 1 left, 2 right.
//
// The chorus is an inner module of the effects wrapper (pm_effect_wrapper.h): the wrapper feeds
// inputs 2 and 3, calls its process slot within its own and reads its outputs. A graph wires
// the transport clock to input 1, links the chorus to the wrapper with control code 11 and must
// not also run it as a leaf of its block loop.
//
// Settings arrive as messages (pm_sync_chorus_message) carrying control positions 0..127;
// alt_tempo and mix are in the parameter list. The module writes and reads its own state lines:
// clock_source_param, tempo_coarse_param, tempo_fine_param, steps_param, delay, mix, spread,
// depth, feedback, mode.

#include <string>

#include "modular/modular.h"
#include "modular/parameter_t.h"

enum pm_sync_chorus_message {
  pm_sync_chorus_clock_source = 1,  // 0 internal, 1 the clock input
  pm_sync_chorus_tempo_coarse = 2,  // beats per minute - 1
  pm_sync_chorus_tempo_fine = 3,    // tenths 0..9
  pm_sync_chorus_steps = 4,         // sync setting 0..24 (0: internal clock)
  pm_sync_chorus_alt_tempo = 10,
  pm_sync_chorus_delay = 16,
  pm_sync_chorus_mix = 17,
  pm_sync_chorus_spread = 18,
  pm_sync_chorus_mode = 19,  // 0, 1 or 2
  pm_sync_chorus_depth = 20,
  pm_sync_chorus_feedback = 21,
};

struct t_pm_sync_chorus : t_module_with_rate {
  int clock_source;
  int tempo_coarse;
  int tempo_fine;
  int steps;
  float tempo;  // beats per minute
  // The oscillator and its clock.
  float phase;
  float increment;  // phase per sample
  int samples_since_tick;
  int cycle_ticks;
  int ticks_into_cycle;
  float last_level;
  int tick_state;
  float half_period;    // samples per half cycle of the internal clock
  float clock_counter;  // samples into the internal clock's half cycle
  // Lines sized for the sample rate so that the longest delay and depth never wrap.
  float* left_line;
  float* right_line;
  int line_length;
  int line_mask;
  int write_index;
  int left_base;
  int right_base;
  float last_left;  // the wet outputs of the previous frame, for the feedback
  float last_right;
  ExponentialFloatParameter delay;  // seconds
  LinearFloatParameter mix;         // wet share
  LinearFloatParameter spread;      // share of each channel's wet signal kept on its side
  ExponentialFloatParameter depth;  // seconds
  ExponentialFloatParameter feedback;
  int mode;
  ExponentialFloatParameter alt_tempo;  // beats per minute, mirrors the tempo
  // Kept for read_state, so that reading a preset on the audio thread allocates nothing.
  std::string state_name;
  std::string state_value;
};

// "<rate> <block size> <instance name>". Null when the header is malformed or out of memory.
t_module* pm_sync_chorus_create(const char* header);

// The sweep depth in samples: the depth, at most 0.95 (modes 0 and 2) or 0.399 (mode 1) of the
// base delay.
float pm_sync_chorus_sweep_depth(const t_pm_sync_chorus* chorus);

// The line length for a sample rate: a power of two holding the longest delay (0.15 s) plus
// the deepest sweep (0.05 s), at least 8192.
int pm_sync_chorus_line_length(float rate);
