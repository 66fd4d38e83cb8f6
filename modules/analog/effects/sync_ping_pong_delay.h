#pragma once
// The instrument's stereo echo, module type "sync_ping_pong_delay": two delay lines of equal
// length feeding each other crosswise, so echoes bounce between the channels. The input reaches
// the lines through a pan law ("angle"), the feedback passes a one-pole low-pass, dry and wet
// are separate gains. The delay is free (seconds) or follows the transport clock: every 60
// clock ticks (a sixteenth note at 240 ticks per quarter) the module measures the period and
// glides over one second to a note length of sync_step_values.
//
// Inputs: 1 clock (a tick is a rise through 0.1), 2 left, 3 right. Outputs: 1 left, 2 right.
//
// The delay is an inner module of the effects wrapper (pm_effect_wrapper.h): the wrapper feeds
// inputs 2 and 3, calls its process slot within its own and reads its outputs. A graph wires
// the clock to input 1, links the delay to the wrapper with control code 11 and must not also
// run it as a leaf of its block loop.
//
// Settings arrive as messages (sync_ping_pong_delay_message) carrying control positions
// 0..127; delay, dry and wet are parameters. The module writes and reads its own state lines:
// steps_param, delay (samples at 44.1 kHz; a value of 5 or less reads as seconds), feedback,
// cutoff, angle, dry, wet, sync, bypass (and reads mix).

#include <string>

#include "modular/modular.h"
#include "modular/parameter_t.h"
#include "modules/analog/common/ramped_value.h"

enum sync_ping_pong_delay_message {
  sync_ping_pong_delay_steps = 1,     // sync setting 0..24 (0: free)
  sync_ping_pong_delay_angle = 3,     // pan: angle (127 - value) / 127
  sync_ping_pong_delay_cutoff = 4,    // feedback low-pass 2^(4 + value/13) Hz
  sync_ping_pong_delay_delay = 5,     // the delay parameter's position
  sync_ping_pong_delay_feedback = 6,  // value / 128
  sync_ping_pong_delay_mix = 7,       // wet value/127, dry 1 - wet
  sync_ping_pong_delay_sync = 8,      // 0 free, nonzero follows the clock
  sync_ping_pong_delay_dry = 9,
  sync_ping_pong_delay_wet = 10,
  sync_ping_pong_delay_on = 65535,  // 0 bypasses; switching on clears the lines
};

struct t_sync_ping_pong_delay : t_module_with_rate {
  int steps;
  float* left_line;
  float* right_line;
  bool owns_lines;
  float maximum_delay;  // samples
  int line_length;      // a power of two
  int line_mask;
  int read_index;
  int write_index;
  int written;        // samples written since the lines were last cleared, up to the length
  bool clear_lines;   // a reset asked for silence; done once at the next block
  float cutoff;       // hertz
  float feedback;
  bool sync;
  float sync_ratio;  // sixteenth notes
  int sample_counter;
  int edge_counter;
  int edge_state;
  SquareFloatParameter dry;
  SquareFloatParameter wet;
  SquareFloatParameter delay;  // seconds
  float current_delay;         // samples
  float target_delay;
  float glide_a_minus_1;
  float glide_a;
  int glide_steps;
  float lowpass_c;
  float lowpass_c_minus_1;
  float state_left;
  float state_right;
  float angle;
  ramped_value gain_left;
  ramped_value gain_right;
  int measured_period;  // samples per 60 clock ticks
  bool bypass;
  // Kept for read_state, so that reading a preset on the audio thread allocates nothing.
  std::string state_name;
  std::string state_value;
};

// "<rate> <block size> <instance name>". Allocates lines that hold 40 s (see
// sync_ping_pong_delay_line_length); null (reported) when out of memory.
t_module* sync_ping_pong_delay_create(const char* header);

// Makes the module around two zeroed lines of `length` samples (a power of two, at least 8),
// owned when `owns` is set (freed by the module then, and also when it fails). Null when a line
// is missing (reported), the length is not a power of two or out of memory.
t_module* sync_ping_pong_delay_create_with_lines(const char* name, float rate, float* left,
                                                 float* right, int length, bool owns);

// The line length for a sample rate: 2^20 up to 24 kHz, 2^21 up to 48 kHz, 2^22 up to 96 kHz,
// 2^23 above.
int sync_ping_pong_delay_line_length(float rate);

// The pan law p(x) = x (x (20.785267 x - 31.177902) + 10.392633): 0 at 0, 1 at 0.2113.
float sync_ping_pong_delay_pan(float x);

// The limits state text is held to.
constexpr float kDelayMaximumFeedback = 127.0f / 128.0f;
constexpr float kDelayMinimumCutoff = 16.0f;
constexpr float kDelayMaximumCutoff = 13962.3f;  // 2^(4 + 127/13)
