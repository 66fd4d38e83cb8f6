#pragma once
// The settings a string voice plays with: the real values of the string module's parameters,
// each modulation amount already multiplied by its sign, and its switches. The defaults are the
// module's defaults (some lie outside their parameter's range on purpose: the modulation
// amounts at 0.01 and the damper position at 0.77, which puts the damper in the middle).

enum string_exciter_type {
  string_exciter_injection = 0,  // the velocity input is added at the excitation point
  string_exciter_plectrum = 1,
  string_exciter_hammer_thrown = 2,
  string_exciter_hammer_pressed = 3,
  string_exciter_bow = 4,
};

struct StringSettings {
  // The loop: decay while held, its release multiplier and keyboard tracking, the loop lowpass
  // and the inharmonicity allpass.
  float decay_up = 1.0f;
  float decay_factor = 1.0f;
  float decay_kbd = 0.1f;
  float cutoff = 5000.0f;
  float cutoff_kbd = 0.01f;
  float inharmonicity = 0.02f;

  // Velocity and pitch terms of the three modulation factors (FX, SX, VX).
  float fx_kbd = 0.01f;
  float fx_vel = 0.01f;
  float sx_kbd = 0.01f;
  float sx_vel = 0.01f;
  float vx_kbd = 0.01f;
  float vx_vel = 0.01f;

  float hammer_mass = 0.0001f;
  float hammer_stiffness = 10000.0f;
  float hammer_velocity = 1.0f;
  float hammer_damping = 0.1f;
  float plectrum_protrusion = 0.001f;
  float plectrum_stiffness = 100000.0f;
  float plectrum_velocity = 0.1f;
  float plectrum_damping = 0.1f;
  float bow_force = 0.1f;
  float bow_vc = 0.01f;
  float bow_velocity = 0.1f;

  // Finger and fret at the termination.
  float finger_mass = 0.1f;
  float finger_mass_kbd = 0.01f;
  float finger_mass_vel = 0.01f;
  float finger_stiffness = 1e9f;
  float anvil_stiffness = 1e9f;

  float damper_mass = 0.001f;
  float damper_mass_kbd = 0.01f;
  float damper_stiffness = 100000.0f;
  float damper_stiffness_kbd = 0.01f;
  float damper_velocity = 1.0f;
  float damper_velocity_kbd = 0.01f;
  float damper_damping = 0.1f;

  // Points along the half loop.
  float excitation_position = 0.1429f;
  float excitation_position_kbd = 0.01f;
  float excitation_position_vel = 0.01f;
  float damper_position = 0.77f;
  float damper_position_kbd = 0.01f;
  float damper_position_vel = 0.01f;
  float pickup_position = 0.1429f;

  int exciter_type = string_exciter_hammer_thrown;
  bool exciter_on = true;
  bool excitation_position_abs = false;
  bool damper_position_abs = false;
  bool pickup_on = false;
  bool damper_on = false;
  bool damper_gated = true;
  bool termination_on = false;
};
