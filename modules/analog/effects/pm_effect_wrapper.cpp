/*
 * Runs three linked effects inside one block, passing audio between them through the wrapper's own
 * send and return buffers. The process slot fills a send, runs the effect and hands on whichever
 * buffer pair holds the result, in an order set by the topology. Preset messages are handled here
 * and load text into an effect, while other messages go on to the handler that was installed
 * before this one. The effects have to be linked first; until all three can run, the output is
 * just the sum of the two inputs.
 */
#include "modules/analog/effects/pm_effect_wrapper.h"

#include <algorithm>

#include "kiv/services/kiv_text_encoding.h"
#include "modular/module_header.h"
#include "modules/analog/effects/parameter_message.h"

namespace {

t_pm_effect_wrapper* AsWrapper(t_module* module) {
  return static_cast<t_pm_effect_wrapper*>(module);
}

// A pair of sample buffers, left and right.
struct stereo {
  // Only pointers, so copying a stereo does not copy samples: both copies refer to the same
  // buffers.
  float* left;
  float* right;
};

bool Runnable(const t_control_link& link) {
  return link.module && link.module->io_table && link.module->slots.process;
}

void Sum(stereo a, stereo b, stereo out, int frames) {
  for (int i = 0; i < frames; ++i) {
    out.left[i] = a.left[i] + b.left[i];
    out.right[i] = a.right[i] + b.right[i];
  }
}

void Copy(stereo from, stereo to, int frames) {
  std::copy(from.left, from.left + frames, to.left);
  std::copy(from.right, from.right + frames, to.right);
}

// Runs one effect on what its send holds and gives the pair that holds its result: the return
// when it ran, the send itself when its preset bypasses it.
stereo Stage(const t_control_link& effect, const IntParameter& preset, stereo send,
             stereo ret, int frames) {
  // The caller must have filled the send already. Handing back the send itself lets the next stage
  // treat a bypassed effect like one that ran.
  if (preset.GetPosition() <= 0) return send;
  effect.module->slots.process(effect.module, frames);
  return ret;
}

// The io table holds the ten inputs as entries 0 to 9 and the eight outputs as entries 10 to 17:
// the result, then the chorus, delay and reverb sends.
void PmEffectWrapperProcess(t_module* module, int frames) {
  t_pm_effect_wrapper* w = AsWrapper(module);
  t_module_io* io = w->io_table;
  const stereo x{io[0].samples, io[1].samples};
  const stereo y{io[2].samples, io[3].samples};
  const stereo out{io[10].samples, io[11].samples};
  // All three effects must be runnable, even those whose preset is 0, since Stage calls an active
  // effect without testing it again.
  if (w->on_off.GetPosition() == 0 || !Runnable(w->chorus) || !Runnable(w->delay) ||
      !Runnable(w->reverb)) {
    Sum(x, y, out, frames);
    return;
  }
  const bool chorus_active = w->chorus_preset.GetPosition() > 0;
  // Swapping the pointers here exchanges left and right without touching a sample. At preset 0
  // Stage returns the send, so this pair is not used.
  const stereo chorus_return = chorus_active ? stereo{io[5].samples, io[4].samples}
                                             : stereo{io[4].samples, io[5].samples};
  const stereo delay_return{io[6].samples, io[7].samples};
  const stereo reverb_return{io[8].samples, io[9].samples};
  const stereo chorus_send{io[12].samples, io[13].samples};
  const stereo delay_send{io[14].samples, io[15].samples};
  const stereo reverb_send{io[16].samples, io[17].samples};

  // Calling one of these runs the effect and moves its state on by a block, so each may be called
  // only once per block and only after its send is filled.
  auto chorus = [&] { return Stage(w->chorus, w->chorus_preset, chorus_send, chorus_return, frames); };
  auto delay = [&] { return Stage(w->delay, w->delay_preset, delay_send, delay_return, frames); };
  switch (std::min(w->topology.GetPosition(), 3)) {
    case 0:
      // With chorus and delay both bypassed, x + y passes unchanged through the chorus send and
      // the delay send into the reverb send.
      Sum(x, y, chorus_send, frames);
      Copy(chorus(), delay_send, frames);
      Copy(delay(), reverb_send, frames);
      break;
    case 1:
      Sum(x, y, delay_send, frames);
      Copy(delay(), chorus_send, frames);
      Copy(chorus(), reverb_send, frames);
      break;
    case 2: {
      // If the chorus is bypassed here, chorused refers to the chorus send, which holds x, and the
      // reverb receives x plus the delay's result.
      Copy(x, chorus_send, frames);
      const stereo chorused = chorus();
      Copy(y, delay_send, frames);
      Sum(delay(), chorused, reverb_send, frames);
      break;
    }
    default: {
      Copy(x, delay_send, frames);
      const stereo delayed = delay();
      Copy(y, chorus_send, frames);
      Sum(delayed, chorus(), reverb_send, frames);
      break;
    }
  }
  // Every topology ends with its mix in the reverb send. A bypassed reverb makes this a plain copy
  // of that mix to the output.
  Copy(Stage(w->reverb, w->reverb_preset, reverb_send, reverb_return, frames), out, frames);
}

// Loads preset n of the effect (limited to its table) and sets the preset parameter to it.
void LoadPreset(t_pm_effect_wrapper* w, const t_control_link& effect, IntParameter* preset,
                int n) {
  // Without a module or a table the message is dropped and the preset parameter keeps its value.
  if (!effect.module || !effect.table || effect.count <= 0) return;
  // With the 12 chorus entries a request for 20 becomes 11, the last one. The position is then
  // read back, because the parameter may apply its own limits.
  preset->SetPosition(std::min(n, effect.count - 1));
  const int position = preset->GetPosition();
  // Position 0 stops here: the effect is bypassed through the parameter alone and keeps the
  // settings it had.
  if (position <= 0 || position >= effect.count) return;
  t_module* m = effect.module;
  // Open rewinds and clears the one shared stream, so an earlier load that ran to the end of its
  // text does not affect this one.
  m->slots.read_state(m, w->preset_stream.Open(effect.table[position]));
}

// Preset messages end here with 0, whether or not they carried a usable value; the rest reach the
// saved handler.
int PmEffectWrapperReceiveMessage(t_module* module, t_message* message) {
  t_pm_effect_wrapper* w = AsWrapper(module);
  // Stays 0 when the message has no usable value, so n alone cannot tell that case from a real 0.
  // The tests of has_value below keep such a message from bypassing an effect or resetting the
  // chain.
  float v = 0;
  const bool has_value = parameter_message_value(*message, &v);
  const int n = truncate_to_int(v);
  switch (message->parameter_id) {
    case pm_effect_wrapper_chorus_preset:
      if (has_value) LoadPreset(w, w->chorus, &w->chorus_preset, n);
      return 0;
    case pm_effect_wrapper_delay_preset:
      if (has_value) LoadPreset(w, w->delay, &w->delay_preset, n);
      return 0;
    case pm_effect_wrapper_reverb_preset:
      if (has_value) LoadPreset(w, w->reverb, &w->reverb_preset, n);
      return 0;
    case pm_effect_wrapper_on_off:
      // Switched off by message, the effects start silent when the chain comes back on.
      if (has_value && n == 0) {
        // The effects are not run while the chain is off, so without the reset they would resume
        // with the sound they held when it stopped.
        for (const t_control_link* effect : {&w->chorus, &w->delay, &w->reverb}) {
          if (effect->module) effect->module->slots.reset(effect->module);
        }
      }
      break;
    default:
      break;
  }
  return w->saved_receive_message(w, message);
}

int PmEffectWrapperQuery(t_module* module, int code) {
  return code == control_link_modules ? 3 : 0;
}

// The links are told apart only by position: chorus, delay, reverb. Fewer than three are refused
// and nothing is stored. The links are copied, but the tables they point to must stay valid for
// later loads.
int PmEffectWrapperControl(t_module* module, int code, const t_control_args* args) {
  if (code != control_link_modules || !args || args->link_count < 3 || !args->links) return 0;
  t_pm_effect_wrapper* w = AsWrapper(module);
  w->chorus = args->links[0];
  w->delay = args->links[1];
  w->reverb = args->links[2];
  return 1;
}

}  // namespace

t_module* pm_effect_wrapper_create(const char* header) {
  float rate = 0;
  int block_size = 0;
  char name[64] = "";
  if (module_read_header(header, &rate, &block_size, name) != 3) return nullptr;
  t_pm_effect_wrapper* w = module_new_record<t_pm_effect_wrapper>(header);
  if (!w) return nullptr;
  const bool made = module_init(w, 10, 8);
  // Must be saved before the slot is replaced below; otherwise the new handler would call itself
  // without end.
  w->saved_receive_message = w->slots.receive_message;
  w->slots.process = PmEffectWrapperProcess;
  w->slots.receive_message = PmEffectWrapperReceiveMessage;
  w->slots.control = PmEffectWrapperControl;
  w->slots.query = PmEffectWrapperQuery;
  w->instance_name = kiv_strdup(name);
  w->type_name = kiv_strdup("pm_effect_wrapper");
  w->sample_rate = rate;
  // In this starting state the chain is on, in series and with all presets at 0, so a new wrapper
  // puts out x + y.
  w->on_off.Init(pm_effect_wrapper_on_off, 0, 1, 1, "on_off", display_off_on);
  w->topology.Init(pm_effect_wrapper_topology, 0, 3, 0, "topology", display_position);
  // The range 0 to 127 is wider than the preset tables; LoadPreset applies the real limit from the
  // linked entry count.
  w->chorus_preset.Init(pm_effect_wrapper_chorus_preset, 0, 127, 0, "chorus_preset",
                        display_position);
  w->delay_preset.Init(pm_effect_wrapper_delay_preset, 0, 127, 0, "delay_preset",
                       display_position);
  w->reverb_preset.Init(pm_effect_wrapper_reverb_preset, 0, 127, 0, "reverb_preset",
                        display_position);
  if (!made || !w->instance_name || !w->type_name) {
    module_destroy_tree(w);
    return nullptr;
  }
  for (Parameter* parameter : std::initializer_list<Parameter*>{
           &w->on_off, &w->topology, &w->chorus_preset, &w->delay_preset, &w->reverb_preset}) {
    // A failure part way destroys the whole module, so a caller gets either a complete wrapper or
    // null.
    if (!module_attach_parameter(w, parameter, 0)) {
      module_destroy_tree(w);
      return nullptr;
    }
  }
  return w;
}
