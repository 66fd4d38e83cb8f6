#pragma once
// The module type "pm_vadsr": a velocity-sensitive attack-decay-sustain-release envelope with
// linear or exponential segments, a sustain that itself fades, legato, free run and three loop
// modes.
//
// Header: "<rate> <block size> <attack> <decay> <sustain> <release> <gate pass-through, 1: on>
// <instance name>" (times in seconds). Inputs (from 1): 1 gate, 2 velocity (0..1). Output 1:
// the envelope level. Parameters (ids are their messages): 1 attack, 2 decay, 3 sustain,
// 4 release, 6 sustain_time, 7 amp_mod, 8 attack_mod, 5 lin_exp, 15 legato, 16 free_run,
// 17 loop, 65535 on_off. Query code 12 (idle) answers 1 while nothing sounds.

#include "modular/modular.h"
#include "modular/parameter_t.h"

enum vadsr_io {
  vadsr_gate = 1,
  vadsr_velocity = 2,
  vadsr_output = 1,
  vadsr_input_count = 2,
  vadsr_output_count = 1,
};

enum vadsr_state {
  vadsr_idle = 0,
  vadsr_attack = 1,
  vadsr_decay = 2,
  vadsr_sustain_fade = 3,
  vadsr_release = 4,
  vadsr_kill = 5,
  vadsr_free_attack = 6,
  vadsr_free_decay = 7,
  vadsr_held_release = 8,
  vadsr_loop_attack = 9,
};

// A linear segment: `remaining` equal steps of `increment` towards the target.
struct VadsrLinearSegment {
  float current = 0;
  float target = 0;
  float increment = 0;
  int remaining = 0;
};

// An exponential segment: a one-pole step towards an aim beyond the target, so that it
// arrives after `remaining` steps, where it snaps onto the target.
struct VadsrExponentialSegment {
  float current = 0;
  float target = 0;
  float aim = 0;
  float k_minus_1 = 0;
  float k = 0;
  int remaining = 0;
};

struct t_pm_vadsr : t_module_with_rate {
  ExponentialFloatParameter attack;
  ExponentialFloatParameter decay;
  LinearFloatParameter sustain;
  ExponentialFloatParameter release;
  LinearFloatParameter amp_mod;
  LinearFloatParameter attack_mod;
  ExponentialFloatParameter sustain_time;
  IntParameter lin_exp;
  IntParameter legato;
  IntParameter free_run;
  IntParameter loop;
  IntParameter on_off;
  int state = vadsr_release;
  VadsrLinearSegment linear;
  VadsrExponentialSegment exponential;
  float peak = 1.0f;
  float attack_time = 0;  // seconds, set by each trigger's velocity scaling
  float legato_memory = 0;
  int zeroed_frames = 0;
  bool changed = true;   // a segment started (or the module was off or reset) in this block
  bool silent = false;   // off, with an all-zero output
  bool gate_pass_through = false;
};

t_module* pm_vadsr_create(const char* header);
