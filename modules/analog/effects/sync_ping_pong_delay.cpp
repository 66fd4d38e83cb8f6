/*
 * Runs a stereo echo on two ring buffers that feed each other crosswise, and answers its messages,
 * queries and state text. A new timing setting goes through Reset, which only picks the delay and
 * raises a flag; the next block that is not bypassed clears the lines before reading them. Within
 * a block each sample counts the clock, moves the write index, derives the delay and the read
 * index from it, and then reads, filters and writes. Reset works from sync, sync_ratio and
 * measured_period as they stand when it is called, so the order of assignments around it matters.
 */
#include "modules/analog/effects/sync_ping_pong_delay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <ostream>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_text_encoding.h"
#include "modular/module_header.h"
#include "modular/module_state.h"
#include "modular/parameter_text.h"
#include "modules/analog/effects/parameter_message.h"
#include "modules/analog/common/state_values.h"
#include "modules/analog/common/sync_step_values.h"

namespace {

constexpr int kKeyWidth = 14;  // the blank before the name and 13 characters
// Samples a pan change takes to arrive, about 2.3 ms at 44,100 Hz, so a moved angle does not
// click.
constexpr int kGainRampLength = 100;
constexpr int kTicksPerMeasure = 60;
constexpr float kTwoPi = 6.2831855f;
constexpr float kClockThreshold = 0.1f;

t_sync_ping_pong_delay* AsDelay(t_module* module) {
  return static_cast<t_sync_ping_pong_delay*>(module);
}

int Clamp127(float value) { return std::clamp(truncate_to_int(value), 0, 127); }

// Must run again whenever write_index or current_delay moves. Adding the line length keeps the sum
// from going negative, since the delay is held below that length; the mask then wraps it. With a
// length of 8, write index 2 and delay 3, (2 + 8 - 3) & 7 gives 7.
void UpdateReadIndex(t_sync_ping_pong_delay* d) {
  d->read_index =
      (d->write_index + d->line_length - truncate_to_int(d->current_delay)) & d->line_mask;
}

void SetCutoff(t_sync_ping_pong_delay* d, float cutoff) {
  d->cutoff = cutoff;
  // One-pole coefficient 2 pi fc / rate: 4000 Hz at 44,100 Hz gives about 0.57. From about 7019 Hz
  // at that rate it stays at 1, where the filter passes its input unchanged; a larger value would
  // overshoot.
  d->lowpass_c = std::min(1.0f, cutoff / d->sample_rate * kTwoPi);
  d->lowpass_c_minus_1 = d->lowpass_c - 1;
}

// The two arguments always add up to 0.25. Angle 0.5 sends 0.125 to both sides (gain about 0.853);
// angle 0 mutes the left input and gives the right about 0.974, and angle 1 does the reverse.
void AimGains(t_sync_ping_pong_delay* d) {
  ramped_value_set_target(&d->gain_left, sync_ping_pong_delay_pan(d->angle / 4));
  ramped_value_set_target(&d->gain_right, sync_ping_pong_delay_pan(0.25f - d->angle / 4));
}

// The upper bound keeps the taps of GlideRead inside the line, so a delay has to pass through here
// before it reaches target_delay.
float LimitDelay(const t_sync_ping_pong_delay* d, double samples) {
  return static_cast<float>(std::clamp(samples, 0.0, static_cast<double>(d->maximum_delay)));
}

// Silence (the lines are cleared at the start of the next block, once however many resets
// came before it) and a delay that lands at once on its target.
void Reset(t_sync_ping_pong_delay* d) {
  d->clear_lines = true;
  d->state_left = 0;
  d->state_right = 0;
  // Under sync the delay is the last measured period times the ratio: 22,050 samples and a ratio
  // of 2 give 44,100. Otherwise the parameter's seconds are converted to samples.
  const double target = d->sync ? truncate_to_int(d->sync_ratio * d->measured_period)
                                : truncate_to_int(d->delay.GetValue() * d->sample_rate);
  d->target_delay = LimitDelay(d, target);
  // Without glide steps the next processed sample copies target_delay into current_delay.
  d->glide_steps = 0;
}

// Zeroes what was written since the last clear: the `written` samples up to the write index.
void ClearWrittenLines(t_sync_ping_pong_delay* d) {
  const int count = std::min(d->written, d->line_length);
  // write_index points at the newest sample, hence the + 1. With a length of 8, write index 1 and
  // 4 samples written, start is 6 and first is 2: entries 6 and 7 are cleared, then 0 and 1 by the
  // second pair of fills. A count of 0 clears nothing.
  const int start = (d->write_index - count + 1) & d->line_mask;
  const int first = std::min(count, d->line_length - start);
  std::fill(d->left_line + start, d->left_line + start + first, 0.0f);
  std::fill(d->right_line + start, d->right_line + start + first, 0.0f);
  std::fill(d->left_line, d->left_line + (count - first), 0.0f);
  std::fill(d->right_line, d->right_line + (count - first), 0.0f);
  // Everything outside the written range is still zero, so the count can restart here. This holds
  // only because the lines are zeroed when the module receives them.
  d->written = 0;
  d->clear_lines = false;
}

// Returns to the free delay. The sync flag has to drop first, because Reset at the end chooses
// between clock and parameter by it.
void StopSync(t_sync_ping_pong_delay* d) {
  d->sync = false;
  d->current_delay = d->target_delay = LimitDelay(d, d->delay.GetValue() * d->sample_rate);
  d->glide_steps = 0;
  module_notify(d, sync_ping_pong_delay_delay);
  UpdateReadIndex(d);
  Reset(d);
}

// Steps changed or sync switched on.
void ApplySteps(t_sync_ping_pong_delay* d) {
  if (d->steps > 0) {
    d->steps = std::min(d->steps, sync_step_count() - 1);
    d->sync = true;
    d->sync_ratio = sync_step_values[d->steps];
    // Comes after the ratio and the flag are stored, since the target is computed from both.
    Reset(d);
  } else if (d->sync) {
    StopSync(d);
  } else {
    Reset(d);
  }
}

// Acts on a change only, so repeating the current setting does not silence the echoes.
void SwitchSync(t_sync_ping_pong_delay* d, bool on) {
  if (d->sync && !on) {
    StopSync(d);
  } else if (!d->sync && on) {
    module_notify(d, sync_ping_pong_delay_steps);
    ApplySteps(d);
    // ApplySteps turns sync on only for steps above 0; with steps 0 it resets to the free delay,
    // and the flag set here lets the next measured period apply the ratio stored last.
    d->sync = true;
  }
}

// Reports all settings together, for use after state text may have changed several of them.
void Notify(t_sync_ping_pong_delay* d) {
  for (int id : {sync_ping_pong_delay_steps, sync_ping_pong_delay_angle,
                 sync_ping_pong_delay_cutoff, sync_ping_pong_delay_delay,
                 sync_ping_pong_delay_feedback, sync_ping_pong_delay_mix,
                 sync_ping_pong_delay_dry, sync_ping_pong_delay_wet, sync_ping_pong_delay_sync,
                 sync_ping_pong_delay_on}) {
    module_notify(d, id);
  }
}

// Counts clock ticks; every 60 of them the period is measured and, when synchronised, the delay
// glides over a second to its note length.
void ClockSample(t_sync_ping_pong_delay* d, float level) {
  // The count stops at its limit, because with a halted clock it would otherwise overflow.
  if (d->sample_counter < INT32_MAX) ++d->sample_counter;
  if (level < kClockThreshold) {
    d->edge_state = 0;
    return;
  }
  // A level that stays high counts as one tick; it must fall below the threshold before the next
  // rise counts.
  if (d->edge_state != 0) return;
  d->edge_state = 1;
  if (++d->edge_counter < kTicksPerMeasure) return;
  // Measured in free mode too, so that switching sync on finds a current period. At 240 ticks per
  // quarter and 120 quarters a minute, 60 ticks last 0.125 s, about 5512 samples at 44,100 Hz.
  d->measured_period = d->sample_counter;
  d->sample_counter = 0;
  d->edge_counter = 0;
  if (!d->sync) return;
  d->target_delay = LimitDelay(d, truncate_to_int(d->measured_period * d->sync_ratio));
  // One second of steps, restarted by each measurement, so a running clock at ordinary tempos
  // renews the glide before it ends.
  d->glide_steps = truncate_to_int(d->sample_rate);
  // One-pole smoothing at 1 Hz: after a full second about 0.2 percent of the distance is left (e
  // to the power of -2 pi). A gap of 1000 samples shrinks to about 2, and the end of the glide
  // jumps over the rest.
  d->glide_a = kTwoPi / d->sample_rate;
  d->glide_a_minus_1 = d->glide_a - 1;
}

// Three-point Lagrange read between the taps at the read index and the two before it.
float GlideRead(const t_sync_ping_pong_delay* d, const float* line, float fraction) {
  // The half-sample offset keeps k between 0.5 and 1.5, centred on the middle tap. Fraction 0
  // gives the weights 0.375, 0.75 and -0.125; fraction 0.5 takes the middle tap alone. The weights
  // add up to 1, so the level does not change with the fraction.
  const float k = 0.5f + fraction;
  const int i = d->read_index;
  return (k - 1) * (k - 2) * 0.5f * line[i] - k * (k - 2) * line[(i - 1) & d->line_mask] +
         k * (k - 1) * 0.5f * line[(i - 2) & d->line_mask];
}

// --- Slots ---------------------------------------------------------------------------------

void SyncPingPongDelayProcess(t_module* module, int frame_count) {
  t_sync_ping_pong_delay* d = AsDelay(module);
  const float* clock = d->io_table[0].samples;
  const float* in_left = d->io_table[1].samples;
  const float* in_right = d->io_table[2].samples;
  float* out_left = d->io_table[3].samples;
  float* out_right = d->io_table[4].samples;
  // While bypassed the clock is not counted, the lines stand still and a pending clear waits.
  if (d->bypass) {
    std::copy(in_left, in_left + frame_count, out_left);
    std::copy(in_right, in_right + frame_count, out_right);
    return;
  }
  if (d->clear_lines) ClearWrittenLines(d);
  float* left = d->left_line;
  float* right = d->right_line;
  const float dry = d->dry.GetValue();
  const float wet = d->wet.GetValue();
  for (int i = 0; i < frame_count; ++i) {
    ClockSample(d, clock[i]);
    // A tiny noise in the filter memories keeps the decaying feedback out of denormal numbers,
    // which are slow to compute.
    d->state_left += module_noise(d);
    d->state_right += module_noise(d);
    // The index moves before the write, so during the sample it names the entry being filled.
    d->write_index = (d->write_index + 1) & d->line_mask;
    // Stops at the line length; from then on a clear covers the whole line.
    if (d->written < d->line_length) ++d->written;

    const bool gliding = d->glide_steps > 0;
    if (gliding) {
      --d->glide_steps;
      d->current_delay = d->glide_a * d->target_delay - d->glide_a_minus_1 * d->current_delay;
    } else {
      d->current_delay = d->target_delay;
    }
    UpdateReadIndex(d);

    const int w = d->write_index;
    const int r = d->read_index;
    // With a delay below one sample r equals w, and the write to the left line would replace this
    // value before the right line takes it as feedback.
    const float left_old = left[r];
    // The left line takes the right tap and the right line the left one, which makes the echoes
    // alternate. The low-pass is c x + (1 - c) state, written with c - 1 and a minus; as it sits
    // inside the loop, each round trip darkens the echo further.
    left[w] = d->lowpass_c * (d->gain_left.current * in_left[i] + d->feedback * right[r]) -
              d->lowpass_c_minus_1 * d->state_left;
    right[w] = d->lowpass_c * (d->gain_right.current * in_right[i] + d->feedback * left_old) -
               d->lowpass_c_minus_1 * d->state_right;
    d->state_left = left[w];
    d->state_right = right[w];

    // Only the output is interpolated during a glide; the feedback above uses the whole-sample
    // tap.
    float echo_left = left[r];
    float echo_right = right[r];
    if (gliding) {
      const float fraction = d->current_delay - std::trunc(d->current_delay);
      echo_left = GlideRead(d, left, fraction);
      echo_right = GlideRead(d, right, fraction);
    }
    out_left[i] = wet * echo_left + dry * in_left[i];
    out_right[i] = wet * echo_right + dry * in_right[i];
    ramped_value_step(&d->gain_left);
    ramped_value_step(&d->gain_right);
  }
}

// Returns 0 whether or not the message carried a value or a known id. Values are control
// positions, which most cases truncate and hold to 0..127.
int SyncPingPongDelayReceiveMessage(t_module* module, t_message* message) {
  t_sync_ping_pong_delay* d = AsDelay(module);
  float v = 0;
  if (!parameter_message_value(*message, &v)) return 0;
  const int n = truncate_to_int(v);
  switch (message->parameter_id) {
    case sync_ping_pong_delay_steps:
      // An unchanged setting is ignored, because ApplySteps would silence the running echoes.
      if (std::clamp(n, 0, sync_step_count() - 1) != d->steps) {
        d->steps = std::clamp(n, 0, sync_step_count() - 1);
        ApplySteps(d);
      }
      break;
    case sync_ping_pong_delay_angle:
      // The scale is reversed: 127 gives angle 0 and 0 gives angle 1.
      d->angle = static_cast<float>((127 - Clamp127(v)) / 127.0);
      AimGains(d);
      break;
    case sync_ping_pong_delay_cutoff:
      // Thirteen positions make an octave: 0 is 16 Hz, 13 is 32 Hz and 26 is 64 Hz.
      SetCutoff(d, std::exp2(4.0f + static_cast<float>(Clamp127(v)) / 13.0f));
      break;
    case sync_ping_pong_delay_delay:
      d->delay.SetPosition(Clamp127(v));
      // Under sync the new value is only stored; StopSync picks it up later.
      if (!d->sync) Reset(d);
      break;
    case sync_ping_pong_delay_feedback:
      // Dividing by 128 keeps the top position at about 0.992, below 1, so the loop decays.
      d->feedback = static_cast<float>(Clamp127(v)) / 128.0f;
      break;
    case sync_ping_pong_delay_mix: {
      // Divided in double, so that 127 is a wet of exactly 1 whatever the rounding mode.
      const float w = static_cast<float>(v / 127.0);
      d->wet.SetValue(w);
      d->dry.SetValue(1 - w);
      break;
    }
    case sync_ping_pong_delay_sync:
      SwitchSync(d, n != 0);
      break;
    case sync_ping_pong_delay_dry:
      d->dry.SetPosition(Clamp127(v));
      break;
    case sync_ping_pong_delay_wet:
      d->wet.SetPosition(Clamp127(v));
      break;
    case sync_ping_pong_delay_on:
      // Only a change from off to on resets; a repeated "on" leaves the echoes alone. The old flag
      // is therefore tested before it is overwritten.
      if (d->bypass && n != 0) Reset(d);
      d->bypass = n == 0;
      break;
    default:
      break;
  }
  return 0;
}

// Turns the stored values back into control positions, inverting the formulas of the message
// handler. An unknown id returns 1 and leaves the message untouched.
int SyncPingPongDelayGetParameter(t_module* module, int parameter_id, t_message* message) {
  t_sync_ping_pong_delay* d = AsDelay(module);
  int value = 0;
  switch (parameter_id) {
    case sync_ping_pong_delay_steps: value = d->steps; break;
    case sync_ping_pong_delay_angle:
      // The added 0.5 rounds: position 64 is stored as 63/127, about 0.496, and comes back as 64.
      value = truncate_to_int((1 - d->angle) * 127 + 0.5);
      break;
    case sync_ping_pong_delay_cutoff:
      // Rounded to the nearest position: a cutoff set from position n comes back as n, not as
      // n - 1 by a last-digit error of the logarithm.
      value = truncate_to_int(std::floor(13 * (std::log2(static_cast<double>(d->cutoff)) - 4) + 0.5));
      break;
    case sync_ping_pong_delay_delay: value = d->delay.GetPosition(); break;
    case sync_ping_pong_delay_feedback:
      // Positions are stored exactly as n/128, so the 0.4 affects only values from elsewhere: 0.33
      // gives 42.24 + 0.4 and reports 42.
      value = truncate_to_int(d->feedback * 128 + 0.4);
      break;
    case sync_ping_pong_delay_mix: {
      // With dry and wet both 0 there is no balance to report: 0.
      const float total = d->dry.GetValue() + d->wet.GetValue();
      // The wet share of the total: wet 0.5 beside dry 1 reports 42.
      value = total > 0 ? truncate_to_int(d->wet.GetValue() / total * 127) : 0;
      break;
    }
    case sync_ping_pong_delay_sync: value = d->sync ? 1 : 0; break;
    case sync_ping_pong_delay_dry: value = d->dry.GetPosition(); break;
    case sync_ping_pong_delay_wet: value = d->wet.GetPosition(); break;
    case sync_ping_pong_delay_on: value = d->bypass ? 0 : 1; break;
    default: return 1;
  }
  parameter_message_report(message, parameter_id, d->id, value);
  return 0;
}

// steps_param is written ahead of sync because reading it can switch sync on; the later line then
// restores the saved flag.
int SyncPingPongDelayWriteState(t_module* module, std::ostream& stream, const char* indent) {
  t_sync_ping_pong_delay* d = AsDelay(module);
  module_write_state_line(stream, indent, "steps_param", d->steps, kKeyWidth);
  // Samples at 44,100 Hz whatever the module's own rate. The shortest delay, 0.05 s, becomes 2205,
  // well above the limit of 5 under which the reader takes a value as seconds.
  module_write_state_line(stream, indent, "delay", d->delay.GetValue() * 44100.0, kKeyWidth);
  module_write_state_line(stream, indent, "feedback", d->feedback, kKeyWidth);
  module_write_state_line(stream, indent, "cutoff", d->cutoff, kKeyWidth);
  module_write_state_line(stream, indent, "angle", d->angle, kKeyWidth);
  module_write_state_line(stream, indent, "dry", d->dry.GetValueText(), kKeyWidth);
  module_write_state_line(stream, indent, "wet", d->wet.GetValueText(), kKeyWidth);
  module_write_state_line(stream, indent, "sync", d->sync ? 1 : 0, kKeyWidth);
  module_write_state_line(stream, indent, "bypass", d->bypass ? 1 : 0, kKeyWidth);
  return 0;
}

// Applies lines in the order they come, so a later one can override an earlier one. Numbers that
// fail to parse or lie out of bounds leave the current value in place.
int SyncPingPongDelayReadState(t_module* module, std::istream& stream) {
  t_sync_ping_pong_delay* d = AsDelay(module);
  std::string& name = d->state_name;
  std::string& value = d->state_value;
  bool known = false;
  bool bypass_seen = false;
  bool sync_seen = false;
  float x = 0;
  while (module_read_state_line(stream, &name, &value)) {
    if (name == "steps_param") {
      d->steps = std::clamp(state_value_integer(value), 0, sync_step_count() - 1);
      ApplySteps(d);
    } else if (name == "delay") {
      double seconds = 0;
      if (parameter_parse_number(value, &seconds)) {
        // Up to 5 the value is in seconds, above in samples at 44.1 kHz.
        if (seconds > 5) seconds /= 44100.0;
        // Caps a huge number before it is narrowed to float.
        d->delay.SetValue(static_cast<float>(std::min(seconds, 1e6)));
        Reset(d);
      }
    } else if (name == "feedback") {
      // Outside input: a feedback of 1 or more would grow without bound.
      if (state_value_bounded(value, 0, kDelayMaximumFeedback, &x)) d->feedback = x;
    } else if (name == "cutoff") {
      if (state_value_bounded(value, kDelayMinimumCutoff, kDelayMaximumCutoff, &x)) SetCutoff(d, x);
    } else if (name == "angle") {
      if (state_value_bounded(value, 0, 1, &x)) {
        d->angle = x;
        AimGains(d);
      }
    } else if (name == "mix") {
      // Sets both gains; dry or wet lines that follow replace them.
      d->wet.SetFromText(value);
      d->dry.SetValue(1 - d->wet.GetValue());
    } else if (name == "dry") {
      d->dry.SetFromText(value);
    } else if (name == "wet") {
      d->wet.SetFromText(value);
    } else if (name == "bypass") {
      d->bypass = state_value_flag(value);
      bypass_seen = true;
    } else if (name == "sync") {
      d->sync = state_value_flag(value);
      sync_seen = true;
    } else {
      // An unknown name skips the mark below, so text without a single known line changes no
      // setting.
      continue;
    }
    known = true;
  }
  if (known) {
    if (!bypass_seen) d->bypass = false;
    // Applies even when a steps_param line has just switched sync on.
    if (!sync_seen) d->sync = false;
    // The earlier resets may have used a sync flag that changed afterwards, so the target is
    // computed once more from the final values.
    Reset(d);
  }
  Notify(d);
  return 0;
}

// Lines lent by the caller are left alone. Clearing the pointers makes a second call harmless,
// since freeing null does nothing.
void SyncPingPongDelayDestroy(t_module* module) {
  t_sync_ping_pong_delay* d = AsDelay(module);
  if (!d->owns_lines) return;
  std::free(d->left_line);
  std::free(d->right_line);
  d->left_line = d->right_line = nullptr;
}

}  // namespace

// Factors to 20.785267 x (x - 0.5)(x - 1), so it is zero at 0 and 0.5 and positive between.
// AimGains stays within 0 to 0.25 as long as the angle is within 0 to 1.
float sync_ping_pong_delay_pan(float x) {
  return x * (x * (20.785267f * x - 31.177902f) + 10.392633f);
}

// Each size holds 40 s at the top of its range: 48,000 x 40 is 1,920,000, below 2,097,152. Above
// about 209,700 Hz the last size is shorter than that, and the maximum delay follows the line
// length instead.
int sync_ping_pong_delay_line_length(float rate) {
  if (rate <= 24000) return 1 << 20;
  if (rate <= 48000) return 1 << 21;
  if (rate <= 96000) return 1 << 22;
  return 1 << 23;
}

t_module* sync_ping_pong_delay_create(const char* header) {
  float rate = 0;
  int block_size = 0;
  char name[64] = "";
  // All three fields are required. The negated comparison also turns away a rate that is not a
  // number.
  if (module_read_header(header, &rate, &block_size, name) != 3 || !(rate > 0)) return nullptr;
  const int length = sync_ping_pong_delay_line_length(rate);
  // Zeroed memory is required, because later clears touch only what was written. A failed
  // allocation is passed on as null, and the callee then frees the other line.
  auto* left = static_cast<float*>(std::calloc(length, sizeof(float)));
  auto* right = static_cast<float*>(std::calloc(length, sizeof(float)));
  return sync_ping_pong_delay_create_with_lines(name, rate, left, right, length, true);
}

t_module* sync_ping_pong_delay_create_with_lines(const char* name, float rate, float* left,
                                                 float* right, int length, bool owns) {
  // For failures before the record has taken over the lines; from then on they belong to the
  // destroy slot.
  auto release_lines = [&] {
    if (!owns) return;
    std::free(left);
    std::free(right);
  };
  if (!left || !right) {
    kiv_error(nullptr, "sync_ping_pong_delay", __LINE__, "can't allocate memory for delay line\n");
    release_lines();
    return nullptr;
  }
  // The indices are masked: only a power of two, long enough for the reads around them, works.
  if (length < 8 || (length & (length - 1)) != 0) {
    release_lines();
    return nullptr;
  }
  t_sync_ping_pong_delay* d = module_new_record<t_sync_ping_pong_delay>(name);
  if (!d) {
    release_lines();
    return nullptr;
  }
  const bool made = module_init(d, 3, 2);
  d->slots.process = SyncPingPongDelayProcess;
  d->slots.receive_message = SyncPingPongDelayReceiveMessage;
  d->slots.get_parameter = SyncPingPongDelayGetParameter;
  d->slots.write_state = SyncPingPongDelayWriteState;
  d->slots.read_state = SyncPingPongDelayReadState;
  d->slots.destroy = SyncPingPongDelayDestroy;
  d->slots.set_sample_rate = module_set_sample_rate;
  d->slots.reset = [](t_module* module) { Reset(AsDelay(module)); };
  d->sample_rate = rate;
  d->owns_lines = owns;
  d->left_line = left;
  d->right_line = right;
  d->line_length = length;
  d->line_mask = length - 1;
  d->instance_name = kiv_strdup(name);
  d->type_name = kiv_strdup("sync_ping_pong_delay");
  module_set_version(d, 2);
  d->state_name.reserve(128);
  d->state_value.reserve(128);

  d->delay.Init(sync_ping_pong_delay_delay, 0.05f, 3, 0.5f, "delay", display_seconds);
  d->dry.Init(sync_ping_pong_delay_dry, 0, 2, 1, "dry", display_decibels);
  d->wet.Init(sync_ping_pong_delay_wet, 0, 2, 0.5f, "wet", display_decibels);
  // Room for the three-point read behind the longest delay.
  d->maximum_delay = std::min(rate * 40, static_cast<float>(length - 4));
  d->feedback = 0.33f;
  // Needs maximum_delay, so it cannot move above that assignment.
  d->current_delay = d->target_delay = LimitDelay(d, d->delay.GetValue() * rate);
  UpdateReadIndex(d);
  SetCutoff(d, 4000);
  d->angle = 0.5f;
  // 0.125 is the default angle 0.5 divided by 4; both gains start at their value instead of
  // ramping to it.
  ramped_value_init(&d->gain_left, sync_ping_pong_delay_pan(0.125f), kGainRampLength);
  ramped_value_init(&d->gain_right, sync_ping_pong_delay_pan(0.125f), kGainRampLength);
  d->steps = 14;
  d->sync = true;
  // Stands in until the clock has delivered 60 ticks: half a second, or 22,050 samples at 44,100
  // Hz. It has to be set before ApplySteps, which computes the first synchronised delay from it.
  d->measured_period = truncate_to_int(rate) / 2;
  ApplySteps(d);
  // The earlier results are checked together here, so one exit releases the whole module.
  if (!made || !d->instance_name || !d->type_name ||
      !module_attach_parameter(d, &d->delay, 0) || !module_attach_parameter(d, &d->dry, 0) ||
      !module_attach_parameter(d, &d->wet, 0)) {
    module_destroy_tree(d);
    return nullptr;
  }
  return d;
}
