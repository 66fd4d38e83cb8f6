/*
 * Delays a stereo signal in two circular lines, reads them back at positions swept by a
 * clock-driven phase, and mixes the result with the dry input. Creation fills the slot table;
 * messages and state text then change the settings, and SetMode picks the process function built
 * for the mode. For a frame, the phase is taken and advanced, the inputs are written, the swept
 * taps are read and mixed, and the three line positions step on together. The delay exists as the
 * distance between those positions, so changing it means placing them again, while tempo and steps
 * take effect through ApplyTempo.
 */
#include "modules/analog/effects/pm_sync_chorus.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <ostream>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_text_encoding.h"
#include "modular/module_header.h"
#include "modular/module_state.h"
#include "modules/analog/effects/parameter_message.h"
#include "modules/analog/effects/prime_length.h"
#include "modules/analog/common/sine_polynomial.h"
#include "modules/analog/common/state_values.h"
#include "modules/analog/common/sync_step_values.h"

namespace {

constexpr int kKeyWidth = 22;  // the blank before the name and 21 characters
// At 240 ticks per beat, 144 ticks are 0.6 of a beat: a 0.3 s sweep at 120 beats per minute.
constexpr int kFreeCycleTicks = 24 * 6;
constexpr int kTicksPerSixteenth = 60;
constexpr float kClockThreshold = 0.1f;
// Places the second tap of mode 1: 0.42 of the delay ahead of the first, so it trails the write
// position by the remaining 0.58.
constexpr float kRightBaseShare = 0.42f;
constexpr float kLongestDelay = 0.15f;  // seconds: the delay parameter's maximum
constexpr float kDeepestSweep = 0.05f;  // seconds: the depth parameter's maximum
constexpr int kLineMargin = 8;          // taps around a read position

t_pm_sync_chorus* AsChorus(t_module* module) { return static_cast<t_pm_sync_chorus*>(module); }

// trunc(delay x rate x share), with products rounded to the nearest float whatever the
// rounding mode (0.04 s at 44.1 kHz is 1764 samples, not 1763), and never beyond the line,
// whatever rate the module was told since it was made.
int DelaySamples(const t_pm_sync_chorus* c, float share) {
  const float samples =
      float_multiply_nearest(float_multiply_nearest(c->delay.GetValue(), c->sample_rate), share);
  // Positions are compared modulo the line length, so a delay beyond it would wrap round to a
  // short one.
  return std::clamp(truncate_to_int(samples), 0, c->line_length - kLineMargin);
}

// The tempo, the internal clock and the cycle length from coarse, fine and steps.
void ApplyTempo(t_pm_sync_chorus* c) {
  c->tempo_coarse = std::clamp(c->tempo_coarse, 0, 999);
  c->tempo_fine = std::clamp(c->tempo_fine, 0, 9);
  // The floor of 0.1 keeps the next division finite when coarse and fine are both 0.
  c->tempo = std::max(0.1f, static_cast<float>(c->tempo_coarse) + c->tempo_fine * 0.1f);
  // There are tempo x 240 ticks per minute and two half periods per tick. At 44.1 kHz and 120
  // beats per minute this gives 1323000 / 28800 = 45.9375 samples, a tick every 91.875 samples.
  c->half_period = c->sample_rate * 30 / (c->tempo * 240);
  c->alt_tempo.SetValue(c->tempo);
  // The steps setting decides the clock source here, replacing whatever clock_source held before.
  if (c->steps <= 0) {
    c->steps = 0;
    c->clock_source = 0;
    c->cycle_ticks = kFreeCycleTicks;
  } else {
    c->steps = std::min(c->steps, sync_step_count() - 1);
    c->clock_source = 1;
    // Table values count sixteenths: a value of 4 would give 240 ticks, one beat.
    c->cycle_ticks = truncate_to_int(sync_step_values[c->steps] * kTicksPerSixteenth);
  }
}

// Bases from a left base of 0 (state text and reset).
void PlaceBases(t_pm_sync_chorus* c) {
  // left_base is the tap at the full delay and right_base the nearer one; mode 1 reads both in
  // both channels. For 0.04 s at 44.1 kHz the positions are 0, 740 and, for writing, 1764.
  c->left_base = 0;
  c->right_base = DelaySamples(c, kRightBaseShare) & c->line_mask;
  c->write_index = DelaySamples(c, 1) & c->line_mask;
}

void SetMode(t_pm_sync_chorus* c, int mode);

void Notify(t_pm_sync_chorus* c) {
  for (int id : {pm_sync_chorus_clock_source, pm_sync_chorus_alt_tempo,
                 pm_sync_chorus_tempo_coarse, pm_sync_chorus_tempo_fine, pm_sync_chorus_steps,
                 pm_sync_chorus_delay, pm_sync_chorus_mix, pm_sync_chorus_spread,
                 pm_sync_chorus_depth, pm_sync_chorus_feedback, pm_sync_chorus_mode}) {
    module_notify(c, id);
  }
}

// --- The oscillator --------------------------------------------------------------------------

// The clock level of this sample: the input, or the internal clock's square wave.
float ClockLevel(t_pm_sync_chorus* c, float input) {
  // A source value other than 0 or 1 holds the last level, so the oscillator gets no new ticks.
  if (c->clock_source == 1) {
    c->last_level = input;
  } else if (c->clock_source == 0) {
    c->clock_counter += 1;
    if (c->half_period < c->clock_counter) {
      // Subtracting the half period instead of zeroing the counter carries the fraction over. A
      // half period of 45.9375 samples is thus met on average, by switches 46 and now and then 45
      // samples apart.
      c->clock_counter -= c->half_period;
      c->last_level = c->last_level > 0.5f ? 0.0f : 1.0f;
    }
  }
  return c->last_level;
}

// A tick re-aims the phase so that it reaches 1 at the end of the cycle, at the pace of the
// last tick interval.
void DetectTick(t_pm_sync_chorus* c, float level) {
  // The latch makes a level that stays high count as one tick; it is released when the level falls
  // below the threshold.
  if (level < kClockThreshold) {
    c->tick_state = 0;
    return;
  }
  if (c->tick_state != 0) return;
  c->tick_state = 1;
  // The count can already be past the end when a shorter cycle was set in mid-cycle, hence >= and
  // not ==. With a positive cycle length the divisor below is then at least one tick.
  if (c->ticks_into_cycle >= c->cycle_ticks) {
    c->phase = 0;
    c->ticks_into_cycle = 0;
  }
  if (c->samples_since_tick != 0) {
    // The remaining phase is spread over the remaining ticks at the last spacing. With 144 ticks
    // of 92 samples, a cycle starts at 1 / 13248 per sample; on its last tick the whole remainder
    // is spread over 92 samples. Timing errors are absorbed this way instead of adding up.
    c->increment = (1 - c->phase) / (static_cast<float>(c->cycle_ticks - c->ticks_into_cycle) *
                                     static_cast<float>(c->samples_since_tick));
    // The phase can overshoot 1 by part of an increment. It is then pinned there, as a negative
    // increment would run the sweep backwards.
    if (c->increment < 0) {
      c->phase = 1;
      c->increment = 0;
    }
  } else {
    c->increment = 0;
  }
  ++c->ticks_into_cycle;
  c->samples_since_tick = 0;
}

// The oscillator's phase for this sample; the phase then moves on (it waits at 1 for the next
// cycle).
float OscillatorPhase(t_pm_sync_chorus* c, float clock_input) {
  // Detection comes first so that a restart to phase 0 takes effect in this very sample. The
  // sample count is raised afterwards, which makes it equal the distance from tick to tick.
  DetectTick(c, ClockLevel(c, clock_input));
  const float phase = c->phase;
  if (c->phase < 1) c->phase += c->increment;
  // Without this limit a clock that has stopped would in time overflow the signed count.
  if (c->samples_since_tick < INT32_MAX) ++c->samples_since_tick;
  return phase;
}

// floor wraps negative values upward, as the quadrature phase needs: 0.25 - 0.75 = -0.5 becomes
// 0.5. A phase waiting at 1 becomes 0, the point where the next cycle starts.
float Fraction(float x) { return x - std::floor(x); }

// --- Interpolated reads ----------------------------------------------------------------------

struct lagrange_taps {
  int whole;  // N = floor(m)
  float w0, w1, w2, w3;
};

// Cubic weights for points 0 to 3, evaluated at g in the middle interval so that two samples lie
// on either side. At g = 1 they are 0, 1, 0, 0; at g = 1.5 they are -0.0625, 0.5625, 0.5625,
// -0.0625.
lagrange_taps LagrangeTaps(float m) {
  const float whole = std::floor(m);
  const float g = m - whole + 1;  // 1 <= g < 2
  constexpr float kSixth = 1.0f / 6;
  return lagrange_taps{truncate_to_int(whole), -(g - 1) * (g - 2) * (g - 3) * kSixth,
                       g * (g - 2) * (g - 3) * 0.5f, -g * (g - 1) * (g - 3) * 0.5f,
                       g * (g - 1) * (g - 2) * kSixth};
}

// A delay of (write - k) + 1 + m samples.
float MinusRead(const t_pm_sync_chorus* c, const float* line, int k, const lagrange_taps& t) {
  // A larger m moves the read into the past; m = 0 gives line[k - 1]. The index may turn negative
  // near the start of the line, and the mask wraps it to the end.
  const int i = k - t.whole;
  const int mask = c->line_mask;
  return t.w0 * line[i & mask] + t.w1 * line[(i - 1) & mask] + t.w2 * line[(i - 2) & mask] +
         t.w3 * line[(i - 3) & mask];
}

// A delay of (write - k) + 2 - m samples.
float PlusRead(const t_pm_sync_chorus* c, const float* line, int k, const lagrange_taps& t) {
  // This sweep runs toward newer samples, so the weights are applied in reverse order; m = 0 gives
  // line[k - 2]. The newest sample touched is k + whole, which must not pass the write position:
  // the limits in pm_sync_chorus_sweep_depth see to that.
  const int i = k + t.whole;
  const int mask = c->line_mask;
  return t.w3 * line[i & mask] + t.w2 * line[(i - 1) & mask] + t.w1 * line[(i - 2) & mask] +
         t.w0 * line[(i - 3) & mask];
}

// --- Slots ---------------------------------------------------------------------------------

template <int kMode>
void PmSyncChorusProcess(t_module* module, int frame_count) {
  // The mode is a template argument, so the mode tests inside the loop are constants. io_table
  // lists the three inputs first, then the two outputs.
  t_pm_sync_chorus* c = AsChorus(module);
  const float* clock = c->io_table[0].samples;
  const float* in_left = c->io_table[1].samples;
  const float* in_right = c->io_table[2].samples;
  float* out_left = c->io_table[3].samples;
  float* out_right = c->io_table[4].samples;
  float* left = c->left_line;
  float* right = c->right_line;

  const float mix = c->mix.GetValue();
  const float spread = c->spread.GetValue();
  const float feedback = c->feedback.GetValue();
  // Once per block is enough: write and read positions advance in step, so the distance this is
  // computed from stays the same throughout the loop.
  const float depth = pm_sync_chorus_sweep_depth(c);

  for (int i = 0; i < frame_count; ++i) {
    const float phase = OscillatorPhase(c, clock[i]);
    const int w = c->write_index;
    if (kMode == 1) {
      left[w] = in_left[i];
      right[w] = in_right[i];
    } else {
      // The feedback takes the previous frame's wet reads before spread and mix, so neither
      // setting alters the loop gain.
      left[w] = feedback * c->last_left + module_noise(c) + in_left[i];
      right[w] = feedback * c->last_right + module_noise(c) + in_right[i];
    }
    const lagrange_taps taps = LagrangeTaps(depth * sine_polynomial(Fraction(phase)));
    float d = 0;
    float e = 0;  // the right channel's wet signal (C)
    if (kMode == 0) {
      d = MinusRead(c, left, c->left_base, taps);
      e = PlusRead(c, right, c->left_base, taps);
    } else if (kMode == 1) {
      // 0.25 - phase turns the sine into a cosine, which puts the second tap a quarter cycle apart
      // from the first.
      const lagrange_taps quadrature =
          LagrangeTaps(depth * sine_polynomial(Fraction(0.25f - phase)));
      d = MinusRead(c, left, c->left_base, taps) + MinusRead(c, left, c->right_base, quadrature);
      e = PlusRead(c, right, c->left_base, taps) + PlusRead(c, right, c->right_base, quadrature);
    } else {
      d = MinusRead(c, left, c->left_base, taps);
      e = MinusRead(c, right, c->left_base, taps);
    }
    if (kMode == 2) {
      out_left[i] = mix * d + (1 - mix) * in_left[i];
      out_right[i] = mix * e + (1 - mix) * in_right[i];
    } else {
      // At spread 0.5 both outputs carry the same average of d and e; at 1 the left output takes e
      // and the right takes d.
      out_left[i] = mix * (d * (1 - spread) + spread * e) + (1 - mix) * in_left[i];
      out_right[i] = mix * (e * (1 - spread) + spread * d) + (1 - mix) * in_right[i];
    }
    c->last_left = d;
    c->last_right = e;
    c->write_index = (w + 1) & c->line_mask;
    c->left_base = (c->left_base + 1) & c->line_mask;
    c->right_base = (c->right_base + 1) & c->line_mask;
  }
}

void SetMode(t_pm_sync_chorus* c, int mode) {
  // A mode other than 0 or 2 runs as mode 1, and pm_sync_chorus_sweep_depth groups them likewise.
  // Mode and process slot must change together, because the depth limit follows one and the reads
  // follow the other.
  c->mode = mode;
  c->slots.process = mode == 0   ? PmSyncChorusProcess<0>
                     : mode == 2 ? PmSyncChorusProcess<2>
                                 : PmSyncChorusProcess<1>;
}

int PmSyncChorusReceiveMessage(t_module* module, t_message* message) {
  t_pm_sync_chorus* c = AsChorus(module);
  float v = 0;
  if (!parameter_message_value(*message, &v)) return 0;
  const int n = truncate_to_int(v);
  // Knob-like settings use the limited position. Clock source, fine tempo, steps and mode take n
  // itself; ApplyTempo limits fine tempo and steps.
  const int position = std::clamp(n, 0, 127);
  switch (message->parameter_id) {
    case pm_sync_chorus_clock_source:
      c->clock_source = n;
      break;
    case pm_sync_chorus_tempo_coarse:
      c->tempo_coarse = position + 1;
      ApplyTempo(c);
      break;
    case pm_sync_chorus_tempo_fine:
      c->tempo_fine = n;
      ApplyTempo(c);
      break;
    case pm_sync_chorus_steps:
      c->steps = n;
      ApplyTempo(c);
      break;
    case pm_sync_chorus_alt_tempo: {
      c->alt_tempo.SetPosition(position);
      const float value = c->alt_tempo.GetValue();
      // The knob value is cut to whole beats and tenths: 93.47 becomes 93 and 4. ApplyTempo then
      // writes 93.4 back to alt_tempo, so the three tempo settings agree.
      c->tempo_coarse = truncate_to_int(value);
      c->tempo_fine = truncate_to_int((value - std::trunc(value)) * 10);
      ApplyTempo(c);
      break;
    }
    case pm_sync_chorus_delay:
      c->delay.SetPosition(position);
      // The read base stays put and the write position moves, so the sweep continues from the same
      // place in the line. right_base must follow, as its offset is a share of the new delay.
      c->write_index = (DelaySamples(c, 1) + c->left_base) & c->line_mask;
      c->right_base = (c->left_base + DelaySamples(c, kRightBaseShare)) & c->line_mask;
      break;
    case pm_sync_chorus_mix: c->mix.SetPosition(position); break;
    case pm_sync_chorus_spread: c->spread.SetPosition(position); break;
    case pm_sync_chorus_depth: c->depth.SetPosition(position); break;
    case pm_sync_chorus_feedback: c->feedback.SetPosition(position); break;
    case pm_sync_chorus_mode: SetMode(c, n); break;
    default: break;
  }
  return 0;
}

int PmSyncChorusGetParameter(t_module* module, int parameter_id, t_message* message) {
  t_pm_sync_chorus* c = AsChorus(module);
  int value = 0;
  switch (parameter_id) {
    case pm_sync_chorus_clock_source: value = c->clock_source; break;
    case pm_sync_chorus_tempo_coarse: value = c->tempo_coarse - 1; break;
    case pm_sync_chorus_tempo_fine: value = c->tempo_fine; break;
    case pm_sync_chorus_steps: value = c->steps; break;
    case pm_sync_chorus_mode: value = c->mode; break;
    case pm_sync_chorus_alt_tempo: value = c->alt_tempo.GetPosition(); break;
    case pm_sync_chorus_delay: value = c->delay.GetPosition(); break;
    case pm_sync_chorus_mix: value = c->mix.GetPosition(); break;
    case pm_sync_chorus_spread: value = c->spread.GetPosition(); break;
    case pm_sync_chorus_depth: value = c->depth.GetPosition(); break;
    case pm_sync_chorus_feedback: value = c->feedback.GetPosition(); break;
    default:
      *message = message_make(message_int, parameter_id, c->id, 0);
      return 1;
  }
  // Limited like every control position: preset tempos above 128 cannot be shown on the knob.
  parameter_message_report(message, parameter_id, c->id, value);
  return 0;
}

int PmSyncChorusWriteState(t_module* module, std::ostream& stream, const char* indent) {
  t_pm_sync_chorus* c = AsChorus(module);
  // Values are written in their own units, not as control positions, and the coarse tempo without
  // the offset of 1 used in messages. alt_tempo is left out because ApplyTempo rebuilds it.
  module_write_state_line(stream, indent, "clock_source_param", c->clock_source, kKeyWidth);
  module_write_state_line(stream, indent, "tempo_coarse_param", c->tempo_coarse, kKeyWidth);
  module_write_state_line(stream, indent, "tempo_fine_param", c->tempo_fine, kKeyWidth);
  module_write_state_line(stream, indent, "steps_param", c->steps, kKeyWidth);
  module_write_state_line(stream, indent, "delay", c->delay.GetValue(), kKeyWidth);
  module_write_state_line(stream, indent, "mix", c->mix.GetValue(), kKeyWidth);
  module_write_state_line(stream, indent, "spread", c->spread.GetValue(), kKeyWidth);
  module_write_state_line(stream, indent, "depth", c->depth.GetValue(), kKeyWidth);
  module_write_state_line(stream, indent, "feedback", c->feedback.GetValue(), kKeyWidth);
  module_write_state_line(stream, indent, "mode", c->mode, kKeyWidth);
  return 0;
}

int PmSyncChorusReadState(t_module* module, std::istream& stream) {
  t_pm_sync_chorus* c = AsChorus(module);
  std::string& name = c->state_name;
  std::string& value = c->state_value;
  // Unknown names are skipped, and settings without a line keep their present value.
  while (module_read_state_line(stream, &name, &value)) {
    if (name == "clock_source_param") {
      c->clock_source = state_value_integer(value);
    } else if (name == "tempo_coarse_param") {
      c->tempo_coarse = state_value_integer(value);
    } else if (name == "tempo_fine_param") {
      c->tempo_fine = state_value_integer(value);
    } else if (name == "steps_param") {
      c->steps = state_value_integer(value);
    } else if (name == "delay") {
      c->delay.SetFromText(value);
      PlaceBases(c);
    } else if (name == "mix") {
      c->mix.SetFromText(value);
    } else if (name == "spread") {
      c->spread.SetFromText(value);
    } else if (name == "depth") {
      c->depth.SetFromText(value);
    } else if (name == "feedback") {
      c->feedback.SetFromText(value);
    } else if (name == "mode") {
      SetMode(c, state_value_integer(value));
    }
  }
  // Run after the loop, so the tempo lines may come in any order. It must precede Notify, which
  // would otherwise announce values not yet limited or mirrored.
  ApplyTempo(c);
  Notify(c);
  return 0;
}

void PmSyncChorusSetSampleRate(t_module* module, int sample_rate) {
  t_pm_sync_chorus* c = AsChorus(module);
  // The lines keep their size and the positions their distance until the delay is set again or the
  // module is reset.
  c->sample_rate = static_cast<float>(sample_rate);
  c->half_period = c->sample_rate * 30 / (c->tempo * 240);
}

void PmSyncChorusReset(t_module* module) {
  t_pm_sync_chorus* c = AsChorus(module);
  // Clears the audio memory, including the feedback values, which would otherwise leak old sound
  // into the empty lines. The oscillator and its clock run on undisturbed.
  PlaceBases(c);
  c->last_left = 0;
  c->last_right = 0;
  std::fill(c->left_line, c->left_line + c->line_length, 0.0f);
  std::fill(c->right_line, c->right_line + c->line_length, 0.0f);
}

void PmSyncChorusDestroy(t_module* module) {
  t_pm_sync_chorus* c = AsChorus(module);
  // free accepts null, so a record with just one of its lines allocated can come here too.
  std::free(c->left_line);
  std::free(c->right_line);
  c->left_line = c->right_line = nullptr;
}

}  // namespace

float pm_sync_chorus_sweep_depth(const t_pm_sync_chorus* chorus) {
  // In mode 1 the nearer tap trails the write position by just 0.58 of the delay, hence the
  // tighter limit. For 0.04 s at 44.1 kHz the other modes allow 0.95 x 1764, about 1675 samples,
  // so a depth of 0.05 s (2205 samples) is cut to that.
  const float limit = chorus->mode == 0 || chorus->mode == 2 ? 0.95f : 0.399f;
  // The sweep stays behind the write position and inside the line.
  const int base_distance = (chorus->write_index - chorus->left_base) & chorus->line_mask;
  const float room = static_cast<float>(chorus->line_length - kLineMargin - base_distance);
  return std::max(0.0f, std::min({chorus->depth.GetValue() * chorus->sample_rate,
                                  chorus->delay.GetValue() * chorus->sample_rate * limit, room}));
}

int pm_sync_chorus_line_length(float rate) {
  // The power of two is what lets positions wrap with a mask. At 44.1 kHz 8828 samples are needed,
  // which gives 16384; the cap ends the doubling for extreme rates before the int overflows.
  const double needed = (kLongestDelay + kDeepestSweep) * static_cast<double>(rate) + kLineMargin;
  int length = 8192;
  while (length < needed && length < (1 << 24)) length *= 2;
  return length;
}

t_module* pm_sync_chorus_create(const char* header) {
  float rate = 0;
  int block_size = 0;
  char name[64] = "";
  // Written as !(rate > 0) so that a NaN rate is refused as well.
  if (module_read_header(header, &rate, &block_size, name) != 3 || !(rate > 0)) return nullptr;
  t_pm_sync_chorus* c = module_new_record<t_pm_sync_chorus>(header);
  if (!c) return nullptr;
  // The result is checked further down, together with the allocations, so that failures share one
  // cleanup path with the destroy slot already in place.
  const bool made = module_init(c, 3, 2);
  c->slots.receive_message = PmSyncChorusReceiveMessage;
  c->slots.get_parameter = PmSyncChorusGetParameter;
  c->slots.write_state = PmSyncChorusWriteState;
  c->slots.read_state = PmSyncChorusReadState;
  c->slots.set_sample_rate = PmSyncChorusSetSampleRate;
  c->slots.reset = PmSyncChorusReset;
  c->slots.destroy = PmSyncChorusDestroy;
  c->instance_name = kiv_strdup(name);
  c->type_name = kiv_strdup("pm_sync_chorus");
  c->sample_rate = rate;
  c->state_name.reserve(128);
  c->state_value.reserve(128);
  c->line_length = pm_sync_chorus_line_length(rate);
  c->line_mask = c->line_length - 1;
  c->left_line = static_cast<float*>(std::calloc(c->line_length, sizeof(float)));
  c->right_line = static_cast<float*>(std::calloc(c->line_length, sizeof(float)));

  c->clock_source = 0;
  c->tempo_coarse = 120;
  c->tempo_fine = 0;
  c->steps = 7;
  // Has to precede ApplyTempo, which stores the tempo in this parameter. With steps at 7, that
  // call also switches the clock source to the input.
  c->alt_tempo.Init(pm_sync_chorus_alt_tempo, 2, 240, 60, "alt_tempo", display_bpm_as_hertz);
  ApplyTempo(c);
  c->delay.Init(pm_sync_chorus_delay, 0.001f, 0.15f, 0.04f, "delay", display_position);
  c->mix.Init(pm_sync_chorus_mix, 0, 1, 0, "mix", display_position_percent);
  c->spread.Init(pm_sync_chorus_spread, 0.5f, 1, 0.5f, "spread", display_position);
  c->depth.Init(pm_sync_chorus_depth, 0.0001f, 0.05f, 0.0005f, "depth", display_position);
  c->feedback.Init(pm_sync_chorus_feedback, 0.01f, 0.999f, 0.01f, "feedback", display_position);
  const bool lines_made = c->left_line && c->right_line;
  if (!lines_made) {
    kiv_warning(nullptr, "pm_sync_chorus", __LINE__, "can't allocate memory for chorus line\n");
  }
  if (!made || !lines_made || !c->instance_name || !c->type_name ||
      !module_attach_parameter(c, &c->alt_tempo, 0) || !module_attach_parameter(c, &c->mix, 0)) {
    module_destroy_tree(c);
    return nullptr;
  }
  // Needs the sample rate, the line length and the delay parameter, all set up above.
  PlaceBases(c);
  SetMode(c, 0);
  return c;
}
