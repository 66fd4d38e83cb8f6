#pragma once
// The host's sample formats for the DirectX output: stereo floats from the engine converted into
// interleaved 16-, 24- (three bytes) or 32-bit integers, little-endian, or copied as floats.
// Integer samples are clipped at full scale before they are converted (a sample at +1.0 gives
// the largest value, not a wrapped one) and truncated toward zero whatever the rounding mode;
// a sample that is not a number gives 0.

#include <cstddef>
#include <cstdint>

// One sample in each integer format.
int16_t dxi_float_to_int16(float sample);
int32_t dxi_float_to_int24(float sample);
int32_t dxi_float_to_int32(float sample);

// Bytes one stereo frame takes in the host's buffer for a sample format id (AudioSampleFormat);
// 0 for any other id.
int dxi_frame_bytes(int format);

// Each writes frames stereo frames from the start of out when format is its own id (16-bit;
// 24- or 32-bit; float) and answers whether it did. out holds at least
// frames * dxi_frame_bytes(format) bytes.
bool convert_float_stereo_to_int16_dxi(int format, const float* left, const float* right,
                                       int frames, uint8_t* out);
bool convert_float_stereo_to_int_dxi(int format, const float* left, const float* right, int frames,
                                     uint8_t* out);
bool convert_float_stereo_to_float_dxi(int format, const float* left, const float* right,
                                       int frames, uint8_t* out);
