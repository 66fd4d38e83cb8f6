#pragma once
// The module type "portamento": glides a voice's pitch towards each new pitch with a one-pole
// lowpass, in constant time or in a time that grows with the square root of the jump; in
// legato mode a note after a long enough silence starts at its pitch.
//
// Header: "<rate> <ignored integer> <time in seconds> <instance name>". Inputs (from 1): 1 not
// read, 2 pitch, 3 gate (for the legato silence count). Output 1: the glided pitch.
// Parameter and message ids: 1 on/off, 2 time (position: 0.001 s * e^(0.08 * position)),
// 3 constant time, 4 legato.

#include "modular/modular.h"
#include "modular/parameter_t.h"

enum portamento_io {
  portamento_pitch = 2,
  portamento_gate = 3,
  portamento_output = 1,
  portamento_input_count = 3,
  portamento_output_count = 1,
};

enum portamento_message {
  portamento_message_on_off = 1,
  portamento_message_time = 2,
  portamento_message_constant_time = 3,
  portamento_message_legato = 4,
};

// The one-pole glide of one voice.
struct PortamentoGlide {
  float rate = 44100.0f;
  float time = 0.1f;           // seconds, at least kPortamentoShortestTime
  bool legato = false;
  bool constant_time = true;   // false: the time grows with the square root of the jump
  float coefficient = 1.0f;    // a = min(1, 2 pi / (T * rate))
  float output = 0;
  float last_input = 0;
  float jump = 1.0f;           // octaves
  int silence = 0;             // samples with the gate at or below 0.1
};

constexpr float kPortamentoShortestTime = 0.001f;

// The time of a control position: 0.001 s * e^(0.08 * position), 0..127.
float portamento_time_of_position(float position);
// Recomputes the coefficient from the time, the mode and the last jump.
void portamento_set_coefficient(PortamentoGlide* glide);
// Glides `frames` samples of pitch into out, the gate counting the silence for legato.
void portamento_glide(PortamentoGlide* glide, const float* pitch, const float* gate, float* out,
                      int frames);

struct t_portamento : t_module {
  PortamentoGlide glide;
  IntParameter on_off;
};

t_module* portamento_create(const char* header);
