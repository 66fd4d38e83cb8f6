/*
 * Adds a periodic offset to a pitch signal while a gate is held. Each sample runs a small state
 * machine: a rising gate leads through the delay and the fade-in to full depth, and a falling gate
 * to the fade-out. One ramp serves in turn as delay timer and as gain of the swing, so a state
 * must set it up before the next state steps it. Rate and depth are worked out once per block from
 * the parameters and the modulation wheel, and again within the block when a note's vibrato
 * begins.
 */
#include "modules/analog/string/pm_voltage_vibrato.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kiv/services/kiv_text_encoding.h"
#include "modular/module_header.h"
#include "modular/random15.h"
#include "modular/truncate.h"

namespace {

// Both gate tests are strict, so a gate exactly at the threshold leaves the state as it is.
constexpr float kGateThreshold = 0.1f;
// In octaves: a sixth of an octave is two semitones.
constexpr float kLargestDepth = 0.16666667f;

t_pm_voltage_vibrato* Record(t_module* module) {
  return static_cast<t_pm_voltage_vibrato*>(module);
}

// Starts from the ramp's present value, so a fade-out during the fade-in begins at the depth
// reached so far. When the time comes to no samples the value jumps to the target; the old step
// then stays but is not used, as callers step only while samples are left.
void StartRamp(VibratoRamp* ramp, float target, float seconds, float rate) {
  ramp->target = target;
  ramp->left = std::max(0, truncate_to_int(static_cast<double>(seconds) * rate));
  if (ramp->left > 0) {
    ramp->step = (target - ramp->value) / static_cast<float>(ramp->left);
  } else {
    ramp->value = target;
  }
}

void StepRamp(VibratoRamp* ramp) {
  ramp->value += ramp->step;
  --ramp->left;
}

// A note's vibrato begins at phase 0: a new rate variation, with its depth from the same sample
// on, then the fade-in (or full depth at once). Each note's vibrato starts alike, whatever its
// voice played before.
void Start(t_pm_voltage_vibrato* m, float base, float* increment, float* depth) {
  // The first swing comes one sample later, at phase `increment`.
  m->phase = 0;
  const float r = static_cast<float>(module_rand(m));
  // The factor lies within 1 +- error. With error 0.2 and r = 0 it is 1.2, and the depth is then
  // scaled by 2 - 1.2 = 0.8: a faster vibrato is shallower. A number is drawn even when error is
  // 0.
  m->rate_factor = 1.0f + m->error.GetValue() * (1.0f - 2.0f * r / Random15::kMax);
  *increment = m->rate.GetValue() * m->rate_factor / m->sample_rate;
  *depth = base * (2.0f - m->rate_factor);
  // Position 0 switches the fade-in off.
  if (m->fade.GetPosition() == 0) {
    m->ramp.value = 1.0f;
    m->ramp.target = 1.0f;
    m->ramp.left = 0;
    m->state = vibrato_full;
  } else {
    StartRamp(&m->ramp, 1.0f, m->fade.GetValue(), m->sample_rate);
    m->state = vibrato_fade_in;
  }
}

// The timer of the delay: a ramp of value 0 to 0.
void StartDelay(t_pm_voltage_vibrato* m) {
  // Clearing the value silences what was left of a fade-out at once, and gives the coming fade-in
  // its start at 0.
  m->ramp.value = 0;
  StartRamp(&m->ramp, 0, m->delay.GetValue(), m->sample_rate);
  m->state = vibrato_delay;
}

// Advances the phase first and then reads the sine, scaled by the ramp's present value.
float Swing(t_pm_voltage_vibrato* m, float increment, float depth) {
  float phase = m->phase + increment;
  // One subtraction is enough for ordinary rates. The next line takes a phase of exactly 1, which
  // becomes 0, and steps longer than a cycle: 0.9 + 12 = 12.9 goes to 11.9 and then to 0.9.
  if (phase > 1.0f) phase -= 1.0f;
  // Its fractional part (by truncation: the phase is never negative).
  if (phase >= 1.0f) phase -= static_cast<float>(static_cast<int>(phase));
  m->phase = phase;
  return depth * m->ramp.value * vibrato_sine(phase);
}

// The modulation wheel of the module's channel, 0..127.
float ModulationWheel(const t_pm_voltage_vibrato* m) {
  // Without a context or a channel state the wheel counts as 0, so the fixed amount still works.
  const MidiChannelState* state = m->midi ? midi_context_get_channel(m->midi, m->channel) : nullptr;
  return state ? static_cast<float>(std::clamp(state->modulation, 0, 127)) : 0.0f;
}

void pm_voltage_vibrato_process(t_module* module, int frame_count) {
  t_pm_voltage_vibrato* m = Record(module);
  const float* gate = m->io_table[vibrato_gate - 1].samples;
  const float* pitch = m->io_table[vibrato_pitch - 1].samples;
  float* out = m->io_table[m->input_count].samples;
  // The position is tested because the smallest value given to Init is 0.0002, not 0. With a depth
  // of 0.1, a wheel at 64 adds 0.1 * 64 / 127 = 0.05 octaves. The wheel is read once per block, so
  // its movements take effect at block borders.
  const float wheel = m->modwheel_depth.GetPosition() > 0
                          ? m->modwheel_depth.GetValue() * ModulationWheel(m) / 127.0f
                          : 0.0f;
  const float base = m->amount.GetPosition() > 0 ? m->amount.GetValue() + wheel : wheel;
  float depth = base * (2.0f - m->rate_factor);
  // While off, the pitch is copied unchanged and the gate is not followed: state, phase and ramp
  // stand still until the module is on again.
  if (m->on_off.GetPosition() == 0) {
    std::memcpy(out, pitch, sizeof(float) * static_cast<size_t>(frame_count));
    return;
  }
  float increment = m->rate.GetValue() * m->rate_factor / m->sample_rate;
  for (int n = 0; n < frame_count; ++n) {
    const float g = gate[n];
    float v = 0;
    switch (m->state) {
      case vibrato_idle:
        if (g > kGateThreshold) {
          // Position 0 skips the delay state, so the vibrato is started in the very sample in
          // which the gate rises.
          if (m->delay.GetPosition() == 0) {
            Start(m, base, &increment, &depth);
          } else {
            StartDelay(m);
          }
        }
        break;
      case vibrato_delay:
        if (g < kGateThreshold) {
          m->state = vibrato_idle;
        } else if (m->ramp.left > 0) {
          StepRamp(&m->ramp);
        } else {
          // The timer has run out with the gate still held. This sample keeps the plain pitch; the
          // swing begins with the next.
          Start(m, base, &increment, &depth);
        }
        break;
      case vibrato_fade_in:
      case vibrato_full:
        // Swinging before the gate test lets the sample in which the gate falls still carry its
        // vibrato.
        v = Swing(m, increment, depth);
        if (g < kGateThreshold) {
          StartRamp(&m->ramp, 0, m->fade.GetValue(), m->sample_rate);
          m->state = vibrato_fade_out;
        } else if (m->state == vibrato_fade_in) {
          if (m->ramp.left > 0) StepRamp(&m->ramp);
          // Tested again after the step, so the last step of the fade-in also changes the state.
          if (m->ramp.left <= 0) m->state = vibrato_full;
        }
        break;
      default:  // fade-out
        v = Swing(m, increment, depth);
        if (g > kGateThreshold) {
          // A new gate during the fade-out goes through the delay state whatever the delay's
          // position; with no samples to wait, the next sample starts the vibrato.
          StartDelay(m);
        } else if (m->ramp.left > 0) {
          StepRamp(&m->ramp);
        } else {
          m->state = vibrato_idle;
        }
        break;
    }
    out[n] = pitch[n] + v;
  }
}

int pm_voltage_vibrato_control(t_module* module, int code, const t_control_args* args) {
  t_pm_voltage_vibrato* m = Record(module);
  if (code != control_midi_input) return 0;
  // Only the pointer is kept, and process reads through it, so the context must outlive its use
  // here or be replaced by another call. Missing arguments detach it.
  m->midi = args ? static_cast<MidiContext*>(args->object) : nullptr;
  // The followed channel is taken at this moment only; a later change in the context is not
  // noticed until this code is sent again. Detaching keeps the last channel.
  if (m->follow && m->midi) {
    m->channel = midi_context_get_omni(m->midi) ? kMidiOmniSlot
                                                : midi_context_get_selected_channel(m->midi);
  }
  return 1;
}

int pm_voltage_vibrato_query(t_module* module, int code) {
  // Counted from 1: slots 0..15 answer 1..16, and the omni slot answers 17.
  return code == control_midi_input ? Record(module)->channel + 1 : 0;
}

// A rate of 0 or less is ignored, which keeps the divisions by the rate defined. A ramp in
// progress keeps its count of samples from the old rate.
void pm_voltage_vibrato_set_sample_rate(t_module* module, int rate) {
  if (rate > 0) Record(module)->sample_rate = static_cast<float>(rate);
}

// Ends any delay or fade at once; a gate still held then starts a new note. The context, the
// channel and the last rate factor are kept.
void pm_voltage_vibrato_reset(t_module* module) {
  t_pm_voltage_vibrato* m = Record(module);
  m->ramp.value = m->ramp.target;
  m->ramp.left = 0;
  m->state = vibrato_idle;
  m->phase = 0;
}

}  // namespace

float vibrato_sine(float x) {
  // Close to 0 at x = 0, 0.5 and 1, so the wrap of the phase makes no step, and about 0.9998 at x
  // = 0.25. Outside 0..1 it runs away quickly (about -256 at x = 2), so callers must wrap the
  // phase first.
  return x * (6.094263f + x * (6.094263f + x * (-85.31969f + x * (121.88526f - 48.754105f * x))));
}

t_module* pm_voltage_vibrato_create(const char* header) {
  float rate = 0;
  int ignored = 0;
  int channel = 0;
  char name[64];
  if (module_read_header(header, &rate, &ignored, &channel, name) != 4) return nullptr;
  auto* m = module_new_record<t_pm_voltage_vibrato>(header);
  if (!m) return nullptr;
  const bool made = module_init(m, vibrato_input_count, vibrato_output_count);
  m->slots.process = pm_voltage_vibrato_process;
  m->slots.control = pm_voltage_vibrato_control;
  m->slots.query = pm_voltage_vibrato_query;
  m->slots.reset = pm_voltage_vibrato_reset;
  m->slots.set_sample_rate = pm_voltage_vibrato_set_sample_rate;
  m->type_name = kiv_strdup("pm_voltage_vibrato");
  m->instance_name = kiv_strdup(name);
  // Below 1 Hz (a header's garbage) the phase step would leave the float range.
  m->sample_rate = rate >= 1 ? rate : 44100.0f;
  m->follow = channel == 0;
  // Header channels 1..16 become slots 0..15, and larger numbers end at the omni slot. A negative
  // number gives slot 0 without following the context.
  m->channel = channel > 0 ? std::min(channel - 1, kMidiOmniSlot) : 0;
  m->on_off.Init(65535, 0, 1, 1, "on_off", display_off_on);
  m->error.Init(2, 0, 0.2f, 0, "error", display_position);
  m->delay.Init(3, 0.05f, 5, 0.05f, "delay", display_seconds_off_at_zero);
  m->fade.Init(4, 0.05f, 5, 0.05f, "fade", display_seconds_off_at_zero);
  m->rate.Init(5, 0.25f, 10, 0.25f, "rate", display_hertz);
  m->modwheel_depth.Init(6, 0.0002f, kLargestDepth, 0.0002f, "modwheel_depth", display_position);
  m->amount.Init(7, 0.0002f, kLargestDepth, 0.0002f, "amount", display_position);
  Parameter* const parameters[] = {&m->on_off, &m->error, &m->delay, &m->fade,
                                   &m->rate, &m->modwheel_depth, &m->amount};
  bool attached = made;
  for (Parameter* parameter : parameters) {
    attached = attached && module_attach_parameter(m, parameter, 0);
  }
  // The record, the names and the attachments are checked together, so a half-built module leaves
  // by one path.
  if (!attached || !m->type_name || !m->instance_name) {
    module_destroy_tree(m);
    return nullptr;
  }
  return m;
}
