/*
 * Helpers that turn header text and control messages into plain values and fill in a new module
 * record, each reporting success as a bool.
 */
#include "modules/analog/common/analog_module.h"

#include "kiv/services/kiv_text_encoding.h"
#include "modular/module_header.h"

bool analog_module_read_header(const char* text, analog_module_header* header) {
  return module_read_header(text, &header->sample_rate, &header->block_size, header->name) == 3 &&
         header->sample_rate > 0;
}

// The position is left untouched when the kind is refused.
bool analog_message_position(const t_message& message, float* position) {
  if (message.kind == message_int) {
    *position = static_cast<float>(message.value);
  } else if (message.kind == message_float) {
    *position = message_get_float(message);
  } else {
    return false;
  }
  return true;
}

bool analog_module_name_and_attach(t_module* module, const char* type_name,
                                   const char* instance_name,
                                   std::initializer_list<Parameter*> parameters, int flags) {
  module->type_name = kiv_strdup(type_name);
  module->instance_name = kiv_strdup(instance_name);
  // Both copies are attempted before this check, and whatever was made stays on the record for the
  // caller's destroy.
  if (!module->type_name || !module->instance_name) return false;
  for (Parameter* parameter : parameters) {
    // Stops at the first failure; parameters attached earlier stay attached.
    if (!module_attach_parameter(module, parameter, flags)) return false;
  }
  return true;
}
