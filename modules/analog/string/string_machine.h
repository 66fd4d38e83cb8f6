#pragma once
// The module type "string_machine": one voice's string (string_model.h) with its exciter,
// damper, termination and pickup, as a module of the engine.
//
// Header: "<rate> <block size> <instance name>". Inputs (from 1): 1 gate (above 0.1: key
// down), 2 velocity, 3 pitch after portamento and vibrato, 4 the keyboard's pitch; pitches in
// octaves relative to 261.62 Hz. Output 1 is the string's sound; outputs 2 and 3 exist and are
// never written. Its parameters, messages and state lines are the ids and names below.

#include "modular/modular.h"
#include "modular/parameter_t.h"
#include "modules/analog/string/string_model.h"
#include "modules/analog/string/string_settings.h"

enum string_machine_io {
  string_machine_gate = 1,
  string_machine_velocity = 2,
  string_machine_pitch = 3,
  string_machine_key_pitch = 4,
  string_machine_output = 1,
  string_machine_input_count = 4,
  string_machine_output_count = 3,
};

// Message and parameter ids beyond the parameters' own.
enum string_machine_message {
  string_message_inharmonicity = 8,
  string_message_exciter_type = 10,
  string_message_exciter_on = 11,
  string_message_exciter_first = 13,  // the current exciter's mass, reach or force
  string_message_exciter_stiffness = 14,
  string_message_exciter_velocity = 15,
  string_message_exciter_damping = 20,  // hammer and plectrum damping together
  string_message_damper_on = 44,
  string_message_damper_gated = 45,
  string_message_termination_on = 63,
  string_message_excitation_abs = 91,
  string_message_damper_abs = 101,
  string_message_pickup_on = 107,
  string_message_exciter_code = 1024,  // reports the exciter type's code
};

constexpr int kStringParameterCount = 44;
constexpr int kStringExponentialCount = 25;
constexpr int kStringExponentialZeroCount = 18;
// The modulation amounts (names ending in _kbd or _vel) that have a sign multiplier.
constexpr int kStringSignCount = 17;

struct t_string_machine : t_module_with_rate {
  StringModel string;
  // The parameters' values with their signs applied, as the string plays them.
  StringSettings settings;
  // The parameters in the order of string_machine.cpp's table; parameter[k] points into the
  // three arrays below.
  Parameter* parameter[kStringParameterCount];
  ExponentialFloatParameter exponential[kStringExponentialCount];
  ExponentialFloatZeroParameter exponential_zero[kStringExponentialZeroCount];
  LinearFloatParameter linear;
  float sign[kStringSignCount];  // +1 or -1
  // A new exciter type changes what 13, 14 and 15 stand for; their values are reported after
  // the whole block's messages, so values for the new type sent with it are the ones reported.
  bool exciter_report_pending = false;
};

t_module* string_machine_create(const char* header);

// Exciter type codes of messages and state text: 0 bow, 1 hammer 1, 2 hammer 2, 3 plectrum,
// 4 (and anything else) input injection. The older state key used 0 bow, 1 hammer 1,
// 2 plectrum, 3 hammer 2, 4 injection.
int string_type_from_code(int code);
int string_type_to_code(int type);
int string_type_from_old_code(int code);
