// A module's parameter list, its default message and parameter slots, and message delivery to
// a module and its voice copies.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_gui_queue.h"
#include "modular/engine_memory.h"
#include "modular/modular.h"

namespace {

// Visits nodes in the order they were attached and returns the first match. A null module and a
// module without a parameter list both count as an empty list, so the lookups built on this need
// no check of their own.
template <class Match>
t_parameter_node* FindNode(const t_module* module, Match match) {
  if (!module || !module->parameters) return nullptr;
  for (t_parameter_node* node = module->parameters->first; node; node = node->next) {
    if (match(node)) return node;
  }
  return nullptr;
}

// A null result turns the three module_notify functions into no-ops, so modules that are not
// public can call them freely.
KivGuiQueueWriter* NotifierOf(const t_module* module) {
  return module && module->is_public ? module->notifier : nullptr;
}

}  // namespace

// One id has one node. Attaching an id that is already listed swaps the parameter pointer in
// place: the node keeps its position and its old flags, and the flags argument is ignored. The
// list stores the pointer only, so the parameter must outlive its node's use.
bool module_attach_parameter(t_module* module, Parameter* parameter, int flags) {
  if (!module || !module->parameters || !parameter) return false;
  const int id = parameter->GetId();
  if (t_parameter_node* node = module_find_parameter(module, id)) {
    node->parameter = parameter;
  } else {
    auto* added = static_cast<t_parameter_node*>(engine_malloc(sizeof(t_parameter_node)));
    if (!added) {
      kiv_warning(nullptr, "modular", __LINE__, "can't alloacate memory for module %s\n",
                  module->instance_name ? module->instance_name : "");
      return false;
    }
    t_parameter_list* list = module->parameters;
    *added = t_parameter_node{list->last, nullptr, parameter, flags};
    if (list->last) {
      list->last->next = added;
    } else {
      list->first = added;
    }
    list->last = added;
    ++list->count;
  }
  // Called after the list is up to date, so the slot can already look the parameter up by its id.
  module->slots.parameter_changed(module, id, parameter_attached);
  return true;
}

t_parameter_node* module_find_parameter(const t_module* module, int parameter_id) {
  return FindNode(module, [parameter_id](const t_parameter_node* node) {
    return node->parameter->GetId() == parameter_id;
  });
}

t_parameter_node* module_find_parameter_by_name(const t_module* module, const char* name) {
  if (!name) return nullptr;
  return FindNode(module, [name](const t_parameter_node* node) {
    return std::strcmp(node->parameter->GetName(), name) == 0;
  });
}

// Returns 0 on success and 1 when the id is missing or hidden; the message is then left as it was.
// The position is clamped to 0..127, so 130 is reported as 127 and -5 as 0.
int module_default_get_parameter(t_module* module, int parameter_id, t_message* message) {
  const t_parameter_node* node = FindNode(module, [parameter_id](const t_parameter_node* n) {
    return n->parameter->GetId() == parameter_id && !(n->flags & param_hidden);
  });
  if (!node) return 1;
  const int position = std::clamp(node->parameter->GetPosition(), 0, 127);
  *message = message_make(message_int, parameter_id, module->id, position);
  return 0;
}

int module_default_receive_message(t_module* module, t_message* message) {
  if (!message) return 0;
  const int parameter_id = message->parameter_id;
  const t_parameter_node* node = FindNode(module, [parameter_id](const t_parameter_node* n) {
    return n->parameter->GetId() == parameter_id && !(n->flags & param_no_message);
  });
  if (!node) return 0;
  Parameter* parameter = node->parameter;
  // Both values are taken before the change and compared after it, so a message that changes
  // neither leaves parameter_changed uncalled. A message of another kind than int or float changes
  // nothing.
  const float value = parameter->GetValue();
  const float display_value = parameter->GetDisplayValue();
  if (message->kind == message_int) {
    parameter->SetPosition(static_cast<int>(message->value));
  } else if (message->kind == message_float) {
    parameter->SetPositionFloat(message_get_float(*message));
  }
  if (parameter->GetValue() != value || parameter->GetDisplayValue() != display_value) {
    module->slots.parameter_changed(module, parameter_id, parameter_set_by_message);
  }
  return 0;
}

// Clones, and their clones in turn, receive the message before the module itself. All get the same
// message object, and only the module's own result is returned.
int module_send_message(t_module* module, t_message* message) {
  if (!module) return 0;
  for (t_clone_node* node = module->clones; node; node = node->next) {
    module_send_message(node->clone, message);
  }
  return module->slots.receive_message(module, message);
}

void module_notify(t_module* module, int parameter_id) {
  if (KivGuiQueueWriter* notifier = NotifierOf(module)) {
    notifier->PostFromSource(module, parameter_id);
  }
}

void module_notify_int(t_module* module, int parameter_id, int value) {
  if (KivGuiQueueWriter* notifier = NotifierOf(module)) {
    notifier->PostInt(module, parameter_id, value);
  }
}

void module_notify_text(t_module* module, int parameter_id, const char* text) {
  if (KivGuiQueueWriter* notifier = NotifierOf(module)) {
    notifier->PostString(module, parameter_id, text);
  }
}
