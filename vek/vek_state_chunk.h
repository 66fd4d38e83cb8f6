#pragma once
// The forms in which hosts hand a saved state back: the compressed state document ("KIVZ"
// header and zlib data, as written), a legacy "VEK" text bank, or the plain state document.

#include <string>

enum class VekChunkForm { kCompressed, kLegacyBank, kPlainText };

// "KIVZ" with more than 4 bytes is compressed; else "VEK" with more than 4 bytes is a legacy
// bank; anything else is taken as plain state text.
VekChunkForm vek_state_chunk_form(const void* data, int size);

// The state text of a compressed chunk, up to its terminating zero: false (and an empty text)
// unless the toolkit's compressed buffer accepts the chunk.
bool vek_unpack_state_chunk(const void* data, int size, std::string& text);

class KivCompressedBuffer;

// The state text with its terminating zero, compressed into the buffer (which keeps the chunk
// until its next use): false when the text is too large or compression fails.
bool vek_pack_state_chunk(const std::string& text, KivCompressedBuffer& buffer);
