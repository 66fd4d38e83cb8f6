// MIDI links: adding, removing and changing them, their ranges, and the export.

#include "modular/midi_links.h"

#include <cmath>
#include <cstdlib>

#include "kiv/core/kiv_diagnostics.h"
#include "modular/engine_memory.h"
#include "modular/midi_context.h"
#include "modular/modular.h"

namespace {

constexpr const char* kSourceFile = "midi_links";
constexpr float kOneOver127 = 0.007874016f;

float ClampUnit(float x) {
  // NaN is tested explicitly because its comparisons are false and it would otherwise be returned
  // unchanged.
  if (std::isnan(x) || x < 0.0f) return 0.0f;
  return x > 1.0f ? 1.0f : x;
}

bool IsChannel(int channel) { return channel >= 1 && channel <= kMidiLinkChannels; }
bool IsController(int controller) {
  return controller >= 0 && controller < kMidiLinkControllers;
}

t_midi_link** ListHead(const t_indirection_tables* tables, int channel, int controller) {
  // The lists lie channel by channel: channel 2 with controller 7 is entry 130 + 7 = 137, and
  // channel 17 with controller 129 is 2209, the last one. The arguments must have been checked
  // before, as nothing is checked here.
  return &tables->link_fset[(channel - 1) * kMidiLinkControllers + controller];
}

// Checks what midi_link_add would refuse, with its report.
bool AcceptsLink(const t_indirection_tables* tables, const t_module* module, int channel,
                 int controller) {
  // Missing tables are refused without a warning, unlike the cases below.
  if (!tables) return false;
  if (!module) {
    kiv_warning(nullptr, kSourceFile, __LINE__, "module is NULL\n");
    return false;
  }
  if (!IsChannel(channel)) {
    kiv_warning(nullptr, kSourceFile, __LINE__, "bad range for midi channel\n");
    return false;
  }
  if (!IsController(controller)) {
    kiv_warning(nullptr, kSourceFile, __LINE__, "bad range for midi_ctrl number\n");
    return false;
  }
  return true;
}

t_midi_link* NewLink(t_module* module, int parameter_id, float minimum, float maximum) {
  auto* link = static_cast<t_midi_link*>(engine_malloc(sizeof(t_midi_link)));
  if (!link) {
    kiv_warning(nullptr, kSourceFile, __LINE__, "can't allocate memory for new_midi_link\n");
    return nullptr;
  }
  minimum = ClampUnit(minimum);
  maximum = ClampUnit(maximum);
  link->module = module;
  link->module_id = module->id;
  link->parameter_id = parameter_id;
  // The range is a fraction and the offset is on the 0..127 scale. A minimum of 0.25 and a maximum
  // of 0.75 give range 0.5 and offset 31.75, so value 127 maps to 95.25, which is 0.75 of 127. A
  // maximum below the minimum gives a negative range, and the parameter then falls as the
  // controller rises.
  link->range = maximum - minimum;
  link->offset = minimum * 127.0f;
  link->next = nullptr;
  return link;
}

// A new link; with a context, only together with the context listening to its channel (null
// when either failed, and nothing then stays acquired).
t_midi_link* NewListenedLink(MidiContext* context, t_module* module, int parameter_id,
                             int channel, float minimum, float maximum) {
  t_midi_link* link = NewLink(module, parameter_id, minimum, maximum);
  // Link channels count from 1 and context slots from 0, so channel 17 becomes slot 16, the omni
  // state.
  if (link && context && !midi_context_acquire_channel(context, channel - 1)) {
    std::free(link);
    return nullptr;
  }
  return link;
}

void PushLink(t_indirection_tables* tables, t_midi_link* link, int channel, int controller) {
  t_midi_link** head = ListHead(tables, channel, controller);
  // New links go to the front, so a walk meets the newest link first.
  link->next = *head;
  *head = link;
}

int AddLink(MidiContext* context, t_indirection_tables* tables, t_module* module,
            int parameter_id, int channel, int controller, float minimum, float maximum) {
  if (!AcceptsLink(tables, module, channel, controller)) return 0;
  // The list is touched only once the link exists and its channel is acquired, so a failure leaves
  // the tables as they were.
  t_midi_link* link = NewListenedLink(context, module, parameter_id, channel, minimum, maximum);
  if (!link) return 0;
  PushLink(tables, link, channel, controller);
  return 1;
}

// Calls visit(link) for every link of the module and parameter in all lists.
template <class Visit>
void ForEachLinkOf(const t_indirection_tables* tables, const t_module* module, int parameter_id,
                   Visit visit) {
  if (!tables || !module) return;
  for (int i = 0; i < kMidiLinkChannels * kMidiLinkControllers; ++i) {
    for (t_midi_link* link = tables->link_fset[i]; link; link = link->next) {
      // The loop reads link->next after the visit, so visit may change a link's values but must
      // not free it.
      if (link->module == module && link->parameter_id == parameter_id) visit(link);
    }
  }
}

}  // namespace

int midi_link_add(t_indirection_tables* tables, t_module* module, int parameter_id, int channel,
                  int controller, float minimum, float maximum) {
  // No channel reference is taken here, so removing such a link must not release one either.
  return AddLink(nullptr, tables, module, parameter_id, channel, controller, minimum, maximum);
}

int midi_link_add_listening(MidiContext* context, t_indirection_tables* tables,
                            t_module* module, int parameter_id, int channel, int controller,
                            float minimum, float maximum) {
  // AddLink takes a null context to mean a link without listening, so null has to be refused here.
  if (!context) return 0;
  return AddLink(context, tables, module, parameter_id, channel, controller, minimum, maximum);
}

int midi_link_remove(t_indirection_tables* tables, t_module* module, int parameter_id,
                     int channel, int controller) {
  if (!tables || !IsChannel(channel) || !IsController(controller)) return 0;
  // Walking by the address of the pointer that leads to each link lets the head and a later link
  // be removed in the same way.
  for (t_midi_link** at = ListHead(tables, channel, controller); *at; at = &(*at)->next) {
    t_midi_link* link = *at;
    if (link->module == module && link->parameter_id == parameter_id) {
      *at = link->next;
      std::free(link);
      // Only the first match goes; duplicates stay. The channel reference is left to the caller,
      // as midi_link_change does it.
      return 1;
    }
  }
  return 0;
}

int midi_link_remove_all_of_parameter(MidiContext* context, t_indirection_tables* tables,
                                      t_module* module, int parameter_id) {
  if (!tables) return 0;
  int removed = 0;
  for (int channel = 1; channel <= kMidiLinkChannels; ++channel) {
    for (int controller = 0; controller < kMidiLinkControllers; ++controller) {
      t_midi_link** at = ListHead(tables, channel, controller);
      // After a removal the position stays where it is, because it already leads to the successor;
      // advancing as well would skip that link.
      while (*at) {
        t_midi_link* link = *at;
        if (link->module == module && link->parameter_id == parameter_id) {
          *at = link->next;
          std::free(link);
          // One release for each removed link balances the one acquire made when a listening link
          // was added. With a null context this does nothing.
          midi_context_release_channel(context, channel - 1);
          ++removed;
        } else {
          at = &link->next;
        }
      }
    }
  }
  return removed;
}

int midi_link_change(MidiContext* context, t_indirection_tables* tables, t_module* module,
                     int old_parameter_id, int old_channel, int old_controller,
                     int new_parameter_id, int new_channel, int new_controller, float minimum,
                     float maximum) {
  if (!context || !AcceptsLink(tables, module, new_channel, new_controller)) return 0;
  // The new link and its channel come first, so that no memory left means no change. Acquiring
  // before releasing also keeps a channel state that both links share.
  t_midi_link* link =
      NewListenedLink(context, module, new_parameter_id, new_channel, minimum, maximum);
  if (!link) return 0;
  // Only a link that was really removed gives its reference back. When the old link is not found,
  // the call amounts to adding the new one.
  if (midi_link_remove(tables, module, old_parameter_id, old_channel, old_controller)) {
    midi_context_release_channel(context, old_channel - 1);
  }
  // The new link enters its list after the removal: with the same parameter, channel and
  // controller it would stand in front of the old one and be removed in its place.
  PushLink(tables, link, new_channel, new_controller);
  return 1;
}

bool midi_link_exists(const t_indirection_tables* tables, const t_module* module,
                      int parameter_id) {
  bool found = false;
  ForEachLinkOf(tables, module, parameter_id, [&](t_midi_link*) { found = true; });
  return found;
}

t_midi_link* midi_link_first(const t_indirection_tables* tables, int channel, int controller) {
  if (!tables || !IsChannel(channel) || !IsController(controller)) return nullptr;
  // The returned link belongs to the tables and is valid only until it is removed.
  return *ListHead(tables, channel, controller);
}

t_midi_link* midi_link_next(const t_midi_link* link) { return link ? link->next : nullptr; }
t_module* midi_link_module(const t_midi_link* link) { return link ? link->module : nullptr; }
int midi_link_parameter_id(const t_midi_link* link) { return link ? link->parameter_id : 0; }

float midi_link_map_value(const t_midi_link* link, int value) {
  float position = link->range * static_cast<float>(value) + link->offset;
  // Falling links end up 0.3 lower: with range -1 and offset 127, value 0 gives 126.7 and value
  // 127 gives -0.3, so the result can lie slightly below 0.
  if (link->range < 0.0f) position -= 0.3f;
  return position;
}

void midi_link_set_minimum(t_indirection_tables* tables, const t_module* module,
                           int parameter_id, float x) {
  x = ClampUnit(x);
  ForEachLinkOf(tables, module, parameter_id, [x](t_midi_link* link) {
    const float old_offset = link->offset;
    link->offset = 127.0f * x + 0.4f;
    // The old range plus the old offset over 127 is the old maximum, which stays in place while
    // the minimum moves; hence the offset is saved before it is overwritten. For range 0.5 and
    // offset 31.75, an x of 0.5 gives offset 63.9 and range 0.25.
    link->range = link->range + old_offset * kOneOver127 - x;
  });
}

void midi_link_set_maximum(t_indirection_tables* tables, const t_module* module,
                           int parameter_id, float x) {
  // The factor lets x reach the full maximum slightly early: 0.995 becomes 1.00495 and is clamped
  // to 1.
  const float maximum = ClampUnit(1.01f * x);
  ForEachLinkOf(tables, module, parameter_id, [maximum](t_midi_link* link) {
    // Subtracting 0.4 undoes what midi_link_set_minimum added: offset 63.9 gives a minimum of 0.5,
    // so a maximum of 0.7575 leaves range 0.2575.
    link->range = maximum - (link->offset - 0.4f) * kOneOver127;
  });
}

void midi_link_export(const t_indirection_tables* tables,
                      std::vector<t_midi_link_export>* links) {
  // Entries are appended to what the vector already holds, ordered by channel, then controller,
  // then newest link first.
  if (!tables || !links) return;
  for (int channel = 1; channel <= kMidiLinkChannels; ++channel) {
    for (int controller = 0; controller < kMidiLinkControllers; ++controller) {
      for (const t_midi_link* link = *ListHead(tables, channel, controller); link;
           link = link->next) {
        // The module is read through the link, so a module's links have to be removed before the
        // module is freed.
        const t_module* module = link->module;
        t_midi_link_export entry;
        entry.type_name = module->type_name ? module->type_name : "";
        entry.instance_name = module->instance_name ? module->instance_name : "";
        entry.path = module_get_path(module);
        entry.parameter_id = link->parameter_id;
        entry.channel = channel;
        entry.controller = controller;
        // Reverses the arithmetic of NewLink: offset 31.75 gives 0.25, and adding range 0.5 gives
        // the maximum 0.75.
        entry.minimum = link->offset / 127.0f;
        entry.maximum = entry.minimum + link->range;
        links->push_back(entry);
      }
    }
  }
}
