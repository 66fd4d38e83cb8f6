#include "hosts/dxi/ports/dxi_sample_conversion.h"

#include <cmath>
#include <cstring>

#include "vek/audio_port_manager/port_notify.h"

namespace {

// The sample scaled to bits of resolution, clipped to the format's range and truncated toward
// zero. The scaling is exact (a power of two), so float precision is kept; the range check runs
// in double, where both limits are exact.
int32_t scaled(float sample, int bits) {
  if (std::isnan(sample)) return 0;
  const double full = std::ldexp(1.0, bits - 1);
  const double value = static_cast<double>(sample) * full;
  if (value >= full - 1.0) return static_cast<int32_t>(full - 1.0);
  if (value <= -full) return static_cast<int32_t>(-full);
  return static_cast<int32_t>(value);
}

void put_le(uint8_t*& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) *out++ = static_cast<uint8_t>(value >> (8 * i));
}

void put_frames(const float* left, const float* right, int frames, int bits, uint8_t* out) {
  const int bytes = bits / 8;
  for (int i = 0; i < frames; ++i) {
    put_le(out, static_cast<uint32_t>(scaled(left[i], bits)), bytes);
    put_le(out, static_cast<uint32_t>(scaled(right[i], bits)), bytes);
  }
}

}  // namespace

int16_t dxi_float_to_int16(float sample) { return static_cast<int16_t>(scaled(sample, 16)); }
int32_t dxi_float_to_int24(float sample) { return scaled(sample, 24); }
int32_t dxi_float_to_int32(float sample) { return scaled(sample, 32); }

int dxi_frame_bytes(int format) {
  switch (format) {
    case kAudioFormatInt16:
      return 4;
    case kAudioFormatInt24:
      return 6;
    case kAudioFormatInt32:
    case kAudioFormatFloat32:
      return 8;
    default:
      return 0;
  }
}

bool convert_float_stereo_to_int16_dxi(int format, const float* left, const float* right,
                                       int frames, uint8_t* out) {
  if (format != kAudioFormatInt16) return false;
  put_frames(left, right, frames, 16, out);
  return true;
}

bool convert_float_stereo_to_int_dxi(int format, const float* left, const float* right, int frames,
                                     uint8_t* out) {
  if (format != kAudioFormatInt24 && format != kAudioFormatInt32) return false;
  put_frames(left, right, frames, format == kAudioFormatInt24 ? 24 : 32, out);
  return true;
}

bool convert_float_stereo_to_float_dxi(int format, const float* left, const float* right,
                                       int frames, uint8_t* out) {
  if (format != kAudioFormatFloat32) return false;
  for (int i = 0; i < frames; ++i) {
    std::memcpy(out, &left[i], sizeof(float));
    std::memcpy(out + sizeof(float), &right[i], sizeof(float));
    out += 2 * sizeof(float);
  }
  return true;
}
