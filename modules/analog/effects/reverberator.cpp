/*
 * Runs a stereo reverb as a module: each input frame passes through the network and is mixed with
 * the dry signal under two gliding gains. Decay, low-cut and cutoff messages go straight into the
 * network, while diffusion is read at the start of each processed block. Entering a new size
 * interval, leaving bypass, reading a state and resetting end in reverberator_rebuild, which cuts
 * the tail. The bypass and fading flags together decide whether a block runs the network or copies
 * its input. The rebuild works from the stored settings, so these must be in place before it is
 * called.
 */
#include "modules/analog/effects/reverberator.h"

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
constexpr float kLeftWetScale = 0.88f;
constexpr float kWetScale = 0.25f;

// The cast is unchecked, so the module must be one made by reverberator_create.
t_reverberator* AsReverb(t_module* module) { return static_cast<t_reverberator*>(module); }

// A tenth of a second in samples: 4800 at 48000 Hz.
int RampLength(const t_reverberator* r) { return truncate_to_int(r->sample_rate * 0.1); }

// The reverberation time of the lines is decay x ratio^1.5: a larger room keeps its sound
// longer in proportion to its volume over its surface. A decay message uses the same factor as
// a rebuild, so the tail heard while the control moves is the one a saved state brings back.
float SizeFactor(float ratio) { return std::pow(ratio, 1.5f); }

void SetDecayGains(t_reverberator* r) {
  reverb_network_set_decay(&r->network, r->decay.GetValue(), SizeFactor(r->size_ratio),
                           r->sample_rate, r->cutoff.GetValue());
}

// Glides from the present gains. Mix angle 0 aims at dry 1 and wet 0, the middle angle pi/4 at
// about 0.71 and 0.18.
void AimRamps(t_reverberator* r) {
  ramped_value_set_target(&r->dry, std::cos(r->mix.GetValue()));
  ramped_value_set_target(&r->wet, kWetScale * std::sin(r->mix.GetValue()));
}

// Sets the gains without a glide and takes the ramp length afresh from the current sample rate.
void JumpRamps(t_reverberator* r, float dry, float wet) {
  ramped_value_init(&r->dry, dry, RampLength(r));
  ramped_value_init(&r->wet, wet, RampLength(r));
}

void JumpRampsToMix(t_reverberator* r) {
  JumpRamps(r, std::cos(r->mix.GetValue()), kWetScale * std::sin(r->mix.GetValue()));
}

void SelectSize(t_reverberator* r, float selector) {
  static const float kRatios[4] = {0.65f, 1.0f, 1.5f, 2.0f};
  const int entered = size_selector_apply(&r->size, selector, 4);
  // No interval entered leaves the ratio as it was; returning here also spares the tail, which a
  // rebuild would silence.
  if (entered < 0) return;
  r->size_ratio = kRatios[entered];
  reverberator_rebuild(r);
}

void SwitchOn(t_reverberator* r, bool on) {
  if (r->bypass && on) {
    // Drops what the network still held from before the bypass. The gains then start at dry 1 and
    // wet 0, which matches the plain copy made during bypass, so the reverb comes in without a
    // step. The jump has to precede the aim, or it would undo the glide.
    reverberator_rebuild(r);
    JumpRamps(r, 1, 0);
    AimRamps(r);
    r->bypass = false;
  } else if (!r->bypass && !on) {
    ramped_value_set_target(&r->dry, 1);
    ramped_value_set_target(&r->wet, 0);
    // The bypass flag changes at once, so reports and saved states show the reverb as off, while
    // this flag keeps the network running until the gains have arrived.
    r->fading = true;
    r->bypass = true;
  }
}

// Announces the settings that a state read may have changed.
void Notify(t_reverberator* r) {
  for (int id : {reverberator_decay, reverberator_cutoff, reverberator_diffusion,
                 reverberator_size, reverberator_low_freq_cutoff, reverberator_mix,
                 reverberator_on}) {
    module_notify(r, id);
  }
}

int Position(float value) { return std::clamp(truncate_to_int(value), 0, 127); }

// --- Slots ---------------------------------------------------------------------------------

void ReverberatorProcess(t_module* module, int frame_count) {
  t_reverberator* r = AsReverb(module);
  const float* in_left = r->io_table[0].samples;
  const float* in_right = r->io_table[1].samples;
  float* out_left = r->io_table[2].samples;
  float* out_right = r->io_table[3].samples;

  bool ramping = r->dry.current != r->dry.target || r->wet.current != r->wet.target;
  // Ends a fade that has nothing left to glide. Switching off at mix 0 is such a case: dry is
  // already 1 and wet 0, so this block is copied at once.
  if (!ramping) r->fading = false;
  if (r->bypass && !r->fading) {
    std::copy(in_left, in_left + frame_count, out_left);
    std::copy(in_right, in_right + frame_count, out_right);
    return;
  }
  const float diffusion = diffused_line_diffusion(r->diffusion.GetValue(), r->size_ratio);
  for (int i = 0; i < frame_count; ++i) {
    if (ramping) {
      // The counters are read before the steps, so the sample that finds both at zero still steps
      // once. If a fade ends inside a block, the rest of that block stays on the network path and
      // the copying begins with the next one.
      ramping = r->dry.remaining > 0 || r->wet.remaining > 0;
      ramped_value_step(&r->dry);
      ramped_value_step(&r->wet);
      if (r->fading && !ramping) r->fading = false;
    }
    // A braced list is evaluated from left to right, which fixes the order of the four draws.
    const float noise[4] = {module_noise(r), module_noise(r), module_noise(r), module_noise(r)};
    const reverb_frame wet =
        reverb_network_process(&r->network, in_left[i], in_right[i], diffusion, noise);
    // At the middle of the mix the wet gain is about 0.177, which gives 0.156 on the left and
    // 0.177 on the right.
    out_left[i] = wet.left * r->wet.current * kLeftWetScale + in_left[i] * r->dry.current;
    out_right[i] = wet.right * r->wet.current + in_right[i] * r->dry.current;
  }
}

int ReverberatorReceiveMessage(t_module* module, t_message* message) {
  t_reverberator* r = AsReverb(module);
  float v = 0;
  if (!parameter_message_value(*message, &v)) return 0;
  switch (message->parameter_id) {
    case reverberator_size:
      SelectSize(r, v);
      break;
    case reverberator_decay:
      r->decay.SetPosition(Position(v));
      SetDecayGains(r);
      break;
    case reverberator_low_freq_cutoff:
      r->low_freq_cutoff.SetPosition(Position(v));
      reverb_network_set_low_cut(&r->network, r->low_freq_cutoff.GetValue(), r->sample_rate);
      break;
    case reverberator_cutoff:
      // The control runs against the parameter: value 100 is stored as position 27, and
      // ReverberatorGetParameter turns it back into 100.
      r->cutoff.SetPosition(127 - Position(v));
      reverb_network_set_damping(&r->network, r->cutoff.GetValue());
      break;
    case reverberator_diffusion:
      r->diffusion.SetPosition(Position(v));
      break;
    case reverberator_mix:
      r->mix.SetPosition(Position(v));
      AimRamps(r);
      break;
    case reverberator_on:
      SwitchOn(r, truncate_to_int(v) != 0);
      break;
    default:
      break;
  }
  return 0;
}

int ReverberatorGetParameter(t_module* module, int parameter_id, t_message* message) {
  t_reverberator* r = AsReverb(module);
  int value = 0;
  switch (parameter_id) {
    case reverberator_size: value = size_selector_interval(r->size, 4); break;
    case reverberator_decay: value = r->decay.GetPosition(); break;
    case reverberator_low_freq_cutoff: value = r->low_freq_cutoff.GetPosition(); break;
    case reverberator_cutoff: value = 127 - r->cutoff.GetPosition(); break;
    case reverberator_diffusion: value = r->diffusion.GetPosition(); break;
    case reverberator_mix: value = r->mix.GetPosition(); break;
    case reverberator_on: value = r->bypass ? 0 : 1; break;
    // An unknown id is told apart by the result 1, and the message is left unwritten.
    default: return 1;
  }
  parameter_message_report(message, parameter_id, r->id, value);
  return 0;
}

int ReverberatorWriteState(t_module* module, std::ostream& stream, const char* indent) {
  t_reverberator* r = AsReverb(module);
  module_write_state_line(stream, indent, "decay", r->decay.GetValue(), kKeyWidth);
  module_write_state_line(stream, indent, "cutoff", r->cutoff.GetValue(), kKeyWidth);
  module_write_state_line(stream, indent, "diffusion", r->diffusion.GetValue(), kKeyWidth);
  module_write_state_line(stream, indent, "size", r->size.GetValue(), kKeyWidth);
  // Stored beside the size because reading a size back does not go through the selector, which is
  // what normally sets the ratio.
  module_write_state_line(stream, indent, "size_ratio", r->size_ratio, kKeyWidth);
  module_write_state_line(stream, indent, "low_freq_cutoff", r->low_freq_cutoff.GetValue(),
                          kKeyWidth);
  module_write_state_line(stream, indent, "mix", r->mix.GetValue(), kKeyWidth);
  module_write_state_line(stream, indent, "bypass", r->bypass ? 1 : 0, kKeyWidth);
  return 0;
}

int ReverberatorReadState(t_module* module, std::istream& stream) {
  t_reverberator* r = AsReverb(module);
  std::string& name = r->state_name;
  std::string& value = r->state_value;
  bool known = false;
  bool bypass_seen = false;
  while (module_read_state_line(stream, &name, &value)) {
    if (name == "decay") {
      r->decay.SetFromText(value);
    } else if (name == "cutoff") {
      r->cutoff.SetFromText(value);
    } else if (name == "low_freq_cutoff") {
      r->low_freq_cutoff.SetFromText(value);
    } else if (name == "diffusion") {
      r->diffusion.SetFromText(value);
    } else if (name == "size") {
      r->size.SetFromText(value);
    } else if (name == "size_ratio") {
      // Held to the ratios the size selector sets; a non-finite one is refused.
      state_value_bounded(value, kReverbMinimumSizeRatio, kReverbMaximumSizeRatio,
                          &r->size_ratio);
    } else if (name == "mix") {
      r->mix.SetFromText(value);
      // A loaded state starts at its own balance instead of gliding there from the old one.
      JumpRampsToMix(r);
    } else if (name == "bypass") {
      r->bypass = state_value_flag(value);
      bypass_seen = true;
    } else {
      // Skips the mark below, so text without a known line leaves the network sounding.
      continue;
    }
    known = true;
  }
  if (known) {
    // A state without a bypass line switches the reverb on.
    if (!bypass_seen) r->bypass = false;
    // One rebuild after the loop is enough and lets the lines come in any order.
    reverberator_rebuild(r);
  }
  Notify(r);
  return 0;
}

}  // namespace

// Leaves the parameters, the gain ramps and the bypass flag alone.
void reverberator_rebuild(t_module* module) {
  t_reverberator* r = AsReverb(module);
  reverb_network_set_size(&r->network, r->size_ratio, r->sample_rate);
  SetDecayGains(r);
  reverb_network_set_low_cut(&r->network, r->low_freq_cutoff.GetValue(), r->sample_rate);
}

t_module* reverberator_create(const char* header) {
  float rate = 0;
  int block_size = 0;
  char name[64] = "";
  // Written as !(rate > 0) so that a NaN is refused too.
  if (module_read_header(header, &rate, &block_size, name) != 3 || !(rate > 0)) return nullptr;
  t_reverberator* r = module_new_record<t_reverberator>(header);
  if (!r) return nullptr;
  // The result is kept and tested at the end with the other failures, so that one exit destroys
  // the half-made module.
  const bool made = module_init(r, 2, 2);
  r->slots.process = ReverberatorProcess;
  r->slots.receive_message = ReverberatorReceiveMessage;
  r->slots.get_parameter = ReverberatorGetParameter;
  r->slots.write_state = ReverberatorWriteState;
  r->slots.read_state = ReverberatorReadState;
  r->slots.set_sample_rate = module_set_sample_rate;
  r->slots.reset = reverberator_rebuild;
  r->instance_name = kiv_strdup(name);
  r->type_name = kiv_strdup("reverberator");
  r->sample_rate = rate;
  r->state_name.reserve(128);
  r->state_value.reserve(128);

  r->size.Init(reverberator_size, 0, 1, 0.33f, "size", display_position);
  r->size_ratio = 1;
  r->diffusion.Init(reverberator_diffusion, -0.01f, -0.63f, -0.4f, "diffusion",
                    display_position);
  r->decay.Init(reverberator_decay, 0.4f, 4.2f, 1, "decay", display_position);
  r->cutoff.Init(reverberator_cutoff, 0.05f, 0.5f, 0.25f, "cutoff", display_position);
  r->low_freq_cutoff.Init(reverberator_low_freq_cutoff, 20, 500, 50, "low_freq_cutoff",
                          display_position);
  // Uses the rate, ratio, decay, cutoff and low cut set above; the mix plays no part in it and can
  // follow.
  reverberator_rebuild(r);
  r->mix.Init(reverberator_mix, 0, 1.5707964f, 0.7853982f, "mix", display_position_percent);
  JumpRampsToMix(r);
  r->bypass = false;
  r->fading = false;
  // Two size selections, so that a new reverb stands at size position 48 with ratio 1.
  SelectSize(r, 0);
  // Selector 1 alone would enter nothing, since the initial size 0.33 already lies in interval 1.
  // Going through position 16 first makes this move to 48 count as an entry.
  SelectSize(r, 1);
  if (!made || !r->instance_name || !r->type_name || !module_attach_parameter(r, &r->mix, 0)) {
    module_destroy_tree(r);
    return nullptr;
  }
  return r;
}
