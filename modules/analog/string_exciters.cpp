/*
 * Computes, sample by sample, the forces that act on a waveguide string: plectrum, hammer or bow
 * at the excitation point, a damper, and the finger and fret at its end. All state lives in
 * StringContacts. The modulation factors come first, the note-on and block functions turn settings
 * and factors into quantities, and the per-sample functions use these to change the two velocity
 * waves a and b. Hammer and damper share one mass-and-felt step, while the termination solves two
 * coupled contacts. The rate must be set before a note, because the contact coefficients are built
 * from it.
 */
#include "modules/analog/string_exciters.h"

#include <algorithm>
#include <cmath>

#include "modules/analog/fast_exp2.h"

namespace {

// A modulation exponent is bounded so that no setting can scale a mass, a stiffness or a speed
// to 0 or infinity: 2^64 is already far beyond anything playable.
constexpr float kFactorExponentLimit = 64.0f;

float Factor(float exponent) {
  return fast_exp2(std::clamp(exponent, -kFactorExponentLimit, kFactorExponentLimit));
}

// A force on an inner point of the string drives both directions, each with the impedance
// kStringImpedance, so a force f becomes a wave of f / kTwoZ on each rail.
constexpr float kTwoZ = 2.0f * kStringImpedance;

// The resting position below which a hammer or damper counts as fallen back.
constexpr float kRestPosition = -1.0f;
constexpr float kStartPosition = -0.0001f;

// The force f returned to both rails as a velocity wave.
void ApplyForce(float f, float* a, float* b) {
  const float wave = f / kTwoZ;
  *a += wave;
  *b += wave;
}

// A mass with a felt (hammer or damper), pulled by the acceleration a (positive away from the
// string) for one sample, pressed against the string with the start force f0.
float FeltMassStep(StringFeltMass* mass, float rate, float stiffness, float weight,
                   float damping, float coefficient, float acceleration, float start_force,
                   float a_wave, float b_wave, int* steps) {
  const float inverse_rate = 1.0f / rate;
  const float fall = acceleration * inverse_rate * inverse_rate;
  const float damper_rate = rate * damping;
  const float felt_divisor = damper_rate + kFeltSpring;
  const float position = mass->position + mass->velocity * inverse_rate - fall;
  const float velocity = mass->velocity - acceleration * inverse_rate;
  // Without contact the felt creeps back to the mass: its old place is weighted by damper_rate and
  // the mass by kFeltSpring, so zero damping snaps it to the mass and a large damping keeps it
  // pressed in.
  const float felt = (damper_rate * mass->felt_position + kFeltSpring * mass->position) /
                         felt_divisor +
                     mass->velocity * inverse_rate - fall;
  const float string_position = mass->string_position + (a_wave + b_wave) * inverse_rate;
  const float x0 = felt - string_position;
  float f = 0;
  *steps = 0;
  // Felt that has not reached the string exerts no force, and the mass moves on freely.
  // start_force is used for nothing but this call.
  if (x0 > 0) f = string_contact_force(x0, coefficient, stiffness, start_force, steps);
  mass->position = position - f / (rate * rate * weight);
  mass->velocity = velocity - f / (rate * weight);
  mass->felt_position = felt - f / felt_divisor;
  mass->string_position = string_position + f / (kTwoZ * rate);
  return f;
}

void CountContactSteps(StringContacts* contacts, int steps) {
  contacts->newton.contact_worst = std::max(contacts->newton.contact_worst, steps);
}

void ExcitePlectrum(StringContacts* contacts, int event, float noise, float* a, float* b) {
  const StringExciterQuantities& q = contacts->quantities;
  StringPlectrum& p = contacts->plectrum;
  const float rate = contacts->rate;
  // At 1.0 the plectrum is far beyond its reach, which is capped at 0.01, and the reset also keeps
  // the integrated string position from drifting between notes.
  if (event == string_gate_note_on) {
    p = StringPlectrum{kStartPosition, 0, 0};
  } else if (p.position > 1.0f) {
    // Out of reach: it stops there until the next note.
    p = StringPlectrum{1.0f, 0, 0};
  }
  const float damper_rate = rate * q.plectrum_damping;
  p.position += q.plectrum_speed / rate;
  p.string_position += (*a + *b) / rate;
  p.yield = p.yield * damper_rate / (damper_rate + kFeltSpring) + noise;
  const float dx = p.position - p.string_position;
  const float x0 = dx - p.yield;
  float f = 0;
  // Once it has pushed the string further than its reach the plectrum lets go.
  if (dx > 0 && dx < q.plectrum_reach && x0 > 0) {
    int steps = 0;
    f = string_contact_force(x0, q.plectrum_coefficient, q.plectrum_stiffness, 0, &steps);
    CountContactSteps(contacts, steps);
  }
  p.string_position += f / (kTwoZ * rate);
  p.yield += f / (damper_rate + kFeltSpring);
  ApplyForce(f, a, b);
}

// Hammer 1 is thrown and falls back; hammer 2 is pressed on the string while the key is down.
void ExciteHammer(StringContacts* contacts, bool pressed, int event, float* a, float* b) {
  const StringExciterQuantities& q = contacts->quantities;
  StringFeltMass& h = contacts->hammer;
  // The gate event is read on each call, so a pressed hammer is pushed on for as long as the key
  // is down and drops back once it is up.
  const bool key_up = event == string_gate_held_off || event == string_gate_note_off;
  float acceleration = kStringGravity;
  if (pressed && !key_up) acceleration = -kStringGravity;
  if (event == string_gate_note_on) {
    h = StringFeltMass{kStartPosition, q.hammer_speed, kStartPosition, 0};
  } else if (h.position < kRestPosition && (!pressed || key_up)) {
    h = StringFeltMass{kRestPosition, 0, kRestPosition, 0};
  }
  int steps = 0;
  const float f = FeltMassStep(&h, contacts->rate, q.hammer_stiffness, q.hammer_mass,
                               q.hammer_damping, q.hammer_coefficient, acceleration, 0, *a, *b,
                               &steps);
  CountContactSteps(contacts, steps);
  ApplyForce(f, a, b);
}

// The bow: a piecewise-linear friction curve between the free string velocity u and the new
// velocity u', sticking (pulled towards the bow speed) inside its width.
void ExciteBow(StringContacts* contacts, int event, float* a, float* b) {
  // Note off ends the bow until string_note_on_quantities sets a force again; with no force the
  // waves pass unchanged.
  if (event == string_gate_note_off) contacts->bow_force = 0;
  const float force = contacts->bow_force;
  if (force == 0) return;
  const StringExciterQuantities& q = contacts->quantities;
  constexpr float kSlope = 9.99999809f;
  const float u = *a + *b;
  const float speed = q.bow_speed;
  const float width = q.bow_width;
  // These two widths make the pieces join. At u = speed - width - t1 the steep piece gives u
  // itself, and at u = speed - width - t2 it gives speed - width, where the sticking piece begins.
  // With speed 0.1 and width 0.01, sticking holds v between 0.09 and 0.11.
  const float t1 = force / (1.8f * kStringImpedance);
  const float t2 = force / kTwoZ;
  float v = u;
  if (u < speed - width - t1) {
    v = u;
  } else if (u < speed - width - t2) {
    v = (u + t2 - 0.9f * (speed - width)) * kSlope;
  } else if (u < speed + width + t2) {
    v = (kTwoZ * width * u + force * speed) / (kTwoZ * width + force);
  } else if (u < speed + width + t1) {
    v = (u - t2 - 0.9f * (width + speed)) * kSlope;
  }
  // v - *b equals *a + (v - u), so both rails gain the same change; the old a is kept because b
  // needs it after a is overwritten.
  const float old_a = *a;
  *a = v - *b;
  *b = v - old_a;
}

}  // namespace

// Each factor is 2 to the power of a weighted sum, so a sum of 0 leaves a setting alone. With both
// amounts at 0.01, velocity 1 and pitch 1 give 2^0.02, about 1.014.
StringFactors string_modulation_factors(const StringSettings& s, float velocity, float pitch) {
  StringFactors factors;
  factors.fx = Factor(s.fx_vel * velocity + s.fx_kbd * pitch);
  factors.sx = Factor(s.sx_vel * velocity + s.sx_kbd * pitch);
  factors.vx = Factor(s.vx_vel * velocity + s.vx_kbd * pitch);
  return factors;
}

namespace {

// Shared by note on and the block update, so a held note follows changed settings. FX scales reach
// and mass, SX stiffness and bow width, VX speeds.
void ShapeQuantities(StringContacts* contacts, const StringSettings& s) {
  const StringFactors& x = contacts->factors;
  StringExciterQuantities& q = contacts->quantities;
  q.plectrum_stiffness = s.plectrum_stiffness * x.sx;
  q.plectrum_reach = std::min(s.plectrum_protrusion * x.fx, 0.01f);
  q.plectrum_speed = s.plectrum_velocity * x.vx;
  q.plectrum_damping = s.plectrum_damping;
  q.hammer_stiffness = s.hammer_stiffness * x.sx;
  q.hammer_mass = s.hammer_mass * x.fx;
  q.hammer_damping = s.hammer_damping;
  q.hammer_speed = s.hammer_velocity * x.vx;
  q.bow_width = s.bow_vc * x.sx;
}

}  // namespace

void string_block_quantities(StringContacts* contacts, const StringSettings& s) {
  ShapeQuantities(contacts, s);
  contacts->quantities.bow_speed = s.bow_velocity * contacts->factors.vx;
}

// Shaping comes first because the coefficients read the new mass and damping. Coefficients and bow
// force are fixed here; string_block_quantities leaves them as they are, and it is the one that
// sets the bow speed.
void string_note_on_quantities(StringContacts* contacts, const StringSettings& s) {
  ShapeQuantities(contacts, s);
  StringExciterQuantities& q = contacts->quantities;
  const float rate = contacts->rate;
  q.hammer_coefficient = -(1.0f / (kTwoZ * rate) + 1.0f / (rate * q.hammer_damping + kFeltSpring) +
                           1.0f / (q.hammer_mass * rate * rate));
  q.plectrum_coefficient =
      -(1.0f / (rate * q.plectrum_damping + kFeltSpring) + 1.0f / (kTwoZ * rate));
  contacts->bow_force = s.bow_force * contacts->factors.fx;
}

void string_exciters_rest(StringContacts* contacts) {
  contacts->plectrum = StringPlectrum{1.0f, 0, 0};
  contacts->hammer = StringFeltMass{-0.001f, 0, -0.001f, 0};
  contacts->bow_force = 0;
}

void string_excite(StringContacts* contacts, int type, int event, float velocity, float noise,
                   float* a, float* b) {
  switch (type) {
    case string_exciter_plectrum:
      ExcitePlectrum(contacts, event, noise, a, b);
      break;
    case string_exciter_hammer_thrown:
      ExciteHammer(contacts, false, event, a, b);
      break;
    case string_exciter_hammer_pressed:
      ExciteHammer(contacts, true, event, a, b);
      break;
    case string_exciter_bow:
      ExciteBow(contacts, event, a, b);
      break;
    default:
      // Input injection: the velocity input's signal itself.
      ApplyForce(velocity, a, b);
      break;
  }
}

void string_damper_note(StringContacts* contacts, const StringSettings& s, float key_pitch,
                        float gain, float* q1, float* q2) {
  StringDamper& d = contacts->damper;
  const float rate = contacts->rate;
  d.stiffness = s.damper_stiffness * Factor(s.damper_stiffness_kbd * key_pitch);
  d.weight = s.damper_mass * Factor(s.damper_mass_kbd * key_pitch);
  d.damping = s.damper_damping;
  d.coefficient = -(1.0f / (d.damping * rate + kFeltSpring) + 1.0f / (d.weight * rate * rate) +
                    1.0f / (kTwoZ * rate));
  // With gain 0.5, q is -0.5, so q1 gets two thirds of the weight wave and q2 minus one third; the
  // two differ by one weight wave.
  const float q = gain >= 1.0f ? -0.99999f : -gain;
  // The damper's weight as a wave.
  const float weight_wave = kStringGravity * d.weight / kTwoZ;
  *q1 = weight_wave / (1.0f - q);
  *q2 = q * weight_wave / (1.0f - q);
  // The felt obeys force = stiffness * compression squared, so the resting compression is a square
  // root: weight 0.01 on stiffness 100000 gives about 0.000316.
  const float rest_felt = std::sqrt(kTwoZ * weight_wave / d.stiffness);
  d.mass = StringFeltMass{rest_felt + 0.0125f * kTwoZ * weight_wave, 0, rest_felt, 0};
}

void string_damp(StringContacts* contacts, const StringSettings& s, bool gated, int event,
                 float pitch, float* a, float* b) {
  StringDamper& d = contacts->damper;
  float acceleration = -kStringGravity;
  float start_force = kStringGravity * d.weight;
  if (gated) {
    switch (event) {
      case string_gate_held_on:
        if (d.mass.position < kRestPosition) {
          d.mass = StringFeltMass{kRestPosition, 0, kRestPosition, 0};
        }
        acceleration = kStringGravity;
        start_force = 0;
        break;
      case string_gate_note_on:
        // Lifted off the string.
        d.mass.velocity = -(s.damper_velocity * Factor(s.damper_velocity_kbd * pitch));
        acceleration = kStringGravity;
        break;
      case string_gate_note_off:
        // Falling onto the string.
        d.mass = StringFeltMass{-0.00001f, s.damper_velocity * Factor(s.damper_velocity_kbd * pitch),
                                -0.00001f, 0};
        start_force = 0;
        break;
      default:
        break;
    }
  }
  int steps = 0;
  const float f = FeltMassStep(&d.mass, contacts->rate, d.stiffness, d.weight, d.damping,
                               d.coefficient, acceleration, start_force, *a, *b, &steps);
  CountContactSteps(contacts, steps);
  ApplyForce(f, a, b);
}

void string_termination_note(StringContacts* contacts, const StringSettings& s, float key_pitch,
                             float velocity, bool rest, float q1) {
  StringTermination& t = contacts->termination;
  const float rate = contacts->rate;
  const float pitch_factor = Factor(key_pitch);
  t.finger_stiffness = s.finger_stiffness * pitch_factor;
  t.finger_mass = std::min(
      s.finger_mass * Factor(s.finger_mass_kbd * key_pitch + s.finger_mass_vel * velocity),
      100.0f);
  t.fret_stiffness = s.anvil_stiffness * pitch_factor;
  const float coupling = 1.0f / (rate * kStringImpedance);
  t.c12 = coupling;
  t.c21 = coupling;
  t.c22 = -coupling;
  t.c11 = coupling * (-1.0f - kStringImpedance / (rate * t.finger_mass));
  // Without rest the old compressions and finger velocity carry on into the new note. With it,
  // both contacts start balanced: the fret bears the finger's weight plus kTwoZ * q1, a sum that
  // must not be negative.
  if (rest) {
    const float weight = kStringGravity * t.finger_mass;
    t.finger_compression = std::sqrt(weight / t.finger_stiffness);
    t.fret_compression = std::sqrt((weight + kTwoZ * q1) / t.fret_stiffness);
    t.finger_velocity = 0;
  }
}

float string_terminate(StringContacts* contacts, float u, float gain) {
  StringTermination& t = contacts->termination;
  const float rate = contacts->rate;
  const float inverse_rate = 1.0f / rate;
  const float finger_velocity = t.finger_velocity + t.gravity_step;
  // y1 and y2 are the compressions finger and fret would have after this sample with no contact
  // force; the c terms then add what f1 and f2 change.
  const float y1 = (finger_velocity - 2.0f * u) * inverse_rate + t.finger_compression;
  const float y2 = 2.0f * u * inverse_rate + t.fret_compression;
  const float weight = kStringGravity * t.finger_mass;
  // Start: the finger rests on the string, the fret holds it.
  float f1 = weight;
  float f2 = weight + kTwoZ * u;
  int steps = 0;
  float error = 0;
  do {
    // One Newton step on both forces together. An open contact (e not above 0) has the residual -f
    // and no slope, which drives its force to zero.
    const float e1 = y1 + t.c11 * f1 + t.c12 * f2;
    const float e2 = y2 + t.c21 * f1 + t.c22 * f2;
    float a1 = 0;
    float r1 = -f1;
    if (e1 > 0) {
      a1 = 2.0f * t.finger_stiffness * e1;
      r1 = t.finger_stiffness * e1 * e1 - f1;
    }
    float a2 = 0;
    float r2 = -f2;
    if (e2 > 0) {
      a2 = 2.0f * t.fret_stiffness * e2;
      r2 = t.fret_stiffness * e2 * e2 - f2;
    }
    const float j11 = t.c11 * a1 - 1.0f;
    const float j12 = t.c12 * a1;
    const float j21 = t.c21 * a2;
    const float j22 = t.c22 * a2 - 1.0f;
    // With positive stiffness and mass this works out to at least 1, so the steps never divide by
    // zero.
    const float determinant = j11 * j22 - j12 * j21;
    const float d1 = (j22 * r1 - j12 * r2) / determinant;
    const float d2 = (j11 * r2 - j21 * r1) / determinant;
    f1 -= d1;
    f2 -= d2;
    ++steps;
    // At the step limit the error is set to 0 to end the loop with the forces reached so far; a
    // NaN error also ends it, since the comparison is false.
    error = steps >= kStringNewtonMaxSteps ? 0 : std::fabs(d1) + std::fabs(d2);
  } while (error > kStringNewtonTolerance);
  contacts->newton.termination_worst = std::max(contacts->newton.termination_worst, steps);
  if (!std::isfinite(f1) || !std::isfinite(f2)) {
    // Only settings far beyond playing reach get here: the fret holds the string.
    f1 = weight;
    f2 = weight + kTwoZ * u;
  }
  t.finger_compression = y1 - (f1 * (kStringImpedance / (rate * t.finger_mass) + 1.0f) - f2) /
                                  (rate * kStringImpedance);
  t.fret_compression = y2 + (f1 - f2) / (rate * kStringImpedance);
  t.finger_velocity = finger_velocity - f1 / (rate * t.finger_mass);
  // With f1 equal to the weight and f2 to weight + kTwoZ * u, as in the fallback, this is -u *
  // gain: an inverted reflection.
  return ((f1 - f2) / kStringImpedance + u) * gain;
}
