#include "modules/analog/string/string_exciters.h"

#include <algorithm>
#include <cmath>

#include "modules/analog/common/fast_exp2.h"

namespace {

// A modulation exponent is bounded so that no setting can scale a mass, a stiffness or a speed
// to 0 or infinity: 2^64 is already far beyond anything playable.
constexpr float kFactorExponentLimit = 64.0f;

float Factor(float exponent) {
  return fast_exp2(std::clamp(exponent, -kFactorExponentLimit, kFactorExponentLimit));
}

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
float FeltMassStep(StringFeltMass* mass, const StringFeltCoefficients& k, float stiffness,
                   float coefficient, float acceleration, float start_force, float a_wave,
                   float b_wave, int* steps) {
  const float fall = acceleration * k.step_squared;
  const float moved = mass->velocity * k.step - fall;
  const float position = mass->position + moved;
  const float velocity = mass->velocity - acceleration * k.step;
  const float felt = k.felt_keep * mass->felt_position + k.felt_pull * mass->position + moved;
  const float string_position = mass->string_position + (a_wave + b_wave) * k.step;
  const float x0 = felt - string_position;
  float f = 0;
  *steps = 0;
  if (x0 > 0) f = string_contact_force(x0, coefficient, stiffness, start_force, steps);
  mass->position = position - f * k.mass_position;
  mass->velocity = velocity - f * k.mass_velocity;
  mass->felt_position = felt - f * k.felt_give;
  mass->string_position = string_position + f * k.string_give;
  return f;
}

void CountContactSteps(StringContacts* contacts, int steps) {
  contacts->newton.contact_worst = std::max(contacts->newton.contact_worst, steps);
}

void ExcitePlectrum(StringContacts* contacts, int event, float noise, float* a, float* b) {
  const StringExciterQuantities& q = contacts->quantities;
  const StringFeltCoefficients& k = q.plectrum_felt;
  StringPlectrum& p = contacts->plectrum;
  if (event == string_gate_note_on) {
    p = StringPlectrum{kStartPosition, 0, 0};
  } else if (p.position > 1.0f) {
    // Out of reach: it stops there until the next note.
    p = StringPlectrum{1.0f, 0, 0};
  }
  p.position += q.plectrum_speed * k.step;
  p.string_position += (*a + *b) * k.step;
  p.yield = p.yield * k.felt_keep + noise;
  const float dx = p.position - p.string_position;
  const float x0 = dx - p.yield;
  float f = 0;
  // Once it has pushed the string further than its reach the plectrum lets go.
  if (dx > 0 && dx < q.plectrum_reach && x0 > 0) {
    int steps = 0;
    f = string_contact_force(x0, q.plectrum_coefficient, q.plectrum_stiffness, 0, &steps);
    CountContactSteps(contacts, steps);
  }
  p.string_position += f * k.string_give;
  p.yield += f * k.felt_give;
  ApplyForce(f, a, b);
}

// Hammer 1 is thrown and falls back; hammer 2 is pressed on the string while the key is down.
void ExciteHammer(StringContacts* contacts, bool pressed, int event, float* a, float* b) {
  const StringExciterQuantities& q = contacts->quantities;
  StringFeltMass& h = contacts->hammer;
  const bool key_up = event == string_gate_held_off || event == string_gate_note_off;
  float acceleration = kStringGravity;
  if (pressed && !key_up) acceleration = -kStringGravity;
  if (event == string_gate_note_on) {
    h = StringFeltMass{kStartPosition, q.hammer_speed, kStartPosition, 0};
  } else if (h.position < kRestPosition && (!pressed || key_up)) {
    h = StringFeltMass{kRestPosition, 0, kRestPosition, 0};
  }
  int steps = 0;
  const float f = FeltMassStep(&h, q.hammer_felt, q.hammer_stiffness, q.hammer_coefficient,
                               acceleration, 0, *a, *b, &steps);
  CountContactSteps(contacts, steps);
  ApplyForce(f, a, b);
}

// The bow's friction curve: the new velocity u' for the string's free velocity u, sticking
// (pulled towards the bow speed) inside its width, with steep pieces joining the free line.
struct BowCurve {
  float speed;
  float width;
  float force;
  float t1;  // force / (1.8 Z)
  float t2;  // force / (2 Z)
};

constexpr float kBowSlope = 9.99999809f;

float BowFriction(const BowCurve& c, float u) {
  if (u < c.speed - c.width - c.t1) return u;
  if (u < c.speed - c.width - c.t2) return (u + c.t2 - 0.9f * (c.speed - c.width)) * kBowSlope;
  if (u < c.speed + c.width + c.t2) {
    return (kTwoZ * c.width * u + c.force * c.speed) / (kTwoZ * c.width + c.force);
  }
  if (u < c.speed + c.width + c.t1) return (u - c.t2 - 0.9f * (c.width + c.speed)) * kBowSlope;
  return u;
}

// The string's free velocity at the bow around this sample: the parabola
// u(t) = now + rise t + bend t^2 through the velocities one sample before (t = -1), now (t = 0)
// and one sample ahead (t = 1).
struct BowPath {
  float now;
  float rise;
  float bend;
};

// What a corner of the friction curve adds to this sample when the free velocity crosses it
// between this sample and the neighbour on `side` (-1 before, +1 ahead): the residual of a ramp
// band-limited by a two-sample triangle (polyBLAMP), kink * |du/dt| * (1 - distance)^3 / 6,
// where kink is the change of the curve's slope at the corner and distance (0..1 samples) runs
// from this sample to the crossing. The crossing is found on the parabola, from the chord.
float BowCornerResidual(const BowPath& path, float neighbour, float side, float corner,
                        float kink) {
  const float now = path.now;
  if ((now < corner) == (neighbour < corner)) return 0;
  const float chord = (now - corner) / (now - neighbour);
  float t = side * chord;
  for (int step = 0; step < 2; ++step) {
    const float slope = path.rise + 2.0f * path.bend * t;
    if (slope == 0) break;
    t -= (now + (path.rise + path.bend * t) * t - corner) / slope;
  }
  float distance = side * t;
  float speed = std::fabs(path.rise + 2.0f * path.bend * t);
  if (!(distance >= 0.0f && distance <= 1.0f)) {
    distance = chord;
    speed = std::fabs(neighbour - now);
  }
  const float rest = 1.0f - distance;
  return kink * speed * rest * rest * rest * (1.0f / 6.0f);
}

// The residuals of every corner crossed between this sample and its neighbours.
float BowCornerResiduals(const BowCurve& c, const float (&corners)[4], float behind, float u,
                         float ahead) {
  const BowPath path{u, 0.5f * (ahead - behind), 0.5f * (ahead + behind) - u};
  const float sticking = kTwoZ * c.width / (kTwoZ * c.width + c.force);
  const float kinks[4] = {kBowSlope - 1.0f, sticking - kBowSlope, kBowSlope - sticking,
                          1.0f - kBowSlope};
  float sum = 0;
  for (int k = 0; k < 4; ++k) {
    sum += BowCornerResidual(path, behind, -1.0f, corners[k], kinks[k]);
    sum += BowCornerResidual(path, ahead, 1.0f, corners[k], kinks[k]);
  }
  return sum;
}

// The friction curve acting between samples. Taken once per sample, each corner of the curve
// would act from the first whole sample after the velocity crossed it: every slip and every
// capture would start on a whole sample, and a bowed note's period would lock to a whole number
// of samples (a sample is 80 cents of a period at the top of the keyboard at 44.1 kHz) and
// would not follow small bends. Each corner crossed between this sample and a neighbour adds
// the share that a band-limited corner at the crossing time gives this sample, so the slips
// keep their times between samples. Samples that cross no corner get the curve itself.
float BowFrictionBetweenSamples(const BowCurve& c, float behind, float u, float ahead) {
  const float v = BowFriction(c, u);
  const float corners[4] = {c.speed - c.width - c.t1, c.speed - c.width - c.t2,
                            c.speed + c.width + c.t2, c.speed + c.width + c.t1};
  // Most samples cross no corner: the string slips freely or sticks throughout.
  const float low = std::min(std::min(behind, u), ahead);
  const float high = std::max(std::max(behind, u), ahead);
  if (high < corners[0] || low >= corners[3] || (low >= corners[1] && high < corners[2])) {
    return v;
  }
  return v + BowCornerResiduals(c, corners, behind, u, ahead);
}

constexpr float kBite = 2.0f;
constexpr float kBiteSeconds = 0.05f;

constexpr float kLiftSeconds = 0.005f;

int BiteLength(const StringContacts* contacts) {
  return std::max(1, static_cast<int>(contacts->rate * kBiteSeconds));
}

int LiftLength(const StringContacts* contacts) {
  return std::max(1, static_cast<int>(contacts->rate * kLiftSeconds));
}

// The bow's force now: lifted, biting, easing back, then the force of the note.
float BowForce(StringContacts* contacts) {
  const float force = contacts->bow_force;
  if (contacts->bow_bite <= 0) return force;
  const int length = BiteLength(contacts);
  const int left = contacts->bow_bite--;
  if (left > 2 * length) return 0;
  if (left > length) return kBite * force;
  return force * (1.0f + (kBite - 1.0f) * static_cast<float>(left) / static_cast<float>(length));
}

// `ahead` is the string's free velocity at the bow one sample later.
void ExciteBow(StringContacts* contacts, int event, float ahead, float* a, float* b) {
  if (event == string_gate_note_off) contacts->bow_force = 0;
  if (contacts->bow_force == 0) return;
  if (event == string_gate_note_on) string_bow_bite(contacts);
  const float force = BowForce(contacts);
  const StringExciterQuantities& q = contacts->quantities;
  const BowCurve curve{q.bow_speed, q.bow_width, force, force / (1.8f * kStringImpedance),
                       force / kTwoZ};
  const float u = *a + *b;
  // A note starts the bow afresh: nothing before it counts.
  const float behind = event == string_gate_note_on ? u : contacts->bow_behind;
  contacts->bow_behind = u;
  const float v = BowFrictionBetweenSamples(curve, behind, u, ahead);
  const float old_a = *a;
  *a = v - *b;
  *b = v - old_a;
}

}  // namespace

StringFeltCoefficients string_felt_coefficients(float rate, float mass, float damping) {
  StringFeltCoefficients k;
  const float damper_rate = rate * damping;
  const float divisor = damper_rate + kFeltSpring;
  k.step = 1.0f / rate;
  k.step_squared = k.step * k.step;
  k.felt_keep = damper_rate / divisor;
  k.felt_pull = kFeltSpring / divisor;
  k.felt_give = 1.0f / divisor;
  k.mass_position = 1.0f / (rate * rate * mass);
  k.mass_velocity = 1.0f / (rate * mass);
  k.string_give = 1.0f / (kTwoZ * rate);
  return k;
}

StringFactors string_modulation_factors(const StringSettings& s, float velocity, float pitch) {
  StringFactors factors;
  factors.fx = Factor(s.fx_vel * velocity + s.fx_kbd * pitch);
  factors.sx = Factor(s.sx_vel * velocity + s.sx_kbd * pitch);
  factors.vx = Factor(s.vx_vel * velocity + s.vx_kbd * pitch);
  return factors;
}

namespace {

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
  q.bow_speed = s.bow_velocity * x.vx;
  const float rate = contacts->rate;
  q.hammer_felt = string_felt_coefficients(rate, q.hammer_mass, q.hammer_damping);
  q.plectrum_felt = string_felt_coefficients(rate, 1.0f, q.plectrum_damping);
}

}  // namespace

void string_block_quantities(StringContacts* contacts, const StringSettings& s) {
  ShapeQuantities(contacts, s);
}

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

void string_bow_bite(StringContacts* contacts) { contacts->bow_bite = 2 * BiteLength(contacts); }

void string_bow_lift_and_bite(StringContacts* contacts) {
  contacts->bow_bite = 2 * BiteLength(contacts) + LiftLength(contacts);
}

void string_exciters_rest(StringContacts* contacts) {
  contacts->plectrum = StringPlectrum{1.0f, 0, 0};
  contacts->hammer = StringFeltMass{-0.001f, 0, -0.001f, 0};
  contacts->bow_force = 0;
  contacts->bow_bite = 0;
}

void string_excite(StringContacts* contacts, int type, int event, float velocity, float noise,
                   float ahead, float* a, float* b) {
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
      ExciteBow(contacts, event, ahead, a, b);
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
  d.felt = string_felt_coefficients(rate, d.weight, d.damping);
  const float q = gain >= 1.0f ? -0.99999f : -gain;
  // The damper's weight as a wave.
  const float weight_wave = kStringGravity * d.weight / kTwoZ;
  *q1 = weight_wave / (1.0f - q);
  *q2 = q * weight_wave / (1.0f - q);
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
  const float f = FeltMassStep(&d.mass, d.felt, d.stiffness, d.coefficient, acceleration,
                               start_force, *a, *b, &steps);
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
  t.weight = kStringGravity * t.finger_mass;
  t.coupling = coupling;
  t.finger_load = kStringImpedance / (rate * t.finger_mass) + 1.0f;
  t.finger_give = 1.0f / (rate * t.finger_mass);
  if (rest) {
    t.finger_compression = std::sqrt(t.weight / t.finger_stiffness);
    t.fret_compression = std::sqrt((t.weight + kTwoZ * q1) / t.fret_stiffness);
    t.finger_velocity = 0;
    t.finger_force = t.weight;
    t.fret_force_at_rest = t.weight;
  }
}

float string_terminate(StringContacts* contacts, float u, float gain) {
  StringTermination& t = contacts->termination;
  // The couplings are c12 = c21 = c and c22 = -c with c = 1 / (rate Z).
  const float c = t.coupling;
  const float c11 = t.c11;
  const float finger_stiffness = t.finger_stiffness;
  const float fret_stiffness = t.fret_stiffness;
  const float step = c * kStringImpedance;  // 1 / rate
  const float finger_velocity = t.finger_velocity + t.gravity_step;
  const float y1 = (finger_velocity - 2.0f * u) * step + t.finger_compression;
  const float y2 = 2.0f * u * step + t.fret_compression;
  // Start from the last sample's forces, with the fret taking the arriving wave: the contacts
  // move little from one sample to the next, so one Newton step mostly lands within tolerance.
  float f1 = t.finger_force;
  float f2 = t.fret_force_at_rest + kTwoZ * u;
  int steps = 0;
  float error = 0;
  do {
    const float e1 = y1 + c11 * f1 + c * f2;
    const float e2 = y2 + c * (f1 - f2);
    float a1 = 0;
    float r1 = -f1;
    if (e1 > 0) {
      a1 = 2.0f * finger_stiffness * e1;
      r1 = 0.5f * a1 * e1 - f1;
    }
    float a2 = 0;
    float r2 = -f2;
    if (e2 > 0) {
      a2 = 2.0f * fret_stiffness * e2;
      r2 = 0.5f * a2 * e2 - f2;
    }
    const float j11 = c11 * a1 - 1.0f;
    const float j12 = c * a1;
    const float j21 = c * a2;
    const float j22 = -c * a2 - 1.0f;
    const float inverse = 1.0f / (j11 * j22 - j12 * j21);
    const float d1 = (j22 * r1 - j12 * r2) * inverse;
    const float d2 = (j11 * r2 - j21 * r1) * inverse;
    f1 -= d1;
    f2 -= d2;
    ++steps;
    error = steps >= kStringNewtonMaxSteps ? 0 : std::fabs(d1) + std::fabs(d2);
  } while (error > kStringNewtonTolerance);
  contacts->newton.termination_worst = std::max(contacts->newton.termination_worst, steps);
  if (!(std::fabs(f1) + std::fabs(f2) < 3e38f)) {
    // Only settings far beyond playing reach get here: the fret holds the string.
    f1 = t.weight;
    f2 = t.weight + kTwoZ * u;
  }
  t.finger_force = f1;
  t.fret_force_at_rest = f2 - kTwoZ * u;
  t.finger_compression = y1 - (f1 * t.finger_load - f2) * c;
  t.fret_compression = y2 + (f1 - f2) * c;
  t.finger_velocity = finger_velocity - f1 * t.finger_give;
  return ((f1 - f2) / kStringImpedance + u) * gain;
}
