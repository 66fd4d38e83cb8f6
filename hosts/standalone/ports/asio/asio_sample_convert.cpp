/*
 * Turns float samples into the byte layout of one ASIO sample type. A big-endian type is first
 * mapped to its little-endian partner, which picks the integer or float writer; the writer builds
 * each sample little-endian and reverses its bytes when the requested type was big-endian.
 * asio_sample_bytes uses the same mapping, so its size agrees with the step asio_convert takes
 * through the output.
 */
#include "hosts/standalone/ports/asio/asio_sample_convert.h"

#include <algorithm>
#include <cstring>

#include "hosts/standalone/ports/asio/asio_interface.h"
#include "hosts/standalone/ports/sample_scale.h"

namespace {

// An integer type: its width in bytes and the value of full scale.
struct IntegerFormat {
  int bytes;
  double full_scale;
};

// The 32-bit containers take 4 bytes but scale to their valid bits only: 18 bits give 2^17 - 1 =
// 131071.
bool IntegerOf(int32_t little_endian_type, IntegerFormat& format) {
  switch (little_endian_type) {
    case kAsioInt16Lsb: format = {2, 32767.0}; return true;
    case kAsioInt24Lsb: format = {3, 8388607.0}; return true;
    case kAsioInt32Lsb: format = {4, 2147483647.0}; return true;
    case kAsioInt32Lsb16: format = {4, 32767.0}; return true;
    case kAsioInt32Lsb18: format = {4, 131071.0}; return true;
    case kAsioInt32Lsb20: format = {4, 524287.0}; return true;
    case kAsioInt32Lsb24: format = {4, 8388607.0}; return true;
    default: return false;
  }
}

// The range also takes in the undeclared values 5 to 7; they map to 21 to 23, which match no
// format, so they are still refused.
bool IsBigEndian(int32_t type) { return type >= kAsioInt16Msb && type <= kAsioInt32Msb24; }

void WriteInteger(const IntegerFormat& format, bool big_endian, const float* in, int frames,
                  uint8_t* out) {
  const auto highest = static_cast<int32_t>(format.full_scale);
  // Full scale 32767 gives -32768; for 2147483647, negating first and then subtracting 1 stays
  // within int32_t.
  const int32_t lowest = -highest - 1;
  for (int i = 0; i < frames; ++i, out += format.bytes) {
    const int32_t value = scale_sample(in[i], format.full_scale, lowest, highest);
    if (format.bytes == 2) pack_le16(out, value);
    else if (format.bytes == 3) pack_le24(out, value);
    else pack_le32(out, value);
    if (big_endian) std::reverse(out, out + format.bytes);
  }
}

template <class T>
void WriteFloat(bool big_endian, const float* in, int frames, uint8_t* out) {
  for (int i = 0; i < frames; ++i, out += sizeof(T)) {
    const T value = static_cast<T>(in[i]);
    // Copied as bytes, since out need not be aligned for T.
    std::memcpy(out, &value, sizeof(T));
    if (big_endian) std::reverse(out, out + sizeof(T));
  }
}

int32_t LittleEndianPartner(int32_t type) { return IsBigEndian(type) ? type + 16 : type; }

}  // namespace

int asio_sample_bytes(int32_t type) {
  const int32_t partner = LittleEndianPartner(type);
  IntegerFormat format;
  if (IntegerOf(partner, format)) return format.bytes;
  if (partner == kAsioFloat32Lsb) return 4;
  if (partner == kAsioFloat64Lsb) return 8;
  return 0;
}

// The output must have room for frames * asio_sample_bytes(type) bytes: 64 frames of a 24-bit type
// fill 192.
bool asio_convert(int32_t type, const float* in, int frames, void* out) {
  const bool big_endian = IsBigEndian(type);
  const int32_t partner = LittleEndianPartner(type);
  auto* bytes = static_cast<uint8_t*>(out);
  IntegerFormat format;
  if (IntegerOf(partner, format)) {
    WriteInteger(format, big_endian, in, frames, bytes);
  } else if (partner == kAsioFloat32Lsb) {
    WriteFloat<float>(big_endian, in, frames, bytes);
  } else if (partner == kAsioFloat64Lsb) {
    WriteFloat<double>(big_endian, in, frames, bytes);
  } else {
    return false;
  }
  return true;
}
