#pragma once
// Numbers from the value texts of a module's own state lines, which are outside input: read as
// atof reads them, in the "C" rules whatever the locale (parameter_parse_number).

#include <algorithm>
#include <string>

#include "modular/parameter_text.h"
#include "modular/truncate.h"

// A finite number held to [low, high]; false, and nothing stored, for a number that is not
// finite. A text without a number reads as 0.
inline bool state_value_bounded(const std::string& text, double low, double high, float* value) {
  double number = 0;
  if (!parameter_parse_number(text, &number)) return false;
  *value = static_cast<float>(std::clamp(number, low, high));
  return true;
}

// A whole number, truncated and saturated; 0 for a text that holds no finite number.
inline int state_value_integer(const std::string& text) {
  double number = 0;
  parameter_parse_number(text, &number);
  return truncate_to_int(number);
}

// A switch: on for a whole number above 0.
inline bool state_value_flag(const std::string& text) { return state_value_integer(text) > 0; }
