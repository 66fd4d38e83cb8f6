/*
 * Runs audio through three filter bands in series and a gliding output gain. Creation sets up the
 * state and parameters, attaches them, then sends each attached one through the change handler, so
 * the bands start from the parameters' own values. Later changes take the same handler, which only
 * sets targets in the bands and the amplitude ramp; the process slot advances both sample by
 * sample. Reset touches the bands alone.
 */
#include "modules/analog/filters/eq_3band.h"

#include <cstring>

#include "modular/module_header.h"
#include "modules/analog/common/analog_module.h"

namespace {

constexpr const char* kTypeName = "eq_3band";

// Cutoff in hertz to radians per sample: 200 Hz at 48000 Hz gives about 0.026.
float Angle(const t_eq_3band* eq, const Parameter& cutoff) {
  return cutoff.GetValue() / eq->sample_rate * kTwoPi;
}

// A band's coefficients depend on all its parameters together, so a change to one recomputes the
// band from the current values of all. The on/off switch falls to the default case because
// processing reads it afresh in each block.
void Eq3BandParameterChanged(t_module* module, int id, int reason) {
  auto* eq = static_cast<t_eq_3band*>(module);
  switch (id) {
    case eq_3band_low_cutoff:
    case eq_3band_low_gain:
      smoothed_biquad_set_low_shelf(&eq->bands.low, Angle(eq, eq->low_cutoff),
                                    eq->low_gain.GetValue());
      break;
    case eq_3band_peak_cutoff:
    case eq_3band_peak_gain:
    case eq_3band_peak_q:
      smoothed_biquad_set_peak(&eq->bands.peak, Angle(eq, eq->peak_cutoff),
                               eq->peak_gain.GetValue(), eq->peak_q.GetValue());
      break;
    case eq_3band_high_cutoff:
    case eq_3band_high_gain:
      smoothed_biquad_set_high_shelf(&eq->bands.high, Angle(eq, eq->high_cutoff),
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

void Eq3BandReset(t_module* module) {
  auto* eq = static_cast<t_eq_3band*>(module);
  shelf_peak_shelf_clear(&eq->bands);
}

void Eq3BandProcess(t_module* module, int frame_count) {
  auto* eq = static_cast<t_eq_3band*>(module);
  const float* input = module->io_table[0].samples;
  // The table lists inputs first, so the first output sits at index input_count.
  float* output = module->io_table[module->input_count].samples;
  // While off, neither the filter memories nor the amplitude ramp advance; both resume from where
  // they stood.
  if (eq->on_off.GetPosition() == 0) {
    // memmove, unlike memcpy, stays correct if the two buffers overlap.
    std::memmove(output, input, sizeof(float) * static_cast<size_t>(frame_count));
    return;
  }
  // A local copy for the loop: nothing the noise source writes can alias it.
  shelf_peak_shelf bands = eq->bands;
  ramped_value amplitude = eq->amplitude_ramp;
  for (int i = 0; i < frame_count; ++i) {
    const float y = shelf_peak_shelf_run(&bands, input[i] + module_noise(module), 0, 0);
    // The gain is used before it steps, so the first sample after a change still has the old gain.
    output[i] = y * amplitude.current;
    ramped_value_step(&amplitude);
  }
  // Without this write-back each block would start again from the old filter memories and ramp
  // position.
  eq->bands = bands;
  eq->amplitude_ramp = amplitude;
}

}  // namespace

t_module* eq_3band_create(const char* header) {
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
  shelf_peak_shelf_init(&eq->bands);
  ramped_value_init(&eq->amplitude_ramp, 1, kEqAmplitudeRampLength);

  eq->on_off.Init(eq_3band_on_off, 0, 1, 1, "on_off", display_off_on);
  eq->low_cutoff.Init(eq_3band_low_cutoff, low.minimum, low.maximum, low.default_value,
                      "low_cutoff", display_hertz);
  // As a decibel range this is about -29.5 to +30, with the default of 1 leaving the band flat.
  eq->low_gain.Init(eq_3band_low_gain, 0.0334f, 31.6228f, 1, "low_gain", display_gain_decibels);
  eq->peak_cutoff.Init(eq_3band_peak_cutoff, peak.minimum, peak.maximum, peak.default_value,
                       "peak_cutoff", display_hertz);
  eq->peak_gain.Init(eq_3band_peak_gain, 0.0334f, 31.6228f, 1, "peak_gain", display_gain_decibels);
  eq->peak_q.Init(eq_3band_peak_q, 0.4f, 8, 1, "peak_Q", display_position_percent);
  eq->high_cutoff.Init(eq_3band_high_cutoff, high.minimum, high.maximum, high.default_value,
                       "high_cutoff", display_hertz);
  eq->high_gain.Init(eq_3band_high_gain, 0.0334f, 31.6228f, 1, "high_gain", display_gain_decibels);
  eq->amplitude.Init(eq_3band_amplitude, 0, 2, 1, "amplitude", display_gain_decibels);
  if (!analog_module_name_and_attach(
          eq, kTypeName, fields.name,
          {&eq->on_off, &eq->low_cutoff, &eq->low_gain, &eq->peak_cutoff, &eq->peak_gain,
           &eq->peak_q, &eq->high_cutoff, &eq->high_gain, &eq->amplitude})) {
    // The module already exists here, so a failed attachment must destroy it before returning
    // null.
    module_destroy_tree(eq);
    return nullptr;
  }
  // Must follow the attachment, since it walks the module's parameter list. The from-text reason
  // makes the amplitude start at its value instead of gliding there.
  for (t_parameter_node* node = eq->parameters->first; node; node = node->next)
    Eq3BandParameterChanged(eq, node->parameter->GetId(), parameter_set_from_text);
  return eq;
}
