#pragma once
// The points where the string meets the outside world: the five exciters, the damper and the
// finger-and-fret termination. Each reads the two travelling velocity waves at its point
// (U on rail A, V on rail B), works out a force and returns it to both rails as f / (2 Z).
// The string model (string_model.h) calls the per-sample steps once per sample; the per-note
// functions run at its note set-up.

#include "modules/analog/string/string_contact.h"
#include "modules/analog/string/string_settings.h"

constexpr float kStringImpedance = 1.0f;  // the wave impedance Z
constexpr float kStringGravity = 9.81f;
// The spring constant of the damping element behind every felt.
constexpr float kFeltSpring = 80.0f;

// What the gate did at this sample (string_gate_detect).
enum string_gate_event {
  string_gate_held_on = 0,
  string_gate_held_off = 1,
  string_gate_note_on = 2,
  string_gate_note_off = 3,
};

// The three modulation factors, renewed at every note-on.
struct StringFactors {
  float fx = 1.0f;
  float sx = 1.0f;
  float vx = 1.0f;
};

// The per-sample arithmetic of a mass with a felt (a hammer or the damper) at the exciters'
// rate: reciprocals worked out once, so that a sample costs no division.
struct StringFeltCoefficients {
  float step = 0;          // 1 / rate
  float step_squared = 0;  // 1 / rate^2
  float felt_keep = 0;     // rate r / (rate r + 80): the felt's memory
  float felt_pull = 0;     // 80 / (rate r + 80): the mass's pull on the felt
  float felt_give = 0;     // 1 / (rate r + 80): the felt's yield to a force
  float mass_position = 0;  // 1 / (rate^2 m)
  float mass_velocity = 0;  // 1 / (rate m)
  float string_give = 0;    // 1 / (2 Z rate)
};

// The coefficients for the mass m and the felt damping r at the rate.
StringFeltCoefficients string_felt_coefficients(float rate, float mass, float damping);

// The exciters' quantities: renewed at every block start from the current settings and
// factors, and again at a note-on sample with the note's new factors (the bow speed too: a new
// note never bows at the last note's speed, whatever the block size). The coefficients C and
// the bow force change at note-on only.
struct StringExciterQuantities {
  float plectrum_stiffness = 0;
  float plectrum_reach = 0;
  float plectrum_speed = 0;
  float plectrum_damping = 0;
  float hammer_stiffness = 0;
  float hammer_mass = 0;
  float hammer_damping = 0;
  float hammer_speed = 0;  // at note-on
  float bow_speed = 0;
  float bow_width = 0;
  float hammer_coefficient = 0;    // C_h
  float plectrum_coefficient = 0;  // C_p
  StringFeltCoefficients hammer_felt;
  StringFeltCoefficients plectrum_felt;  // its mass terms unused
};

struct StringPlectrum {
  float position = 0;
  float string_position = 0;
  float yield = 0;  // the state of the damping element
};

// A hammer or the damper: a mass with a felt, and the string's displacement below it.
struct StringFeltMass {
  float position = 0;
  float velocity = 0;
  float felt_position = 0;
  float string_position = 0;
};

struct StringDamper {
  StringFeltMass mass;
  float stiffness = 0;  // k_d, per note
  float weight = 0;     // m_d, per note
  float damping = 0;    // r_d, per note
  float coefficient = 0;  // C_d, per note
  StringFeltCoefficients felt;  // per note
};

struct StringTermination {
  float finger_compression = 0;  // x1
  float fret_compression = 0;    // x2
  float finger_velocity = 0;
  float gravity_step = 0;  // 9.81 / the creation rate
  float finger_stiffness = 0;
  float finger_mass = 0;
  float fret_stiffness = 0;
  float c11 = 0;
  float c12 = 0;
  float c21 = 0;
  float c22 = 0;
  // Per note: the finger's weight, 1 / (rate Z), Z / (rate J) + 1 and 1 / (rate J).
  float weight = 0;
  float coupling = 0;
  float finger_load = 0;
  float finger_give = 0;
  // The last sample's solution, the Newton start of the next: the finger's force and the
  // fret's force less what the arriving wave pressed (2 Z u).
  float finger_force = 0;
  float fret_force_at_rest = 0;
};

// Everything of the exciters, damper and termination a string carries from sample to sample.
struct StringContacts {
  float rate = 44100.0f;  // the exciters' sample rate
  StringFactors factors;
  StringExciterQuantities quantities;
  StringPlectrum plectrum;
  StringFeltMass hammer;
  float bow_force = 0;
  float bow_behind = 0;  // the string's free velocity at the bow one sample earlier
  int bow_bite = 0;      // samples left of the bow's lift and bite
  StringDamper damper;
  StringTermination termination;
  StringNewtonStats newton;
};

// FX, SX and VX from the velocity v and pitch p: 2^(vel * v + kbd * p), exactly 1 with both
// amounts 0.
StringFactors string_modulation_factors(const StringSettings& settings, float velocity,
                                        float pitch);
// The quantities of the block start or of a note-on sample (adding the coefficients and the bow
// force).
void string_block_quantities(StringContacts* contacts, const StringSettings& settings);
void string_note_on_quantities(StringContacts* contacts, const StringSettings& settings);

// The bow bites into the string: it presses twice as hard for 50 ms and eases back to its force
// over the next 50 ms, as a player starts a stroke, so the string takes up the motion of one
// slip per period on every note. Every bowed note starts so.
void string_bow_bite(StringContacts* contacts);
// A string whose motion has gone astray (slipping twice per period, sounding an octave up) is
// caught again as a player would: the bow lifts for 5 ms and bites again.
void string_bow_lift_and_bite(StringContacts* contacts);

// Parks the plectrum, rests the hammer and stops the bow (reset and state reads).
void string_exciters_rest(StringContacts* contacts);

// One exciter step at the excitation point; `a` and `b` are the rail values there. `ahead` is
// the string's free velocity there one sample later (the sum of the rail values that arrive
// next): the bow times its slips between samples with it.
void string_excite(StringContacts* contacts, int type, int event, float velocity, float noise,
                   float ahead, float* a, float* b);

// The damper's per-note values for a note whose decay gain is `gain`: the two preload values
// of the rails (q1, q2) and the rest state. Only called when the damper is latched on.
void string_damper_note(StringContacts* contacts, const StringSettings& settings,
                        float key_pitch, float gain, float* q1, float* q2);
// One damper step at the damper point.
void string_damp(StringContacts* contacts, const StringSettings& settings, bool gated, int event,
                 float pitch, float* a, float* b);

// The termination's per-note values; with `rest` (a full re-initialisation) also its rest state
// against the damper preload q1. The exciters' rate must be set.
void string_termination_note(StringContacts* contacts, const StringSettings& settings,
                             float key_pitch, float velocity, bool rest, float q1);
// The wave the finger and fret reflect for the arriving wave u at the decay gain g.
float string_terminate(StringContacts* contacts, float u, float gain);
