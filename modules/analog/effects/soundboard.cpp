/*
 * Feeds a mono input through a network of four lines and spreads the resulting sum and side
 * signals over two outputs, mixed with the dry input. The dry and wet gains step on each sample,
 * the width on each tenth one. Messages and state reads only flag a width change; the process slot
 * picks it up at its next running block and moves the ramp. Reinitialise is the shared last step
 * of size, preset, switch-on, state and reset handling, and it clears the lines. Bypass takes hold
 * from one block to the next, with no fade.
 */
#include "modules/analog/effects/soundboard.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

#include "kiv/services/kiv_text_encoding.h"
#include "modular/module_header.h"
#include "modular/module_state.h"
#include "modules/analog/effects/parameter_message.h"
#include "modules/analog/effects/size_selector.h"
#include "modules/analog/common/state_values.h"

namespace {

constexpr int kKeyWidth = 18;
constexpr int kGainRampLength = 500;
// Counted in width updates, not samples: 400 updates of 10 samples make a glide of 4000 samples,
// about 83 ms at 48000 Hz.
constexpr int kWidthRampUpdates = 400;
constexpr int kWidthUpdateInterval = 10;
constexpr float kWetScale = 0.35f;
constexpr float kHalfPi = 1.57079506f;

// Unchecked cast: the module must come from soundboard_create.
t_soundboard* AsBoard(t_module* module) { return static_cast<t_soundboard*>(module); }

int Position(float value) { return std::clamp(truncate_to_int(value), 0, 127); }

// The size has to come first, because it sets the line lengths from which the decay gains are
// computed. The damping needs no call here, as the decay call sets it too. The tail is lost, since
// the lines are cleared.
void Reinitialise(t_soundboard* s) {
  soundboard_network_set_size(&s->network, s->preset.GetPosition(), s->size_ratio,
                              s->sample_rate);
  soundboard_network_set_decay(&s->network, s->decay.GetValue(), s->sample_rate,
                               s->cutoff.GetValue());
  soundboard_network_set_low_cut(&s->network, s->low_freq_cutoff.GetValue(), s->sample_rate);
}

// Sets both gains without a glide; at the initial mix angle pi/4 dry is about 0.71 and wet about
// 0.25.
void JumpGainsToMix(t_soundboard* s) {
  ramped_value_init(&s->dry, std::cos(s->mix.GetValue()), kGainRampLength);
  ramped_value_init(&s->wet, kWetScale * std::sin(s->mix.GetValue()), kGainRampLength);
}

void SelectSize(t_soundboard* s, float selector) {
  // Four quarters fill the size range, so the fifth interval begins at size 1 and is touched only
  // at position 127. Selector 4 after selector 3 moves from 112 to 127 and picks ratio 2.
  static const float kRatios[5] = {0.3f, 0.7f, 1.0f, 1.3f, 2.0f};
  const int entered = size_selector_apply(&s->size, selector, 5);
  // Without an entry the lines keep their lengths and go on sounding.
  if (entered < 0) return;
  s->size_ratio = kRatios[entered];
  Reinitialise(s);
}

void Notify(t_soundboard* s) {
  for (int id : {soundboard_decay, soundboard_cutoff, soundboard_diffusion, soundboard_size,
                 soundboard_low_freq_cutoff, soundboard_mix, soundboard_on, soundboard_preset,
                 soundboard_width}) {
    module_notify(s, id);
  }
}

// --- Slots ---------------------------------------------------------------------------------

void SoundboardProcess(t_module* module, int frame_count) {
  t_soundboard* s = AsBoard(module);
  const float* in = s->io_table[0].samples;
  float* out_left = s->io_table[1].samples;
  float* out_right = s->io_table[2].samples;
  // Both outputs get the same mono copy. The ramps stand still meanwhile, and a flagged width
  // change waits until the soundboard runs again.
  if (s->bypass) {
    std::copy(in, in + frame_count, out_left);
    std::copy(in, in + frame_count, out_right);
    return;
  }
  // Taken once per block, so a diffusion message is heard from the next block on.
  const float diffusion = diffused_line_diffusion(s->diffusion.GetValue(), s->size_ratio);
  if (s->width_changed) {
    if (s->width_immediate) {
      ramped_value_jump(&s->width_ramp, s->width.GetValue());
      // Makes the first sample of this block recompute side_gain; otherwise the old width would
      // last for the rest of the running interval.
      s->countdown = 0;
    } else {
      ramped_value_set_target(&s->width_ramp, s->width.GetValue());
    }
    s->width_changed = false;
    s->width_immediate = false;
  }
  for (int i = 0; i < frame_count; ++i) {
    // The countdown is kept between blocks, so the spacing holds across them. A block of 64
    // samples that starts at 0 updates at samples 0, 10 and so on to 60 and leaves 6, and the next
    // block first updates at its sample 6.
    if (s->countdown < 1) {
      ramped_value_step(&s->width_ramp);
      // last_width is the width that side_gain was computed for, so the sine is taken only when
      // the ramp has moved.
      if (s->width_ramp.current != s->last_width) {
        s->side_gain = std::sin(s->width_ramp.current * kHalfPi);
        s->last_width = s->width_ramp.current;
      }
      s->countdown = kWidthUpdateInterval;
    }
    const float noise[4] = {module_noise(s), module_noise(s), module_noise(s), module_noise(s)};
    const soundboard_frame f = soundboard_network_process(&s->network, in[i], diffusion, noise);
    const float side = s->side_gain * f.side;
    // With side_gain 0 both channels are equal. The gains step after they are used, so a glide
    // begins from the old value.
    out_left[i] = (f.sum + side) * s->wet.current + in[i] * s->dry.current;
    out_right[i] = (f.sum - side) * s->wet.current + in[i] * s->dry.current;
    ramped_value_step(&s->dry);
    ramped_value_step(&s->wet);
    --s->countdown;
  }
}

int SoundboardReceiveMessage(t_module* module, t_message* message) {
  t_soundboard* s = AsBoard(module);
  // Set before the message is examined, so that any message, whatever its id, makes the next
  // running block aim the width ramp again.
  s->width_changed = true;
  float v = 0;
  if (!parameter_message_value(*message, &v)) return 0;
  switch (message->parameter_id) {
    case soundboard_size:
      SelectSize(s, v);
      break;
    case soundboard_decay:
      s->decay.SetPosition(Position(v));
      // The cutoff goes along because this call sets the damping as well as the gains.
      soundboard_network_set_decay(&s->network, s->decay.GetValue(), s->sample_rate,
                                   s->cutoff.GetValue());
      break;
    case soundboard_low_freq_cutoff:
      s->low_freq_cutoff.SetPosition(Position(v));
      soundboard_network_set_low_cut(&s->network, s->low_freq_cutoff.GetValue(), s->sample_rate);
      break;
    case soundboard_cutoff:
      // Inverted: value 127 is stored as position 0. SoundboardGetParameter inverts it back.
      s->cutoff.SetPosition(127 - Position(v));
      soundboard_network_set_damping(&s->network, s->cutoff.GetValue());
      break;
    case soundboard_diffusion:
      s->diffusion.SetPosition(Position(v));
      break;
    case soundboard_mix:
      s->mix.SetPosition(Position(v));
      ramped_value_set_target(&s->dry, std::cos(s->mix.GetValue()));
      ramped_value_set_target(&s->wet, kWetScale * std::sin(s->mix.GetValue()));
      break;
    case soundboard_on: {
      const bool on = truncate_to_int(v) != 0;
      // Only the change from bypass to running clears the lines, so a repeated switch-on leaves
      // the tail alone. The value is truncated first, which makes 0.5 count as off.
      if (on && s->bypass) Reinitialise(s);
      s->bypass = !on;
      break;
    }
    case soundboard_preset:
      s->preset.SetPosition(Position(v));
      // A preset brings its own line lengths, so the gains must be computed again. Sending the
      // same preset twice clears the lines both times.
      Reinitialise(s);
      break;
    case soundboard_width:
      s->width.SetPosition(Position(v));
      break;
    default:
      break;
  }
  return 0;
}

// Answers only: re-initialising here would clear half a megabyte of lines from whatever thread
// asks, while the audio thread may be running the soundboard.
int SoundboardGetParameter(t_module* module, int parameter_id, t_message* message) {
  t_soundboard* s = AsBoard(module);
  int value = 0;
  switch (parameter_id) {
    // Position 112 lies at 3.5 quarters and is reported as 3; position 127 is reported as 4.
    case soundboard_size: value = size_selector_interval(s->size, 5); break;
    case soundboard_decay: value = s->decay.GetPosition(); break;
    case soundboard_low_freq_cutoff: value = s->low_freq_cutoff.GetPosition(); break;
    case soundboard_cutoff: value = 127 - s->cutoff.GetPosition(); break;
    case soundboard_diffusion: value = s->diffusion.GetPosition(); break;
    case soundboard_mix: value = s->mix.GetPosition(); break;
    case soundboard_on: value = s->bypass ? 0 : 1; break;
    case soundboard_preset: value = s->preset.GetPosition(); break;
    case soundboard_width: value = s->width.GetPosition(); break;
    default: return 1;
  }
  parameter_message_report(message, parameter_id, s->id, value);
  return 0;
}

int SoundboardWriteState(t_module* module, std::ostream& stream, const char* indent) {
  t_soundboard* s = AsBoard(module);
  module_write_state_line(stream, indent, "decay", s->decay.GetValue(), kKeyWidth);
  module_write_state_line(stream, indent, "cutoff", s->cutoff.GetValue(), kKeyWidth);
  module_write_state_line(stream, indent, "diffusion", s->diffusion.GetValue(), kKeyWidth);
  module_write_state_line(stream, indent, "size", s->size.GetValue(), kKeyWidth);
  // The ratio follows from selector moves, not from the size alone, so both are needed to bring
  // the sound back.
  module_write_state_line(stream, indent, "size_ratio", s->size_ratio, kKeyWidth);
  module_write_state_line(stream, indent, "low_freq_cutoff", s->low_freq_cutoff.GetValue(),
                          kKeyWidth);
  module_write_state_line(stream, indent, "mix", s->mix.GetValue(), kKeyWidth);
  module_write_state_line(stream, indent, "type", s->preset.GetValue(), kKeyWidth);
  // The stereo key is one column wider than the others, as stored states have it.
  module_write_state_line(stream, indent, "stereo", s->width.GetValue(), kKeyWidth + 1);
  module_write_state_line(stream, indent, "bypass", s->bypass ? 1 : 0, kKeyWidth);
  return 0;
}

int SoundboardReadState(t_module* module, std::istream& stream) {
  t_soundboard* s = AsBoard(module);
  std::string& name = s->state_name;
  std::string& value = s->state_value;
  bool known = false;
  bool bypass_seen = false;
  while (module_read_state_line(stream, &name, &value)) {
    if (name == "decay") {
      s->decay.SetFromText(value);
    } else if (name == "cutoff") {
      s->cutoff.SetFromText(value);
    } else if (name == "low_freq_cutoff") {
      s->low_freq_cutoff.SetFromText(value);
    } else if (name == "diffusion") {
      s->diffusion.SetFromText(value);
    } else if (name == "size") {
      s->size.SetFromText(value);
    } else if (name == "size_ratio") {
      // Held to the ratios the size selector sets; a non-finite one is refused.
      state_value_bounded(value, kSoundboardMinimumSizeRatio, kSoundboardMaximumSizeRatio,
                          &s->size_ratio);
    } else if (name == "mix") {
      s->mix.SetFromText(value);
      // Gains jump here, so the loaded balance holds from the first sample.
      JumpGainsToMix(s);
    } else if (name == "bypass") {
      s->bypass = state_value_flag(value);
      bypass_seen = true;
    } else if (name == "type") {
      s->preset.SetFromText(value);
    } else if (name == "stereo") {
      s->width.SetFromText(value);
    } else {
      // An unknown name does not count as known, and text made up of such names leaves the lines
      // and the bypass flag untouched.
      continue;
    }
    known = true;
  }
  if (known) {
    // A missing bypass line means running.
    if (!bypass_seen) s->bypass = false;
    Reinitialise(s);
  }
  Notify(s);
  s->width_changed = true;
  // The next running block jumps to the loaded width instead of gliding to it.
  s->width_immediate = true;
  return 0;
}

void SoundboardReset(t_module* module) {
  t_soundboard* s = AsBoard(module);
  Reinitialise(s);
  // The first sample after a reset then performs a width update.
  s->countdown = 0;
}

}  // namespace

t_module* soundboard_create(const char* header) {
  float rate = 0;
  int block_size = 0;
  char name[64] = "";
  if (module_read_header(header, &rate, &block_size, name) != 3 || !(rate > 0)) return nullptr;
  t_soundboard* s = module_new_record<t_soundboard>(header);
  if (!s) return nullptr;
  // A failure here is tested only at the end, together with the names and the parameter list, so
  // that cleanup has one place.
  const bool made = module_init(s, 1, 2);
  s->slots.process = SoundboardProcess;
  s->slots.receive_message = SoundboardReceiveMessage;
  s->slots.get_parameter = SoundboardGetParameter;
  s->slots.write_state = SoundboardWriteState;
  s->slots.read_state = SoundboardReadState;
  s->slots.set_sample_rate = module_set_sample_rate;
  s->slots.reset = SoundboardReset;
  s->instance_name = kiv_strdup(name);
  s->type_name = kiv_strdup("soundboard");
  s->sample_rate = rate;
  s->state_name.reserve(128);
  s->state_value.reserve(128);

  s->size_ratio = 1;
  s->decay.Init(soundboard_decay, 0.04f, 0.6f, 0.2f, "decay", display_position);
  s->cutoff.Init(soundboard_cutoff, 0.05f, 0.7f, 0.25f, "cutoff", display_position);
  s->low_freq_cutoff.Init(soundboard_low_freq_cutoff, 20, 700, 50, "low_freq_cutoff",
                          display_position);
  s->diffusion.Init(soundboard_diffusion, -0.01f, -0.95f, -0.4f, "diffusion", display_position);
  s->size.Init(soundboard_size, 0, 1, 0.33f, "size", display_position);
  s->mix.Init(soundboard_mix, 0, 1.5707964f, 0.7853982f, "mix", display_position);
  s->preset.Init(soundboard_preset, 0, 3, 0, "soundboard_preset", display_position);
  s->width.Init(soundboard_width, 0, 1, 0, "stereo", display_position);
  // Draws on the rate, ratio, preset, decay, cutoff and low cut, which must all be set by now.
  Reinitialise(s);
  JumpGainsToMix(s);
  ramped_value_init(&s->width_ramp, s->width.GetValue(), kWidthRampUpdates);
  // The ramp, last_width and side_gain have to start in agreement, because the process slot takes
  // the sine again only when the first two differ.
  s->last_width = s->width.GetValue();
  s->side_gain = std::sin(s->last_width * kHalfPi);
  s->bypass = false;
  // Two size selections, so that a new soundboard stands at size position 48 with ratio 0.7.
  SelectSize(s, 0);
  // The initial size 0.33 is already inside interval 1, so this call alone would enter nothing and
  // leave ratio 1. The move to position 16 before it makes 48 a fresh entry.
  SelectSize(s, 1);
  s->width_changed = true;
  s->width_immediate = true;
  if (!made || !s->instance_name || !s->type_name || !module_attach_parameter(s, &s->width, 0)) {
    module_destroy_tree(s);
    return nullptr;
  }
  return s;
}
