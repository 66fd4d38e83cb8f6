#pragma once
// Messages, state text and signal checks shared by the effect modules' tests.

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "kiv/core/kiv_message.h"
#include "modular/modular.h"

inline void SendInt(t_module* module, int parameter_id, int value) {
  t_message message = message_make(message_int, parameter_id, module->id, value);
  module->slots.receive_message(module, &message);
}

inline void SendFloat(t_module* module, int parameter_id, float value) {
  t_message message = message_make(message_float, parameter_id, module->id, 0);
  message_set_float(&message, value);
  module->slots.receive_message(module, &message);
}

// The value get_parameter reports (-1 when the module has no such parameter).
inline int Reported(t_module* module, int parameter_id) {
  t_message message{};
  if (module->slots.get_parameter(module, parameter_id, &message) != 0) return -1;
  return static_cast<int>(message.value);
}

// Reads the lines of a module's own state block (the text after "{", up to its "}").
inline void ReadState(t_module* module, const std::string& lines) {
  std::istringstream stream(lines + "\n}\n");
  module->slots.read_state(module, stream);
}

inline std::string WriteState(t_module* module) {
  std::ostringstream stream;
  module->slots.write_state(module, stream, "  ");
  return stream.str();
}

inline bool AllFinite(const std::vector<float>& samples) {
  for (float s : samples) {
    if (!std::isfinite(s)) return false;
  }
  return true;
}

inline float Peak(const std::vector<float>& samples, size_t from = 0,
                  size_t to = static_cast<size_t>(-1)) {
  float peak = 0;
  for (size_t i = from; i < samples.size() && i < to; ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

inline std::vector<float> Impulse(size_t length, float height = 1) {
  std::vector<float> signal(length);
  if (length > 0) signal[0] = height;
  return signal;
}
