/*
 * Equalises one channel through a low shelf, a peak and a high shelf in series, followed by a
 * smoothed output gain. Parameter changes reach a single handler that aims the affected filter or
 * the gain ramp; the audio loop then advances those by one step per sample, so settings glide
 * while sound is running. Neighbouring filters share their history: the past output of one is the
 * past input of the next. Creation ends by sending every parameter through the same handler, so
 * the filters match the initial values.
 */
#include "modules/analog/eq_3band.h"

#include <cstring>

#include "modular/module_header.h"
#include "modules/analog/analog_module.h"

namespace {

constexpr const char* kTypeName = "eq_3band";

// Cutoff in radians per sample: 200 Hz at 44,100 Hz is about 0.0285. It depends on the sample
// rate, so a coefficient is only right for the rate at which it was computed.
float Angle(const t_eq_3band* eq, const Parameter& cutoff) {
  return cutoff.GetValue() / eq->sample_rate * kTwoPi;
}

// Cutoff, gain and Q of a band share one case because its coefficients depend on all of them. The
// on/off switch needs nothing here, as the process slot reads it directly.
void Eq3BandParameterChanged(t_module* module, int id, int reason) {
  auto* eq = static_cast<t_eq_3band*>(module);
  switch (id) {
    case eq_3band_low_cutoff:
    case eq_3band_low_gain:
      smoothed_biquad_set_low_shelf(&eq->low, Angle(eq, eq->low_cutoff), eq->low_gain.GetValue());
      break;
    case eq_3band_peak_cutoff:
    case eq_3band_peak_gain:
    case eq_3band_peak_q:
      smoothed_biquad_set_peak(&eq->peak, Angle(eq, eq->peak_cutoff), eq->peak_gain.GetValue(),
                               eq->peak_q.GetValue());
      break;
    case eq_3band_high_cutoff:
    case eq_3band_high_gain:
      smoothed_biquad_set_high_shelf(&eq->high, Angle(eq, eq->high_cutoff),
                                     eq->high_gain.GetValue());
      break;
    case eq_3band_amplitude:
      // A value from state text applies at once; a moved control glides.
      if (reason == parameter_set_from_text) {
        ramped_value_init(&eq->amplitude_ramp, eq->amplitude.GetValue(), kEqAmplitudeRampLength);
      } else {
        ramped_value_set_target(&eq->amplitude_ramp, eq->amplitude.GetValue());
      }
      break;
    default:
      break;
  }
}

// Clears the signal history only; coefficients and the amplitude ramp keep their state.
void Eq3BandReset(t_module* module) {
  auto* eq = static_cast<t_eq_3band*>(module);
  eq->x1 = eq->x2 = eq->u1 = eq->u2 = eq->p1 = eq->p2 = eq->y1 = 0;
}

void Eq3BandProcess(t_module* module, int frame_count) {
  auto* eq = static_cast<t_eq_3band*>(module);
  const float* input = module->io_table[0].samples;
  // Outputs follow the inputs in the table, so the first output has the index input_count.
  float* output = module->io_table[module->input_count].samples;
  if (eq->on_off.GetPosition() == 0) {
    // Switched off, the input passes unchanged and the history stays as it was. memmove also copes
    // with input and output being the same buffer.
    std::memmove(output, input, sizeof(float) * static_cast<size_t>(frame_count));
    return;
  }
  float x1 = eq->x1, x2 = eq->x2, u1 = eq->u1, u2 = eq->u2, p1 = eq->p1, p2 = eq->p2, y1 = eq->y1;
  for (int i = 0; i < frame_count; ++i) {
    // Keeps the recursive filters out of denormal numbers when the input falls silent.
    const float x = input[i] + module_noise(module);
    const float u = smoothed_biquad_first_order(eq->low, x, x1, u1);
    // u1 and u2 serve here as the peak's past inputs, while u1 was the shelf's past output one
    // line above; p1 plays the same double role between the peak and the high shelf.
    const float p = smoothed_biquad_second_order(eq->peak, u, u1, u2, p1, p2);
    const float y = smoothed_biquad_first_order(eq->high, p, p1, y1);
    output[i] = y * eq->amplitude_ramp.current;
    // Smoothing advances after the sample is computed, so all three filters and the gain use
    // settings of the same moment.
    smoothed_biquad_step_first_order(&eq->low);
    smoothed_biquad_step(&eq->peak);
    smoothed_biquad_step_first_order(&eq->high);
    ramped_value_step(&eq->amplitude_ramp);
    // The older value has to move first; the other way round both would hold the newest sample.
    x2 = x1;
    x1 = x;
    u2 = u1;
    u1 = u;
    p2 = p1;
    p1 = p;
    y1 = y;
  }
  // The loop works on local copies, so without these stores the next block would start from stale
  // history and click.
  eq->x1 = x1;
  eq->x2 = x2;
  eq->u1 = u1;
  eq->u2 = u2;
  eq->p1 = p1;
  eq->p2 = p2;
  eq->y1 = y1;
}

}  // namespace

t_module* eq_3band_create(const char* header) {
  // Each range is minimum, maximum and default in hertz; the bands overlap, for instance between
  // 220 and 400 Hz.
  return eq_3band_create_with_ranges(header, {30, 400, 200}, {220, 4000, 400}, {1000, 8000, 2000});
}

t_module* eq_3band_create_with_ranges(const char* header, eq_3band_cutoff_range low,
                                      eq_3band_cutoff_range peak, eq_3band_cutoff_range high) {
  analog_module_header fields;
  if (!analog_module_read_header(header, &fields)) return nullptr;
  auto* eq = analog_module_new<t_eq_3band>(header, fields.sample_rate, 1, 1);
  if (!eq) return nullptr;
  eq->slots.process = Eq3BandProcess;
  eq->slots.reset = Eq3BandReset;
  eq->slots.parameter_changed = Eq3BandParameterChanged;
  smoothed_biquad_init(&eq->low);
  smoothed_biquad_init(&eq->peak);
  smoothed_biquad_init(&eq->high);
  ramped_value_init(&eq->amplitude_ramp, 1, kEqAmplitudeRampLength);

  eq->on_off.Init(eq_3band_on_off, 0, 1, 1, "on_off", display_off_on);
  eq->low_cutoff.Init(eq_3band_low_cutoff, low.minimum, low.maximum, low.default_value,
                      "low_cutoff", display_hertz);
  // Gains are linear factors: 31.6228 is +30 dB, 0.0334 about -29.5 dB and the default 1 is 0 dB.
  eq->low_gain.Init(eq_3band_low_gain, 0.0334f, 31.6228f, 1, "low_gain", display_gain_decibels);
  eq->peak_cutoff.Init(eq_3band_peak_cutoff, peak.minimum, peak.maximum, peak.default_value,
                       "peak_cutoff", display_hertz);
  eq->peak_gain.Init(eq_3band_peak_gain, 0.0334f, 31.6228f, 1, "peak_gain", display_gain_decibels);
  eq->peak_q.Init(eq_3band_peak_q, 0.4f, 8, 1, "peak_Q", display_position_percent);
  eq->high_cutoff.Init(eq_3band_high_cutoff, high.minimum, high.maximum, high.default_value,
                       "high_cutoff", display_hertz);
  eq->high_gain.Init(eq_3band_high_gain, 0.0334f, 31.6228f, 1, "high_gain", display_gain_decibels);
  eq->amplitude.Init(eq_3band_amplitude, 0, 2, 1, "amplitude", display_gain_decibels);
  Eq3BandReset(eq);
  if (!analog_module_name_and_attach(
                   eq, kTypeName, fields.name,
                   {&eq->on_off, &eq->low_cutoff, &eq->low_gain, &eq->peak_cutoff, &eq->peak_gain,
                    &eq->peak_q, &eq->high_cutoff, &eq->high_gain, &eq->amplitude})) {
    module_destroy_tree(eq);
    return nullptr;
  }
  // The from-text reason makes the amplitude start at its value instead of gliding to it.
  for (t_parameter_node* node = eq->parameters->first; node; node = node->next)
    Eq3BandParameterChanged(eq, node->parameter->GetId(), parameter_set_from_text);
  return eq;
}
