#pragma once
// Float samples to the integers sound devices take: scaled, truncated toward zero and kept
// within the integer's range, so that a sample beyond full scale stays at full scale instead of
// wrapping to the opposite sign (a loud click). NaN becomes 0. Little-endian byte packing of the
// results.

#include <cstdint>

inline int32_t scale_sample(float x, double scale, int32_t lowest, int32_t highest) {
  const double value = static_cast<double>(x) * scale;
  if (!(value == value)) return 0;
  if (value <= lowest) return lowest;
  if (value >= highest) return highest;
  return static_cast<int32_t>(value);
}

inline int16_t scale_sample16(float x, double scale) {
  return static_cast<int16_t>(scale_sample(x, scale, INT16_MIN, INT16_MAX));
}

// Bytes of a value, least significant first.
inline void pack_le16(uint8_t* out, int32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
}
inline void pack_le24(uint8_t* out, int32_t value) {
  pack_le16(out, value);
  out[2] = static_cast<uint8_t>(value >> 16);
}
inline void pack_le32(uint8_t* out, int32_t value) {
  pack_le24(out, value);
  out[3] = static_cast<uint8_t>(value >> 24);
}
