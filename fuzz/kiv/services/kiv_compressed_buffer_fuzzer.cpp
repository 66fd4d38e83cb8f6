// A host's saved state chunk arrives as a packed block: whatever it holds, unpacking must stay in
// bounds, refuse what it cannot trust, and give exactly the declared size when it succeeds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kiv/services/kiv_compressed_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KivCompressedBuffer buffer;
  const uint8_t* plain = buffer.Decompress(data, static_cast<int>(size));
  if (!plain) {
    if (buffer.PlainSize() != 0) std::abort();
    return 0;
  }
  if (buffer.PlainSize() <= 0 || buffer.PlainSize() > KivCompressedBuffer::kMaxPlainSize) std::abort();
  // What unpacked packs again and unpacks to the same bytes.
  KivCompressedBuffer again;
  const uint8_t* packed = again.Compress(plain, buffer.PlainSize());
  if (!packed) std::abort();
  KivCompressedBuffer check;
  const uint8_t* round = check.Decompress(packed, again.PackedSize());
  if (!round || check.PlainSize() != buffer.PlainSize() ||
      std::memcmp(round, plain, size_t(buffer.PlainSize())) != 0) {
    std::abort();
  }
  return 0;
}
