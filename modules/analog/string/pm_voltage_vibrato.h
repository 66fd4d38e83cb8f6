#pragma once
// The module type "pm_voltage_vibrato": adds a vibrato to a voice's pitch. Its depth is a fixed
// amount plus the MIDI modulation wheel; it starts after a delay and fades in while the gate is
// held, and fades out after the gate falls. Each note draws a random rate variation from the
// synth's 15-bit generator.
//
// Header: "<rate> <ignored integer> <MIDI channel, 0: follow the context> <instance name>".
// Inputs (from 1): 1 gate, 2 pitch (octaves). Output 1: pitch plus vibrato. Parameters (their
// ids are their messages): 65535 on_off, 2 error, 3 delay, 4 fade, 5 rate, 6 modwheel_depth,
// 7 amount.

#include "modular/midi_context.h"
#include "modular/modular.h"
#include "modular/parameter_t.h"

enum vibrato_io {
  vibrato_gate = 1,
  vibrato_pitch = 2,
  vibrato_output = 1,
  vibrato_input_count = 2,
  vibrato_output_count = 1,
};

enum vibrato_state {
  vibrato_idle = 0,
  vibrato_delay = 1,
  vibrato_fade_in = 2,
  vibrato_full = 3,
  vibrato_fade_out = 4,
};

// A value that moves linearly to a target in a given number of samples.
struct VibratoRamp {
  float value = 0;
  float target = 0;
  float step = 0;
  int left = 0;
};

// The fifth-degree polynomial of sin(2 pi x) on 0..1 the vibrato swings with.
float vibrato_sine(float x);

struct t_pm_voltage_vibrato : t_module_with_rate {
  int channel = 0;       // the channel state's slot: 0..15, or 16 for omni
  bool follow = false;   // takes the context's channel (header channel 0)
  MidiContext* midi = nullptr;
  VibratoRamp ramp;
  float phase = 0;       // 0..1
  float rate_factor = 1.0f;
  int state = vibrato_idle;
  IntParameter on_off;
  LinearFloatParameter error;
  ExponentialFloatZeroParameter delay;
  ExponentialFloatZeroParameter fade;
  LinearFloatParameter rate;
  ExponentialFloatParameter modwheel_depth;
  ExponentialFloatZeroParameter amount;
};

t_module* pm_voltage_vibrato_create(const char* header);
