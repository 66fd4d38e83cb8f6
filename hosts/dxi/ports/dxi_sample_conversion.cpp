/*
 * Converts separate left and right float buffers into interleaved host samples. Each integer
 * sample is scaled and clipped by scaled, then written byte by byte by put_le, so the result does
 * not depend on the processor's byte order or on the buffer's alignment. The three block
 * converters check the format id first and leave the buffer untouched when it is not theirs.
 */
#include "hosts/dxi/ports/dxi_sample_conversion.h"

#include <cmath>
#include <cstring>

#include "vek/audio_port_manager/port_notify.h"

namespace {

// The sample scaled to a format of kBits, clipped to its range and truncated toward zero. The
// scaling is exact (a power of two), so float precision is kept; the range check runs in
// double, where both limits are exact.
template <int kBits>
int32_t scaled(float sample) {
  // The shift is done in 64 bits because 1 << 31, needed for 32-bit samples, does not fit a signed
  // 32-bit integer.
  constexpr double kFull = static_cast<double>(int64_t{1} << (kBits - 1));
  // Not-a-number fails both range checks below, and converting it to an integer is undefined.
  if (std::isnan(sample)) return 0;
  const double value = static_cast<double>(sample) * kFull;
  // For 16 bits, +1.0 scales to 32768 and is held at 32767, while -1.0 reaches -32768 exactly.
  if (value >= kFull - 1.0) return static_cast<int32_t>(kFull - 1.0);
  if (value <= -kFull) return static_cast<int32_t>(-kFull);
  return static_cast<int32_t>(value);
}

// Writes the low bytes first and moves the caller's pointer past them. In three bytes, -2
// (0xFFFFFFFE) becomes FE FF FF; the dropped top byte only repeats the sign.
void put_le(uint8_t*& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) *out++ = static_cast<uint8_t>(value >> (8 * i));
}

template <int kBits>
void put_frames(const float* left, const float* right, int frames, uint8_t* out) {
  for (int i = 0; i < frames; ++i) {
    put_le(out, static_cast<uint32_t>(scaled<kBits>(left[i])), kBits / 8);
    put_le(out, static_cast<uint32_t>(scaled<kBits>(right[i])), kBits / 8);
  }
}

}  // namespace

int16_t dxi_float_to_int16(float sample) { return static_cast<int16_t>(scaled<16>(sample)); }
int32_t dxi_float_to_int24(float sample) { return scaled<24>(sample); }
int32_t dxi_float_to_int32(float sample) { return scaled<32>(sample); }

// Two channels times the sample size, so 24-bit frames take 2 * 3 = 6 bytes.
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
  put_frames<16>(left, right, frames, out);
  return true;
}

bool convert_float_stereo_to_int_dxi(int format, const float* left, const float* right, int frames,
                                     uint8_t* out) {
  if (format != kAudioFormatInt24 && format != kAudioFormatInt32) return false;
  if (format == kAudioFormatInt24) {
    put_frames<24>(left, right, frames, out);
  } else {
    put_frames<32>(left, right, frames, out);
  }
  return true;
}

bool convert_float_stereo_to_float_dxi(int format, const float* left, const float* right,
                                       int frames, uint8_t* out) {
  if (format != kAudioFormatFloat32) return false;
  for (int i = 0; i < frames; ++i) {
    // Copied bytewise because out need not be aligned for floats. Values beyond full scale pass
    // unchanged.
    std::memcpy(out, &left[i], sizeof(float));
    std::memcpy(out + sizeof(float), &right[i], sizeof(float));
    out += 2 * sizeof(float);
  }
  return true;
}
