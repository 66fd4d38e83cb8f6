#pragma once
// Small helpers of the instrument module tests: messages and state text delivered as the synth
// delivers them.

#include <sstream>
#include <string>

#include "kiv/kiv_message.h"
#include "modular/modular.h"

inline void send_int(t_module* module, int parameter_id, int position) {
  t_message message = message_make(message_int, parameter_id, module->id, position);
  module_send_message(module, &message);
}

inline void send_float(t_module* module, int parameter_id, float position) {
  t_message message = message_make(message_float, parameter_id, module->id, 0);
  message_set_float(&message, position);
  module_send_message(module, &message);
}

// Hands the module's read_state slot the lines of a block ("name value" lines; the closing "}"
// is added).
inline void read_state_lines(t_module* module, const std::string& lines) {
  std::istringstream stream(lines + "\n}\n");
  module->slots.read_state(module, stream);
}

inline std::string write_state_lines(t_module* module) {
  std::ostringstream stream;
  module->slots.write_state(module, stream, "");
  return stream.str();
}
