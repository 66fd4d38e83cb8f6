/*
 * Checks the float-to-integer sample conversions at two levels. A table first fixes what single
 * values become in 16, 24 and 32 bits, at the limits and for infinities and NaN. Then two stereo
 * frames go through the block converters, and the bytes they leave are compared one by one, so
 * channel order, byte order and sample width are all held at once.
 */
#include "hosts/dxi/ports/dxi_sample_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "vek/audio_port_manager/port_notify.h"

namespace {

struct ConversionCase {
  float input;
  int16_t int16;
  int32_t int24;
  int32_t int32;
};

TEST(DxiSampleConversionTest, EachFormatScalesTruncatesTowardZeroAndClipsAtFullScale) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Inputs scale by 2^15, 2^23 and 2^31. The float nearest 0.99999 lies 168 steps of 2^-24 below
  // one, so the 32-bit value is 2^31 - 168 * 128 = 2147462144. 1e-9 gives 2.147 there, which
  // truncates to 2.
  const ConversionCase cases[] = {
      {0.0f, 0, 0, 0},
      {0.5f, 16384, 4194304, 1073741824},
      {-0.5f, -16384, -4194304, -1073741824},
      {0.99999f, 32767, 8388524, 2147462144},
      {-0.99999f, -32767, -8388524, -2147462144},
      {1e-9f, 0, 0, 2},
      {-1e-9f, 0, 0, -2},
      // Full scale and beyond: clipped, never wrapped.
      {1.0f, 32767, 8388607, 2147483647},
      {-1.0f, -32768, -8388608, -2147483647 - 1},
      {1.5f, 32767, 8388607, 2147483647},
      {-7.0f, -32768, -8388608, -2147483647 - 1},
      {inf, 32767, 8388607, 2147483647},
      {-inf, -32768, -8388608, -2147483647 - 1},
      {nan, 0, 0, 0},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(dxi_float_to_int16(c.input), c.int16);
    EXPECT_EQ(dxi_float_to_int24(c.input), c.int24);
    EXPECT_EQ(dxi_float_to_int32(c.input), c.int32);
  }
}

TEST(DxiSampleConversionTest, FramesAreWrittenInterleavedLittleEndianInTheirFormatsWidth) {
  const float left[2] = {0.5f, -1.0f};
  const float right[2] = {-0.5f, 2.0f};
  // Holds two stereo frames at four bytes a sample, so the 32-bit and float cases fill it exactly.
  uint8_t out[16];

  std::memset(out, 0xAA, sizeof out);
  ASSERT_TRUE(convert_float_stereo_to_int16_dxi(kAudioFormatInt16, left, right, 2, out));
  // 0.5 is 0x4000, low byte first. The ninth byte still holds the fill, which shows that nothing
  // was written past the two frames.
  const uint8_t int16[] = {0x00, 0x40, 0x00, 0xC0, 0x00, 0x80, 0xFF, 0x7F, 0xAA};
  EXPECT_EQ(std::memcmp(out, int16, sizeof int16), 0);

  std::memset(out, 0xAA, sizeof out);
  ASSERT_TRUE(convert_float_stereo_to_int_dxi(kAudioFormatInt24, left, right, 2, out));
  const uint8_t int24[] = {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0, 0x00,
                           0x00, 0x80, 0xFF, 0xFF, 0x7F, 0xAA};
  EXPECT_EQ(std::memcmp(out, int24, sizeof int24), 0);

  std::memset(out, 0xAA, sizeof out);
  ASSERT_TRUE(convert_float_stereo_to_int_dxi(kAudioFormatInt32, left, right, 2, out));
  const uint8_t int32[] = {0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xC0,
                           0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F};
  EXPECT_EQ(std::memcmp(out, int32, sizeof int32), 0);

  ASSERT_TRUE(convert_float_stereo_to_float_dxi(kAudioFormatFloat32, left, right, 2, out));
  float floats[4];
  std::memcpy(floats, out, sizeof floats);
  // Float output is passed through unclipped: 2.0 stays 2.0.
  EXPECT_EQ(std::vector<float>(floats, floats + 4), (std::vector<float>{0.5f, -0.5f, -1.0f, 2.0f}));

  // Each conversion writes only its own formats.
  std::memset(out, 0xAA, sizeof out);
  EXPECT_FALSE(convert_float_stereo_to_int16_dxi(kAudioFormatInt24, left, right, 2, out));
  EXPECT_FALSE(convert_float_stereo_to_int_dxi(kAudioFormatInt16, left, right, 2, out));
  EXPECT_FALSE(convert_float_stereo_to_int_dxi(kAudioFormatFloat32, left, right, 2, out));
  EXPECT_FALSE(convert_float_stereo_to_float_dxi(kAudioFormatInt32, left, right, 2, out));
  EXPECT_EQ(out[0], 0xAA);
  EXPECT_EQ(dxi_frame_bytes(kAudioFormatInt24), 6);
  // The argument is a format id, not a bit width, so a plain 24 has no frame size.
  EXPECT_EQ(dxi_frame_bytes(24), 0);
}

}  // namespace
