#pragma once
// Truncation toward zero to a 32-bit integer, as the engine's conversions are defined. Values
// beyond the integer range saturate and a NaN gives 0, so no input can make the conversion
// undefined.

#include <cmath>
#include <cstdint>

inline int32_t truncate_to_int(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}
