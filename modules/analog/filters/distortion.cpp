/*
 * Distorts one channel: a shelf, peak and shelf pre-emphasis, a gain, an oversampled shaping
 * curve, a DC blocker, one tone shelf and a level. The type parameter selects both the curve and a
 * row of the voicing table, which sets the pre-emphasis and, when chosen by message, also drive,
 * tone and level. The switch is a crossfade between input and processed signal, kept in on, fading
 * and fader. Processing goes on until a fade-out has finished, and after that the input is copied
 * through.
 */
#include "modules/analog/filters/distortion.h"

#include <algorithm>
#include <cstring>

#include "modular/module_header.h"
#include "modular/truncate.h"
#include "modules/analog/common/analog_module.h"

// One row per position of the type parameter, whose range 0 to 6 matches the seven rows; adding a
// row means widening that range and the count.
const distortion_voicing kDistortionVoicings[kDistortionVoicingCount] = {
    {200, 0.168577f, 2208.93f, 0.339981f, 0.721387f, 2000, 5.32897f, 11.0897f, 1.12507f, 0.725716f},
    {200, 0.523522f, 561.148f, 0.220787f, 0.721387f, 2000, 31.6228f, 29.8664f, 1.10486f, 0.284689f},
    {200, 0.1982f, 561.148f, 5.62442f, 0.483075f, 2394.7f, 1.62582f, 2.23001f, 1.61682f, 1.15868f},
    {200, 0.1982f, 489.291f, 8.66081f, 0.483075f, 2000, 5.04903f, 381.567f, 1.12507f, 0.284689f},
    {200, 1.24136f, 1679.42f, 31.6228f, 1.24105f, 4110.66f, 1.24136f, 141.68f, 1.02757f, 0.285f},
    {216.933f, 0.220787f, 1113.34f, 14.0758f, 0.774286f, 2000, 5.62442f, 69.8199f, 1.12507f,
     0.4914f},
    {400, 1, 800, 1, 0.721387f, 2000, 1, 1, 1, 1},  // neutral
};

namespace {

constexpr const char* kTypeName = "distortion";

// Tilts around tone 1: at tone 2 the low shelf aims at gain 0.5 and the high shelf at 2. The
// constants are 2 pi times 200 Hz and 3000 Hz. Both shelves are aimed although Distort uses one at
// a time.
void AimToneShelves(t_distortion* d) {
  const float tone = d->tone.GetValue();
  smoothed_biquad_set_low_shelf(&d->tone_low, 1256.6371f / d->sample_rate, 1 / tone);
  smoothed_biquad_set_high_shelf(&d->tone_high, 18849.557f / d->sample_rate, tone);
}

float Angle(const t_distortion* d, float frequency) { return frequency / d->sample_rate * kTwoPi; }

// Changing the bank also lands here and applies the row of the current type again.
void ApplyVoicing(t_module* module, int reason) {
  auto* d = static_cast<t_distortion*>(module);
  const int row = std::clamp(d->distortion_type.GetPosition(), 0, kDistortionVoicingCount - 1);
  const distortion_voicing& v = kDistortionVoicings[row];
  shelf_peak_shelf* pre = &d->pre_emphasis;
  smoothed_biquad_set_low_shelf(&pre->low, Angle(d, v.low_frequency), v.low_gain);
  smoothed_biquad_set_peak(&pre->peak, Angle(d, v.peak_frequency), v.peak_gain, v.peak_q);
  smoothed_biquad_set_high_shelf(&pre->high, Angle(d, v.high_frequency), v.high_gain);
  // A type chosen by the user brings its sound; one read from state keeps the saved settings.
  if (reason != parameter_set_by_message) return;
  d->drive.SetValue(v.drive);
  d->tone.SetValue(v.tone);
  d->level.SetValue(v.level);
  // The shelves are computed from the tone value, so they are aimed again after the row has
  // replaced it.
  AimToneShelves(d);
  module_notify(module, distortion_drive);
  module_notify(module, distortion_tone);
  module_notify(module, distortion_level);
}

// Ignores a repeated state, so a running fade is not restarted. The fading flag keeps the effect
// processing after on has dropped to 0, until the fader arrives.
void Fade(t_distortion* d, bool on) {
  if (d->on == (on ? 1 : 0)) return;
  d->on = on ? 1 : 0;
  d->fading = 1;
  ramped_value_set_target(&d->fader, on ? 1.0f : 0.0f);
}

// Straight to the switch's state, without a fade.
void JumpToSwitch(t_distortion* d) {
  const bool on = d->on_off.GetPosition() != 0;
  ramped_value_jump(&d->fader, on ? 1.0f : 0.0f);
  d->on = on ? 1 : 0;
  d->fading = 0;
}

void DistortionParameterChanged(t_module* module, int id, int reason) {
  auto* d = static_cast<t_distortion*>(module);
  switch (id) {
    case distortion_on_off:
      // State text takes effect at once; a switch moved in use fades.
      if (reason == parameter_set_from_text) {
        JumpToSwitch(d);
      } else {
        Fade(d, d->on_off.GetPosition() != 0);
      }
      break;
    case distortion_tone:
      AimToneShelves(d);
      break;
    case distortion_type:
    case distortion_bank:
      ApplyVoicing(module, reason);
      break;
    default:
      break;  // drive and level are read at every block
  }
}

void DistortionReset(t_module* module) {
  auto* d = static_cast<t_distortion*>(module);
  JumpToSwitch(d);
  d->dc_x1 = d->dc_y1 = 0;
}

// The processed signal of one block: pre-emphasis, gain, oversampled shaper, tone and level.
void Distort(t_distortion* d, const float* input, float* output, int frame_count) {
  const float gain = d->drive.GetValue() * 8;
  const float level = d->level.GetValue();
  const distortion_curve* curve = distortion_curve_of(d->distortion_type.GetPosition());
  // Above 1 the low shelf runs with gain 1/tone, otherwise the high shelf with gain tone. Either
  // way the shelf in use cuts or is flat: tone 2 halves the lows, tone 0.5 halves the highs.
  const bool bass_cut = d->tone.GetValue() > 1;
  float d1 = d->d1, t1 = d->t1;
  // Pre-emphasis and gain into the output buffer, the shaper over the block in place, then
  // the tone and level.
  shelf_peak_shelf pre_emphasis = d->pre_emphasis;  // a local copy nothing else can alias
  for (int i = 0; i < frame_count; ++i) {
    const float x = input[i] + module_noise(d);
    // Drawn in its own statement because C++ leaves the order of argument evaluation open; this
    // way the noise sequence is fixed.
    const float low_noise = module_noise(d);
    output[i] = shelf_peak_shelf_run(&pre_emphasis, x, low_noise, module_noise(d)) * gain;
  }
  // Stores the filter history and smoothing progress of the local copy for the next block.
  d->pre_emphasis = pre_emphasis;
  distortion_oversample(&d->oversampler, curve, output, output, frame_count);
  // (At a rate too low for the corner, the blocker takes the plain difference.)
  const float keep = std::max(0.0f, 1.0f - kTwoPi * kDistortionDcCorner / d->sample_rate);
  float dc_x1 = d->dc_x1, dc_y1 = d->dc_y1;
  for (int i = 0; i < frame_count; ++i) {
    // Blocks DC: a constant input cancels in the difference, and what is left of it decays by the
    // factor keep per sample. The shaper can add such an offset when its curve is not symmetric.
    const float decimated = output[i] - dc_x1 + keep * dc_y1;
    // Has to be saved before output[i] is overwritten with the result below.
    dc_x1 = output[i];
    dc_y1 = decimated;
    const float t =
        smoothed_biquad_first_order(bass_cut ? d->tone_low : d->tone_high, decimated, d1, t1);
    d1 = decimated;
    t1 = t;
    // Both shelves advance, so the idle one has up-to-date coefficients when the tone crosses 1.
    smoothed_biquad_step_first_order(&d->tone_low);
    smoothed_biquad_step_first_order(&d->tone_high);
    output[i] = t * level;
  }
  d->d1 = d1;
  d->t1 = t1;
  d->dc_x1 = dc_x1;
  d->dc_y1 = dc_y1;
}

void DistortionProcess(t_module* module, int frame_count) {
  auto* d = static_cast<t_distortion*>(module);
  const float* input = module->io_table[0].samples;
  float* output = module->io_table[module->input_count].samples;
  // A level at position 0 also passes the plain input instead of silence, and a fade does not
  // advance meanwhile.
  if ((d->on == 0 && d->fading == 0) || d->level.GetPosition() == 0) {
    std::memmove(output, input, sizeof(float) * static_cast<size_t>(frame_count));
    return;
  }
  Distort(d, input, output, frame_count);
  // Fully on: the processed block stands as it is, without mixing.
  if (d->on == 1 && d->fading == 0) return;
  for (int i = 0; i < frame_count; ++i) {
    const float g = d->fader.current;
    // Linear crossfade: a fader at 0.25 gives three quarters input and one quarter processed
    // signal.
    output[i] = (1 - g) * input[i] + g * output[i];
    ramped_value_step(&d->fader);
  }
  // Checked once per block. The exact comparison relies on the ramp landing precisely on its
  // target; otherwise the fade would never be marked as finished.
  if (d->fader.current == d->fader.target) d->fading = 0;
}

}  // namespace

t_module* distortion_create(const char* header) {
  analog_module_header fields;
  if (!analog_module_read_header(header, &fields)) return nullptr;
  auto* d = analog_module_new<t_distortion>(header, fields.sample_rate, 1, 1);
  if (!d) return nullptr;
  d->slots.process = DistortionProcess;
  d->slots.parameter_changed = DistortionParameterChanged;
  d->slots.reset = DistortionReset;
  // The switch fades over 0.05 s, 2205 samples at 44,100 Hz. The fader starts at 1 to agree with
  // the switch's default of on.
  ramped_value_init(&d->fader, 1, truncate_to_int(fields.sample_rate * 0.05));
  d->on = 1;
  d->fading = 0;
  shelf_peak_shelf_init(&d->pre_emphasis);
  smoothed_biquad_init(&d->tone_low);
  smoothed_biquad_init(&d->tone_high);
  distortion_oversampler_clear(&d->oversampler);
  d->on_off.Init(distortion_on_off, 0, 1, 1, "on_off", display_off_on);
  d->drive.Init(distortion_drive, 0.1f, 400, 1, "drive", display_gain_decibels);
  d->tone.Init(distortion_tone, 0.316228f, 3.16228f, 1, "tone", display_position_percent);
  d->level.Init(distortion_level, 0, 2, 1, "level", display_gain_decibels_off_at_zero);
  d->distortion_type.Init(distortion_type, 0, 6, 0, "distortion_type", display_position);
  d->bank.Init(distortion_bank, 0, 4, 0, "bank", display_position);
  if (!analog_module_name_and_attach(
          d, kTypeName, fields.name,
          {&d->on_off, &d->drive, &d->tone, &d->level, &d->distortion_type, &d->bank})) {
    module_destroy_tree(d);
    return nullptr;
  }
  // Aims the filters from the initial values. With the from-text reason the switch jumps without a
  // fade, and the type's row leaves drive, tone and level at their defaults.
  for (t_parameter_node* node = d->parameters->first; node; node = node->next)
    DistortionParameterChanged(d, node->parameter->GetId(), parameter_set_from_text);
  return d;
}
