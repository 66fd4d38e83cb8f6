#pragma once
// Rendered float samples into an ASIO channel's buffer, by the channel's sample type: integers
// scaled to their width (or, for the 32-bit containers of 16 to 24 valid bits, to those bits),
// truncated toward zero and kept within range; floats as they are. Big-endian (MSB) types are
// stored big-endian. Other types are not written.

#include <cstdint>

// Bytes per sample of a type; 0 for a type that is not converted.
int asio_sample_bytes(int32_t type);

// Writes `frames` samples at `out`; false (nothing written) for a type that is not converted.
bool asio_convert(int32_t type, const float* in, int frames, void* out);
