#pragma once
// The value of a parameter message as the effect modules read it: the integer of kind 1 or the
// float of kind 2. Any other kind, and a float that is not finite, carries no value a module can
// use: such a message changes nothing.

#include <cmath>

#include "kiv/core/kiv_message.h"
#include "modular/truncate.h"

inline bool parameter_message_value(const t_message& message, float* value) {
  if (message.kind == message_int) {
    *value = static_cast<float>(truncate_to_int(static_cast<double>(message.value)));
    return true;
  }
  if (message.kind == message_float) {
    const float v = message_get_float(message);
    if (!std::isfinite(v)) return false;
    *value = v;
    return true;
  }
  return false;
}

// Fills a parameter report {kind 1, id, the module's id, value limited to 0..127}.
inline void parameter_message_report(t_message* message, int parameter_id, int module_id,
                                     int value) {
  *message = message_make(message_int, parameter_id, module_id,
                          value < 0 ? 0 : value > 127 ? 127 : value);
}
