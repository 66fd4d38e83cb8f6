// The synth's MIDI links: learn, forget, the link edits of the application, and the block's
// controller changes driving the linked parameters.

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_gui_queue.h"
#include "modular/midi_context.h"
#include "modular/modular.h"
#include "modular/synth.h"
#include "modular/truncate.h"

namespace {

// Turns a control position of 0 to 127 into the 0 to 1 scale of a link's range: position 127 gives
// about 1.0, position 64 about 0.504.
constexpr float kOneOver127 = 0.007874016f;
constexpr int kMidiChannelCount = 16;

}  // namespace

void Synth::SetCurrentParameter(int module_id, int parameter_id) {
  // The casts through uint32_t keep a negative parameter id from spreading its sign bits over the
  // module half. Module 5 with parameter 2 packs to 0x0000000500000002, module 3 with parameter -1
  // to 0x00000003FFFFFFFF.
  const uint64_t packed = static_cast<uint64_t>(static_cast<uint32_t>(module_id)) << 32 |
                          static_cast<uint32_t>(parameter_id);
  current_parameter_.store(packed, std::memory_order_release);
}

Synth::CurrentParameter Synth::GetCurrentParameter() const {
  const uint64_t packed = current_parameter_.load(std::memory_order_acquire);
  return CurrentParameter{static_cast<int>(static_cast<uint32_t>(packed >> 32)),
                          static_cast<int>(static_cast<uint32_t>(packed))};
}

t_module* Synth::GetCurrentModule() const {
  const int module_id = GetCurrentParameter().module_id;
  // Id 0 stands for "no current module", which is also what the packed word holds before the first
  // SetCurrentParameter, so it is never looked up.
  return module_id != 0 ? GetModule(module_id) : nullptr;
}

// Each reads the pair once: a parameter set meanwhile is taken whole or not at all.
bool Synth::IsCurrentParameterLinked() const {
  const CurrentParameter current = GetCurrentParameter();
  t_module* module = current.module_id != 0 ? GetModule(current.module_id) : nullptr;
  return midi_link_exists(tables_, module, current.parameter_id);
}

void Synth::SetLinkMinimumFromCurrent() {
  const CurrentParameter current = GetCurrentParameter();
  t_module* module = current.module_id != 0 ? GetModule(current.module_id) : nullptr;
  // GetParameter answers 0 for a missing module or parameter, so x is then 0. A current position
  // of 32 makes the minimum about 0.252.
  const float x = GetParameter(current.module_id, current.parameter_id) * kOneOver127;
  midi_link_set_minimum(tables_, module, current.parameter_id, x);
}

void Synth::SetLinkMaximumFromCurrent() {
  const CurrentParameter current = GetCurrentParameter();
  t_module* module = current.module_id != 0 ? GetModule(current.module_id) : nullptr;
  const float x = GetParameter(current.module_id, current.parameter_id) * kOneOver127;
  midi_link_set_maximum(tables_, module, current.parameter_id, x);
}

namespace {

// Listens to MIDI channels 1..16 and remembers which slots were acquired, so that disarming
// releases exactly those.
uint32_t ListenToAllChannels(MidiContext* context) {
  uint32_t slots = 0;
  for (int slot = 0; slot < kMidiChannelCount; ++slot) {
    // A slot that could not be acquired keeps its bit clear and is not released later. With only
    // slots 0 and 3 acquired, the mask is 9.
    if (midi_context_acquire_channel(context, slot)) slots |= 1u << slot;
  }
  return slots;
}

void StopListening(MidiContext* context, uint32_t slots) {
  for (int slot = 0; slot < kMidiChannelCount; ++slot) {
    if (slots & (1u << slot)) midi_context_release_channel(context, slot);
  }
}

}  // namespace

void Synth::StartMidiLearn(MidiContext* context) {
  // Learn and forget exclude each other, and arming again first gives back the channels of the
  // earlier arming. Overwriting learn_listening_ without that would lose the context and the slot
  // mask, and those channels could not be released any more.
  CancelMidiForget();
  CancelMidiLearn();
  learn_listening_ = Listening{context, ListenToAllChannels(context)};
  learn_armed_ = true;
}

void Synth::StartMidiForget(MidiContext* context) {
  CancelMidiLearn();
  CancelMidiForget();
  forget_listening_ = Listening{context, ListenToAllChannels(context)};
  forget_armed_ = true;
}

// Only an armed learn or forget holds channels, so only then is anything released.
void Synth::CancelMidiLearn() {
  if (!learn_armed_) return;
  // The release goes to the context stored when learn was armed, which need not be the one the
  // current block runs with.
  StopListening(learn_listening_.context, learn_listening_.slots);
  learn_listening_ = Listening{};
  learn_armed_ = false;
}

void Synth::CancelMidiForget() {
  if (!forget_armed_) return;
  StopListening(forget_listening_.context, forget_listening_.slots);
  forget_listening_ = Listening{};
  forget_armed_ = false;
}

MidiChannelState* Synth::AddMidiLink(MidiContext* context, const std::vector<std::string>& path,
                                     int parameter_id, int controller, int channel,
                                     float minimum, float maximum) {
  t_module* module = FindModuleByPath(path);
  // The call takes the channel before the controller, while AddMidiLink takes them the other way
  // round. Both are ints, so a swap would compile unnoticed.
  if (!module || !midi_link_add_listening(context, tables_, module, parameter_id, channel,
                                          controller, minimum, maximum)) {
    return nullptr;
  }
  // Channels count from 1 and slots from 0: channel 1 is slot 0, channel 17 is slot 16.
  return midi_context_get_channel(context, channel - 1);
}

bool Synth::RemoveMidiLink(MidiContext* context, const std::vector<std::string>& path,
                           int parameter_id, int channel, int controller) {
  t_module* module = FindModuleByPath(path);
  if (!module || !midi_link_remove(tables_, module, parameter_id, channel, controller)) {
    return false;
  }
  // Reached only when a link really went. Releasing after a failed removal would give back a hold
  // on the channel that belongs to another link.
  midi_context_release_channel(context, channel - 1);
  return true;
}

bool Synth::ChangeMidiLink(MidiContext* context, const std::vector<std::string>& path,
                           int old_parameter_id, int old_channel, int old_controller,
                           int new_parameter_id, int new_channel, int new_controller,
                           float minimum, float maximum) {
  // One path serves the old and the new link, so a change can move a link to another parameter,
  // channel or controller, but only within the same module.
  t_module* module = FindModuleByPath(path);
  return module && midi_link_change(context, tables_, module, old_parameter_id, old_channel,
                                    old_controller, new_parameter_id, new_channel,
                                    new_controller, minimum, maximum);
}

void Synth::ClearMidiLinks() { indirection_tables_clear_links(tables_); }

void Synth::ExportMidiLinks(std::vector<t_midi_link_export>* links) const {
  midi_link_export(tables_, links);
}

bool Synth::ApplyMidiLinks(int channel_list, int controller, int value) {
  bool applied = false;
  // Lists count from 0 and the lookup takes channels from 1, hence the + 1. The next pointer is
  // read after the parameter was delivered, so the delivery must not remove links from this chain.
  for (t_midi_link* link = midi_link_first(tables_, channel_list + 1, controller); link;
       link = link->next) {
    const float position = midi_link_map_value(link, value);
    SetParameterFloat(link->module_id, link->parameter_id, position);
    // Only public modules are reported to the GUI, with the position cut toward zero: 63.9 is
    // posted as 63, while the module itself received 63.9.
    if (link->module->is_public && notifier_) {
      notifier_->PostControllerChange(link->module, link->parameter_id, truncate_to_int(position));
    }
    applied = true;
  }
  return applied;
}

void Synth::LearnFromChange(MidiContext* context, const CurrentParameter& current, int slot,
                            int entry) {
  t_module* module = current.module_id != 0 ? GetModule(current.module_id) : nullptr;
  // A learned link spans the full range, 0 to 1. It is made before learn lets go of its channels,
  // and its result is not looked at: a refused link disarms learn too.
  midi_link_add_listening(context, tables_, module, current.parameter_id, slot + 1, entry, 0.0f,
                          1.0f);
  CancelMidiLearn();
}

int Synth::ProcessMidiLinks(MidiContext* context) {
  // Runs on the audio thread, also from a subclass's own block: a refused link is only logged.
  KivRealtimeThreadScope realtime;
  // Forget comes first so that a controller move of this same block no longer drives the forgotten
  // parameter. It disarms even when the current module no longer exists.
  if (forget_armed_) {
    const CurrentParameter current = GetCurrentParameter();
    if (t_module* module = current.module_id != 0 ? GetModule(current.module_id) : nullptr) {
      midi_link_remove_all_of_parameter(context, tables_, module, current.parameter_id);
    }
    CancelMidiForget();
  }
  int slot = 0, entry = 0, value = 0;
  // In omni mode the omni state hears every channel's controllers: a move the channel's own
  // state heard too is applied once, from the omni state.
  const bool omni = midi_context_get_omni(context);
  const bool omni_hears_all = omni && midi_context_get_channel(context, kMidiOmniSlot);
  while (midi_context_next_controller_change(context, &slot, &entry, &value)) {
    if (omni) {
      // With omni on, a controller moved on channel 3 can arrive twice, from slot 2 and from the
      // omni slot; only the second is applied. Without an omni state, each channel's own change
      // counts. Either way all lists are driven, so a link on channel 5 follows a move on channel
      // 1.
      if (!omni_hears_all || slot == kMidiOmniSlot) {
        for (int list = 0; list < kMidiChannelSlots; ++list) ApplyMidiLinks(list, entry, value);
      }
    } else {
      ApplyMidiLinks(slot, entry, value);
      // Links made for the omni channel follow the selected channel.
      if (slot == midi_context_get_selected_channel(context)) {
        ApplyMidiLinks(kMidiOmniSlot, entry, value);
      }
    }
    const CurrentParameter current = GetCurrentParameter();
    // Learning comes after the links were applied, so the move that creates a link does not drive
    // it yet; the next one does. Changes from the omni slot are passed over because they do not
    // name the channel to link. LearnFromChange clears learn_armed_, so further changes in this
    // loop make no second link.
    if (learn_armed_ && current.module_id != 0 && slot != kMidiOmniSlot) {
      LearnFromChange(context, current, slot, entry);
    }
  }
  return 0;
}
