#include "modules/analog/string/string_model.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "modular/truncate.h"
#include "modular/denormal_noise.h"
#include "modules/analog/common/fast_exp2.h"
#include "modules/analog/common/precise_exp2.h"

namespace {

// The string's own tuning reference: half loops are sr / (523.24 * 2^pitch).
constexpr float kDoubleReference = 523.24f;
constexpr float kReference = 261.62f;
// The half loop of the note at 261.62 Hz per unit of sample rate (absolute positions).
constexpr float kFixedHalfLoopPerRate = 0.00191116892f;
constexpr int kMinimumHalfLoop = 4;
// The smallest rail, and the rate at which it suffices.
constexpr int kBaseRailSize = 4096;
constexpr float kBaseRailRate = 48000.0f;
constexpr int kLargestRailSize = 1 << 16;
// Room kept free at the end of the rails for the interpolator's taps.
constexpr int kRailMargin = 8;
// The lowpass's normalised cutoff is kept where its pole stays inside the unit circle and off 1.
// The stiffness allpass works per sample: with one coefficient a string at a higher rate is less
// stiff in time (its high partials run less ahead), and a bow holds it in one slip per period only
// with more force. Above this rate the coefficient grows with the rate, so the string plays as
// stiff as at this rate.
constexpr float kStiffnessRate = 48000.0f;
constexpr float kLowestCutoff = 1e-5f;
constexpr float kHighestCutoff = 1000.0f;
// A string whose output has stayed below this magnitude (-100 dB of full scale) for this many
// samples has stopped ringing: it sounds exact silence until its next note, which starts from
// rest. (Half the time after which the instrument lets a released voice fall silent: the
// voice's filter has forgotten the string's last sound by then.)
constexpr float kQuietLevel = 1e-5f;
constexpr int kQuietSamples = 2000;
// How far a held note's pitch input may rise above the pitch it started at: an octave of bend
// (the widest range the keyboard takes) and the deepest vibrato on top (0.4 octave).
constexpr float kPitchRise = 1.4f;

// A rate no host runs at (a header's garbage) is taken as 44.1 kHz: far beyond it the loop
// filters' angle at the fundamental is no longer a normal float and their delay no number.
float SafeRate(float rate) { return rate >= 1 && rate <= 1e7f ? rate : 44100.0f; }

float Bounded(float x, float limit) {
  if (std::isnan(x)) return 0;
  return std::clamp(x, -limit, limit);
}

float* RailA(StringModel* s) { return s->rails.get(); }
float* RailB(StringModel* s) { return s->rails.get() + s->rail_size; }

// The longest delay a rail can hold with the interpolator's taps.
int LongestDelay(const StringModel* s) { return s->rail_size - kRailMargin; }

// The half loop in samples for a pitch, with the loop filters' delay at the key's pitch taken
// off. LoopDelayAt, SetFineDelay and TuneFine run every sample while a held note's pitch moves:
// they are inlined into the loop.
[[gnu::always_inline]] inline float HalfLoop(const StringModel* s, float pitch) {
  return s->half_loop_scale * precise_exp2(-pitch) - s->loop_delay * 0.5f;
}

// The loop filters' delay at a pitch near the note's, read from the curve NoteSetup made.
[[gnu::always_inline]] inline float LoopDelayAt(const StringModel* s, float pitch) {
  constexpr int kLast = StringModel::kLoopDelayPoints - 1;
  const float x = std::clamp((pitch - s->loop_delay_low) / StringModel::kLoopDelayStep, 0.0f,
                             static_cast<float>(kLast));
  const int i = std::min(static_cast<int>(x), kLast - 1);
  const float f = x - static_cast<float>(i);
  return s->loop_delay_curve[i] + f * (s->loop_delay_curve[i + 1] - s->loop_delay_curve[i]);
}

// floor(x) for |x| well inside the integer range, by truncation whatever the rounding mode.
int Floor(float x) {
  const int whole = static_cast<int>(x);
  return static_cast<float>(whole) > x ? whole - 1 : whole;
}

// Sets the interpolator for the fractional loop length r (in samples beyond 2N), bounded so
// that the pitch rises at most until rail B is as short as the exciter, damper and pickup need
// (the note's set-up leaves room for the whole bend) and falls at most until the rail is full.
[[gnu::always_inline]] inline void SetFineDelay(StringModel* s, float r) {
  const float longest = static_cast<float>(LongestDelay(s) - s->half_loop);
  r = std::clamp(r, static_cast<float>(s->shortest_rail - s->half_loop), longest);
  const int whole = Floor(r);
  s->interpolator_delay = s->half_loop + whole;
  // Fourth-order Lagrange interpolation at the delay Z over the taps 0..4 (Z in 1.5..2.5).
  const float z = r - static_cast<float>(whole) + 1.5f;
  const float d1 = z - 1.0f;
  const float d2 = z - 2.0f;
  const float d3 = z - 3.0f;
  const float d4 = z - 4.0f;
  const float z1 = z * d1;
  const float d34 = d3 * d4;
  s->taps[0] = d1 * d2 * d34 * 0.0416666679f;
  s->taps[1] = z * d2 * d34 * -0.166666672f;
  s->taps[2] = z1 * d34 * 0.25f;
  s->taps[3] = z1 * d2 * d4 * -0.166666672f;
  s->taps[4] = z1 * d2 * d3 * 0.0416666679f;
}

// The loop for the pitch: the free string's length, with a bowed note's own correction.
[[gnu::always_inline]] inline void TuneFine(StringModel* s, float pitch) {
  s->tuned_pitch = pitch;
  // The half loop with the filters' delay at this pitch: what a note bent or vibrating away
  // from its key is tuned with. It shares its power of two with the period.
  const float free_half_loop = s->half_loop_scale * precise_exp2(-pitch);
  const float half_loop = free_half_loop - LoopDelayAt(s, pitch) * 0.5f;
  s->tuned_period = 2.0f * free_half_loop;
  s->free_fine_delay = 2.0f * (half_loop - static_cast<float>(s->half_loop));
  SetFineDelay(s, s->free_fine_delay + s->bow.correction);
}

// The decay gain per pass for the exponent's pitch term. The passes are kept above 0: at the
// far ends of the keyboard tracking the power of two leaves the float range, and a release
// factor of 0 (no decay) would then make 0 / 0.
float DecayGain(const StringSettings& settings, float factor, float pitch) {
  const float passes = std::max(
      2.0f * settings.decay_up * fast_exp2((settings.decay_kbd + 1.0f) * pitch), FLT_MIN);
  return std::pow(10.0f, -0.03f * factor / passes);
}

void RampGain(StringModel* s, float target, float seconds) {
  s->gain_target = target;
  s->gain_ramp = truncate_to_int(s->rate * seconds);
  if (s->gain_ramp > 0) {
    s->gain_step = (target - s->gain) / static_cast<float>(s->gain_ramp);
  } else {
    s->gain_ramp = 0;
    s->gain = target;
  }
}

// A distance along the half loop limited to 1..limit.
int LimitDistance(int distance, int limit) {
  if (std::min(distance, limit) < 1) return 1;
  return std::min(distance, limit);
}

void Fill(float* rail, uint32_t mask, uint32_t from, uint32_t to, float value) {
  for (uint32_t k = from;; ++k) {
    rail[k & mask] = value;
    if ((k & mask) == (to & mask)) return;
  }
}

// True when the note starts from rest (a full re-initialisation), false when the string keeps
// ringing into it.
bool NoteSetup(StringModel* s, const StringSettings& st, float key_pitch, float pitch,
               float velocity) {
  const float rate = s->rate;
  s->half_loop_scale = rate / kDoubleReference;
  const float key_frequency = precise_exp2(key_pitch);
  const float w0 = key_frequency * kReference / rate * 6.28318f;
  const float wc = std::clamp(st.cutoff * fast_exp2(st.cutoff_kbd * key_pitch) * 6.2832f / rate,
                              kLowestCutoff, kHighestCutoff);
  s->lowpass_a = wc / (wc + 2.0f);
  s->lowpass_b = (wc - 2.0f) / (wc + 2.0f);
  const float q = st.inharmonicity / key_frequency * std::max(1.0f, rate / kStiffnessRate);
  s->allpass_c = -q / (q + 2.0f);
  s->termination_latched = st.termination_on;
  s->damper_latched = st.damper_on;
  const int old_half_loop = s->half_loop;
  const int old_damper = s->damper;

  const float most_delay = static_cast<float>(s->rail_size / 4);
  s->loop_delay = std::clamp(string_loop_filter_delay(w0, s->allpass_c, s->lowpass_b), 0.0f,
                             most_delay);
  // The curve spans the whole fall and rise a held note's pitch may take around its key.
  s->loop_delay_low = key_pitch - kPitchRise;
  for (int i = 0; i < StringModel::kLoopDelayPoints; ++i) {
    const float w = w0 * fast_exp2(static_cast<float>(i) * StringModel::kLoopDelayStep - kPitchRise);
    // Above half the rate the filters' delay means nothing; such a pitch is out of the rails.
    s->loop_delay_curve[i] =
        w < 3.0f ? std::clamp(string_loop_filter_delay(w, s->allpass_c, s->lowpass_b), 0.0f,
                              most_delay)
                 : (i > 0 ? s->loop_delay_curve[i - 1] : s->loop_delay);
  }
  const float loud_pitch = std::max(key_pitch, pitch);
  const float m = std::min(HalfLoop(s, loud_pitch), static_cast<float>(LongestDelay(s) - 2));
  const int middle = std::max(truncate_to_int(m), kMinimumHalfLoop) / 2;
  const float fixed_half_loop = rate * kFixedHalfLoopPerRate - s->loop_delay * 0.5f;

  const float excitation_shift = fast_exp2(std::clamp(
      st.excitation_position_kbd * loud_pitch + st.excitation_position_vel * velocity, -64.0f,
      64.0f));
  const float excitation = st.excitation_position * excitation_shift *
                           (st.excitation_position_abs ? fixed_half_loop : m);
  s->excitation = LimitDistance(truncate_to_int(excitation), middle - 1);

  // Both damper terms multiply the pitch; velocity does not enter.
  const float damper_shift = fast_exp2(std::clamp(
      (st.damper_position_vel + st.damper_position_kbd) * loud_pitch, -64.0f, 64.0f));
  const float damper =
      st.damper_position * damper_shift * (st.damper_position_abs ? fixed_half_loop : m);
  s->damper = LimitDistance(truncate_to_int(damper), middle);

  int pickup = truncate_to_int(st.pickup_position * m);
  if (pickup == s->damper) {
    ++pickup;
    if (pickup == middle) pickup -= 2;
  }
  s->pickup = LimitDistance(pickup, middle);
  if (st.exciter_type == string_exciter_bow) {
    string_bow_tuning_start(&s->bow, s->half_loop_scale * 2.0f * precise_exp2(-pitch));
  } else {
    s->bow.correction = 0;
  }

  // Rail A (filter end to termination) is N long; rail B, read through the interpolator, makes
  // up the rest of the loop. The exciter acts at its distance from the filter end on both rails
  // (on B from the read point), the damper and pickup at theirs from the termination, so every
  // round trip between them is the string's whatever the split. N leaves rail B room to shorten
  // for the whole rise of a bend and vibrato, each rail keeping the points that act (and the
  // pickup that listens) in their order.
  // The read point lies behind the whole samples of the loop's fraction: the excitation point on
  // rail B counts them as a loop split at the string's middle does.
  // An exciter asked to sit closer to the end than a sample sits one sample from it on both
  // rails: counting the fraction's sample too would put it half as far again from the end as
  // asked (at the top of the keyboard at 44.1 kHz a bow so placed sits near a third of the string,
  // counting the filters' delay, and finds no steady motion).
  const bool at_end = excitation < 1.0f;
  s->excitation_on_b =
      s->excitation +
      (at_end ? 0 : Floor(2.0f * (m - static_cast<float>(truncate_to_int(m)))));
  const int far_point = std::max(s->damper_latched ? s->damper : 0, st.pickup_on ? s->pickup : 0);
  s->shortest_rail = s->excitation_on_b + far_point + 1;
  const int top = truncate_to_int(2.0f * HalfLoop(s, loud_pitch + kPitchRise));
  s->half_loop = std::max(std::min(truncate_to_int(m), top - s->shortest_rail),
                          std::max(s->shortest_rail, kMinimumHalfLoop));

  TuneFine(s, pitch);
  const float gain = DecayGain(st, 1.0f, key_pitch);

  if (s->half_loop == old_half_loop && s->damper == old_damper && !s->dirty &&
      s->quiet < kQuietSamples) {
    // The string keeps ringing into the new note.
    RampGain(s, gain, 0.001f);
    if (s->termination_latched) {
      string_termination_note(&s->contacts, st, key_pitch, velocity, false, 0);
    }
    return false;
  }

  s->dirty = false;
  s->gain = gain;
  s->gain_target = gain;
  s->gain_ramp = 0;
  float q1 = 0;
  float q2 = 0;
  if (s->damper_latched) string_damper_note(&s->contacts, st, key_pitch, gain, &q1, &q2);
  const uint32_t w = s->write;
  const uint32_t mask = s->rail_mask;
  const uint32_t termination = w - static_cast<uint32_t>(s->half_loop);
  Fill(RailA(s), mask, termination, termination + static_cast<uint32_t>(s->damper), q1);
  Fill(RailA(s), mask, termination + static_cast<uint32_t>(s->damper) + 1, w, q2);
  const uint32_t oldest_tap = w - static_cast<uint32_t>(s->interpolator_delay) - 4u;
  Fill(RailB(s), mask, oldest_tap, w - static_cast<uint32_t>(s->damper), q1);
  Fill(RailB(s), mask, w - static_cast<uint32_t>(s->damper) + 1, w, q2);
  s->allpass_x1 = q1;
  s->allpass_y1 = q1;
  s->lowpass_x1 = q1;
  s->lowpass_y1 = q1;
  s->dc_x1 = st.pickup_on ? q1 + q2 : q1;
  s->dc_y1 = 0;
  if (s->termination_latched) {
    string_termination_note(&s->contacts, st, key_pitch, velocity, true, q1);
  }
  return true;
}

void Release(StringModel* s, const StringSettings& st, float pitch) {
  RampGain(s, DecayGain(st, st.decay_factor, pitch), 0.008f);
  // Without the bow the string rings at its own pitch again.
  string_bow_tuning_release(&s->bow);
}

}  // namespace

int string_rail_size(float rate) {
  const double wanted = static_cast<double>(kBaseRailSize) * SafeRate(rate) / kBaseRailRate;
  int size = kBaseRailSize;
  while (size < wanted && size < kLargestRailSize) size *= 2;
  return size;
}

float string_loop_filter_delay(float w, float allpass_c, float lowpass_b) {
  // Phase delays at w of the allpass (c + z^-1) / (1 + c z^-1) and of the bilinear lowpass
  // a (1 + z^-1) / (1 + b z^-1), each exact for the digital filter as it runs.
  const float sine = std::sin(w);
  const float cosine = std::cos(w);
  const float allpass = 1.0f - 2.0f / w * std::atan(allpass_c * sine / (allpass_c * cosine + 1.0f));
  const float lowpass = 0.5f - 1.0f / w * std::atan(lowpass_b * sine / (lowpass_b * cosine + 1.0f));
  return allpass + lowpass + 1.5f;
}

int string_gate_detect(bool* flag, float sample) {
  if (sample > 0.1f) {
    if (*flag) return string_gate_held_on;
    *flag = true;
    return string_gate_note_on;
  }
  if (!*flag) return string_gate_held_off;
  *flag = false;
  return string_gate_note_off;
}

bool string_model_init(StringModel* s, float rate, const StringSettings& settings) {
  s->rate = SafeRate(rate);
  s->rail_size = string_rail_size(s->rate);
  s->rail_mask = static_cast<uint32_t>(s->rail_size - 1);
  s->rails.reset(new (std::nothrow) float[2 * static_cast<size_t>(s->rail_size)]());
  if (!s->rails) return false;
  s->write = 178;
  s->half_loop = 178;
  s->interpolator_delay = 178;
  s->excitation = 26;
  const float a = 125.6f / s->rate * 0.5f;
  s->dc_a = 1.0f / (a + 1.0f);
  s->dc_b = a - 1.0f;
  const float wc = std::clamp(settings.cutoff * 6.2832f / s->rate, kLowestCutoff, kHighestCutoff);
  s->lowpass_a = wc / (wc + 2.0f);
  s->lowpass_b = (wc - 2.0f) / (wc + 2.0f);
  s->contacts.termination.gravity_step = kStringGravity / s->rate;
  s->contacts.plectrum = StringPlectrum{};
  s->contacts.hammer = StringFeltMass{-0.001f, 0, -0.001f, 0};
  s->contacts.damper.stiffness = settings.damper_stiffness;
  s->contacts.damper.weight = settings.damper_mass;
  s->contacts.damper.damping = settings.damper_damping;
  string_model_reset(s, settings);
  // Creation leaves the plectrum at 0; only a reset parks it.
  s->contacts.plectrum = StringPlectrum{};
  string_note_on_quantities(&s->contacts, settings);
  s->contacts.bow_force = 0;
  s->contacts.damper.coefficient =
      -(1.0f / (settings.damper_damping * s->rate + kFeltSpring) +
        1.0f / (settings.damper_mass * s->rate * s->rate) + 1.0f / (2.0f * kStringImpedance * s->rate));
  string_termination_note(&s->contacts, settings, 0, 0, false, 0);
  s->contacts.termination.finger_stiffness = settings.finger_stiffness;
  s->contacts.termination.fret_stiffness = settings.anvil_stiffness;
  return true;
}

void string_model_reset(StringModel* s, const StringSettings& settings) {
  s->contacts.rate = s->rate;
  s->taps[0] = 1;
  s->taps[1] = s->taps[2] = s->taps[3] = s->taps[4] = 0;
  const float w = settings.inharmonicity;
  s->allpass_c = -w / (w + 2.0f);
  s->interpolator_delay = s->half_loop;
  s->fine_pending = false;
  s->termination_latched = false;
  s->damper_latched = false;
  s->dirty = true;
  Fill(RailA(s), s->rail_mask, s->write - static_cast<uint32_t>(s->half_loop) - 4u, s->write, 0);
  Fill(RailB(s), s->rail_mask, s->write - static_cast<uint32_t>(s->half_loop) - 4u, s->write, 0);
  s->allpass_x1 = s->allpass_y1 = 0;
  s->lowpass_x1 = s->lowpass_y1 = 0;
  s->dc_x1 = s->dc_y1 = 0;
  string_exciters_rest(&s->contacts);
  string_bow_tuning_forget(&s->bow);
}

namespace {

// The per-sample state of the loop, copied out of the record for a block so that it stays in
// registers: the rails are floats too, and every store to them would otherwise force the
// filter memories back through memory.
struct LoopState {
  float gain, gain_step;
  int gain_ramp;
  float allpass_c, allpass_x1, allpass_y1;
  float lowpass_a, lowpass_b, lowpass_x1, lowpass_y1;
  float dc_a, dc_b, dc_x1, dc_y1;
  uint32_t write;

  void Load(const StringModel* s) {
    gain = s->gain;
    gain_step = s->gain_step;
    gain_ramp = s->gain_ramp;
    allpass_c = s->allpass_c;
    allpass_x1 = s->allpass_x1;
    allpass_y1 = s->allpass_y1;
    lowpass_a = s->lowpass_a;
    lowpass_b = s->lowpass_b;
    lowpass_x1 = s->lowpass_x1;
    lowpass_y1 = s->lowpass_y1;
    dc_a = s->dc_a;
    dc_b = s->dc_b;
    dc_x1 = s->dc_x1;
    dc_y1 = s->dc_y1;
    write = s->write;
  }

  void Store(StringModel* s) const {
    s->gain = gain;
    s->gain_step = gain_step;
    s->gain_ramp = gain_ramp;
    s->allpass_x1 = allpass_x1;
    s->allpass_y1 = allpass_y1;
    s->lowpass_x1 = lowpass_x1;
    s->lowpass_y1 = lowpass_y1;
    s->dc_x1 = dc_x1;
    s->dc_y1 = dc_y1;
    s->write = write;
  }
};

}  // namespace

void string_model_process(StringModel* s, const StringSettings& st, const StringInputs& in,
                          float* out, int frames, const t_denormal_noise* noise,
                          unsigned* noise_index) {
  StringContacts* contacts = &s->contacts;
  const int type = st.exciter_type;
  const bool exciter_on = st.exciter_on;
  const bool damper_gated = st.damper_gated;
  const bool pickup_on = st.pickup_on;
  string_block_quantities(contacts, st);
  float* rail_a = RailA(s);
  float* rail_b = RailB(s);
  const uint32_t mask = s->rail_mask;
  LoopState loop;
  loop.Load(s);
  int quiet = s->quiet;
  for (int n = 0; n < frames; ++n) {
    const int event = string_gate_detect(&s->gate, in.gate[n]);
    const float pitch = Bounded(in.pitch[n], kStringPitchLimit);
    const float velocity = Bounded(in.velocity[n], 1e6f);
    const bool retune = event == string_gate_held_on && pitch != s->tuned_pitch;
    if (s->fine_pending) {
      s->fine_pending = false;
      if (!retune) SetFineDelay(s, s->free_fine_delay + s->bow.correction);
    }
    if (event == string_gate_note_off || event == string_gate_note_on) {
      loop.Store(s);
      if (event == string_gate_note_off) {
        Release(s, st, pitch);
      } else if (NoteSetup(s, st, Bounded(in.key_pitch[n], kStringPitchLimit), pitch,
                           velocity)) {
        // A note from rest takes the same noise whenever it starts.
        *noise_index = 0;
      }
      loop.Load(s);
    } else if (retune) {
      TuneFine(s, pitch);
    }
    if (loop.gain_ramp > 0) {
      loop.gain += loop.gain_step;
      --loop.gain_ramp;
    }
    const float g = loop.gain;
    const uint32_t w = ++loop.write;
    const uint32_t termination = w - static_cast<uint32_t>(s->half_loop);

    // Filter end: interpolate rail B, then allpass, lowpass, decay and inversion into rail A.
    const uint32_t tap = w - static_cast<uint32_t>(s->interpolator_delay);
    const float x = s->taps[0] * (rail_b[tap & mask] + denormal_noise_next(noise, noise_index)) +
                    s->taps[1] * rail_b[(tap - 1) & mask] + s->taps[2] * rail_b[(tap - 2) & mask] +
                    s->taps[3] * rail_b[(tap - 3) & mask] + s->taps[4] * rail_b[(tap - 4) & mask];
    const float y = loop.allpass_c * x + loop.allpass_x1 - loop.allpass_c * loop.allpass_y1;
    loop.allpass_x1 = x;
    loop.allpass_y1 = y;
    const float z = (y + loop.lowpass_x1) * loop.lowpass_a - loop.lowpass_b * loop.lowpass_y1;
    loop.lowpass_x1 = y;
    loop.lowpass_y1 = z;
    rail_a[w & mask] = -(g * z);

    const uint32_t pickup = static_cast<uint32_t>(s->pickup);
    const float picked = rail_b[(w - pickup) & mask] + rail_a[(termination + pickup) & mask];

    if (event == string_gate_note_on) {
      contacts->factors = string_modulation_factors(st, velocity, pitch);
      string_note_on_quantities(contacts, st);
    }
    if (exciter_on) {
      const uint32_t e = static_cast<uint32_t>(s->excitation);
      float noise_value = 0;
      if (type == string_exciter_plectrum) noise_value = denormal_noise_next(noise, noise_index);
      // On rail B the exciter sits at its distance from the read point, which moves with bends.
      const uint32_t on_b = tap + static_cast<uint32_t>(s->excitation_on_b);
      float ahead = 0;
      if (type == string_exciter_bow) {
        // The waves that reach the bow next are on the rails already (only a damper right
        // beside the bow on its termination side still acts on one of them this sample).
        ahead = rail_a[(w - e + 1) & mask] + rail_b[(on_b + 1) & mask];
      }
      string_excite(contacts, type, event, velocity, noise_value, ahead,
                    &rail_a[(w - e) & mask], &rail_b[on_b & mask]);
      if (type == string_exciter_bow && s->bow.bite) {
        s->bow.bite = false;
        string_bow_lift_and_bite(contacts);
      }
    }
    if (s->damper_latched) {
      const uint32_t d = static_cast<uint32_t>(s->damper);
      string_damp(contacts, st, damper_gated, event, pitch, &rail_a[(termination + d) & mask],
                  &rail_b[(w - d) & mask]);
    }
    const float arriving = rail_a[termination & mask];
    rail_b[w & mask] = s->termination_latched ? string_terminate(contacts, arriving, g)
                                              : -(arriving * g);

    const float u = pickup_on ? picked : z;
    if (type == string_exciter_bow && exciter_on &&
        string_bow_tuning_step(&s->bow, u, s->tuned_period, contacts->bow_force != 0)) {
      s->fine_pending = true;
    }
    const float dc = (u - loop.dc_x1 - loop.dc_b * loop.dc_y1) * loop.dc_a;
    loop.dc_x1 = u;
    loop.dc_y1 = dc;
    const float sound = 2.0f * dc;
    quiet = std::fabs(sound) >= kQuietLevel ? 0 : std::min(quiet + 1, kQuietSamples);
    out[n] = quiet < kQuietSamples ? sound : 0.0f;
  }
  s->quiet = quiet;
  loop.Store(s);
}
