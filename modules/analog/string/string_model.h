#pragma once
// The waveguide string of one voice: two circular rails carrying the travelling velocity waves.
// At the filter end the wave passes a 5-tap Lagrange fractional delay, an allpass
// (inharmonicity), a one-pole lowpass (string damping), the decay gain and an inversion; at the
// termination end it is inverted with the decay gain or meets the finger and fret. The exciter,
// damper and termination act once per sample (string_exciters.h); a pickup or the loop's
// lowpass output, after a 20 Hz DC blocker, is the voice's sound.
//
// The loop is tuned once per note from its pitch, with the phase delay of its filters at the
// fundamental taken off, so that it sounds at the pitch asked for; while the key is held the
// fractional delay follows the pitch input (bends, portamento, vibrato).

#include <cstdint>
#include <memory>

#include "modules/analog/string/string_bow_tuning.h"
#include "modules/analog/string/string_exciters.h"
#include "modules/analog/string/string_settings.h"

struct t_denormal_noise;

// A note's pitch input is bounded to this many octaves around middle C; beyond it no loop can
// be tuned anyway, and a non-finite input cannot reach the arithmetic.
constexpr float kStringPitchLimit = 12.0f;

// The inputs of one block; pitches are in octaves relative to 261.62 Hz.
struct StringInputs {
  const float* gate;       // above 0.1: key down
  const float* velocity;
  const float* pitch;      // after portamento and vibrato
  const float* key_pitch;  // the keyboard's pitch
};

struct StringModel {
  float rate = 44100.0f;
  // Both rails in one block: rail A (written at the filter end) then rail B.
  std::unique_ptr<float[]> rails;
  int rail_size = 0;  // a power of two
  uint32_t rail_mask = 0;

  // Positions as distances behind the write index w, which advances every sample: the
  // termination reads rail A at w - N; the interpolator's newest tap is at w - (N + Y).
  uint32_t write = 0;
  int half_loop = 178;         // N
  int interpolator_delay = 178;  // N + Y
  int excitation = 26;         // e, counted from the filter end
  int excitation_on_b = 26;    // on rail B, counted from the interpolator's newest tap
  int damper = 0;              // d, counted from the termination end
  int pickup = 0;              // pk, counted from the termination end
  // Rail B may shorten to this: its e + the farther of d (damper on) and pk (pickup on) + 1.
  int shortest_rail = 1;

  // Decay gain with its ramp.
  float gain = 0;
  float gain_target = 0;
  float gain_step = 0;
  int gain_ramp = 0;

  float taps[5] = {1, 0, 0, 0, 0};  // Lagrange h0..h4
  float lowpass_a = 0;
  float lowpass_b = 0;
  float lowpass_x1 = 0;
  float lowpass_y1 = 0;
  float allpass_c = 0;
  float allpass_x1 = 0;
  float allpass_y1 = 0;
  float dc_a = 0;  // the DC blocker keeps the creation rate's coefficients
  float dc_b = 0;
  float dc_x1 = 0;
  float dc_y1 = 0;
  float loop_delay = 0;  // D: the loop filters' delay at the note's fundamental, in samples
  // The loop filters' delay at pitches around the key's, every kLoopDelayStep octaves from
  // loop_delay_low: a bent or vibrating note takes the delay at its own pitch, since the filters'
  // phase delay changes with frequency and a long bend would otherwise land a few cents off.
  static constexpr int kLoopDelayPoints = 15;
  static constexpr float kLoopDelayStep = 0.2f;
  float loop_delay_low = 0;
  float loop_delay_curve[kLoopDelayPoints] = {};
  float half_loop_scale = 0;  // the half loop of pitch 0 before the filters' delay: rate / 523.24

  bool gate = false;
  bool dirty = true;  // the next note starts from a string at rest
  // Samples since the output last reached -100 dB of full scale (up to a limit): a string this
  // long below it no longer rings; it is silent and its next note starts from rest, however
  // long its voice ran on.
  int quiet = 0;
  bool damper_latched = false;
  bool termination_latched = false;
  float tuned_pitch = 0;  // the pitch input the fine delay was last set for
  float tuned_period = 0;  // the period in samples that pitch asks for
  float free_fine_delay = 0;  // the fine delay of the free string at that pitch
  // The bow's correction moved: the fine delay takes it at the next sample, unless the pitch
  // moves then too and retunes it anyway.
  bool fine_pending = false;

  StringBowTuning bow;  // a bowed note's own tuning

  StringContacts contacts;
};

// Sizes the rails for the rate (4096 samples at 44.1 and 48 kHz, growing with the rate so that
// the lowest notes fit) and puts the string at rest. False when out of memory.
bool string_model_init(StringModel* string, float rate, const StringSettings& settings);
// The rail length for a sample rate.
int string_rail_size(float rate);

// Silences the string and rests the exciters; the next note starts from rest.
void string_model_reset(StringModel* string, const StringSettings& settings);

// Renders `frames` samples into `out`.
// Noise comes from the table at the caller's own position.
void string_model_process(StringModel* string, const StringSettings& settings,
                          const StringInputs& inputs, float* out, int frames,
                          const t_denormal_noise* noise, unsigned* noise_index);

// What the gate did at this sample: 0 held on, 1 held off, 2 note-on, 3 note-off. Exactly 0.1
// counts as up.
int string_gate_detect(bool* flag, float sample);

// The loop filters' delay in samples at the angular frequency w (radians per sample) for the
// allpass coefficient c and the lowpass pole b, plus the interpolator's centre of 1.5 samples.
float string_loop_filter_delay(float w, float allpass_c, float lowpass_b);
