#include "kiv/services/kiv_compressed_buffer.h"

#include <zlib.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr char kMagic[4] = {'K', 'I', 'V', 'Z'};
// The size field starts behind the magic and its blank and has at most 11 characters.
constexpr int kSizeFieldStart = 5;
constexpr int kSizeFieldMaxLength = 11;

uint8_t* CopyOf(const void* data, size_t size) {
  auto* copy = static_cast<uint8_t*>(std::malloc(size));
  if (copy) std::memcpy(copy, data, size);
  return copy;
}

// The plain size declared by a header: plain digits up to a blank (or the end of the field),
// 1 to the maximum; 0 for anything else.
int DeclaredPlainSize(const uint8_t* header) {
  long long value = 0;
  int digits = 0;
  for (int i = kSizeFieldStart; i < kSizeFieldStart + kSizeFieldMaxLength; ++i) {
    const char c = static_cast<char>(header[i]);
    if (c == ' ') break;
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    ++digits;
  }
  if (digits == 0 || value > KivCompressedBuffer::kMaxPlainSize) return 0;
  return static_cast<int>(value);
}
}  // namespace

void KivCompressedBuffer::Clear() {
  std::free(plain_);
  std::free(packed_);
  plain_ = packed_ = nullptr;
  plain_size_ = packed_size_ = 0;
}

const uint8_t* KivCompressedBuffer::Compress(const void* data, int size) {
  Clear();
  if (!data || size <= 0) return nullptr;
  // Room for the header and zlib's worst case (more than compressBound asks for).
  const size_t room = size_t(size) + size_t(size) / 1000 + 29;
  if (room > size_t(INT_MAX)) return nullptr;
  plain_ = CopyOf(data, size_t(size));
  packed_ = static_cast<uint8_t*>(std::malloc(room));
  if (!plain_ || !packed_) {
    Clear();
    return nullptr;
  }
  plain_size_ = size;
  uLongf packed_length = static_cast<uLongf>(room - kHeaderSize);
  if (compress(packed_ + kHeaderSize, &packed_length, plain_, static_cast<uLong>(size)) != Z_OK) {
    std::free(packed_);
    packed_ = nullptr;
    packed_size_ = 0;
    return nullptr;
  }
  char header[kHeaderSize + 1];
  std::memset(header, ' ', kHeaderSize);
  const int written = std::snprintf(header, sizeof header, "KIVZ %d", size);
  header[written] = ' ';  // the header has no terminating zero
  std::memcpy(packed_, header, kHeaderSize);
  packed_size_ = static_cast<int>(packed_length) + kHeaderSize;
  return packed_;
}

const uint8_t* KivCompressedBuffer::Decompress(const void* data, int size) {
  Clear();
  if (!data || size <= 0) return nullptr;
  packed_ = CopyOf(data, size_t(size));
  if (!packed_) return nullptr;
  packed_size_ = size;
  if (size < kHeaderSize || std::memcmp(packed_, kMagic, sizeof kMagic) != 0) return nullptr;
  const int declared = DeclaredPlainSize(packed_);
  if (declared == 0) return nullptr;
  plain_ = static_cast<uint8_t*>(std::malloc(size_t(declared)));
  if (!plain_) return nullptr;
  uLongf plain_length = static_cast<uLongf>(declared);
  const int status = uncompress(plain_, &plain_length, packed_ + kHeaderSize,
                                static_cast<uLong>(size - kHeaderSize));
  if (status != Z_OK || plain_length != uLongf(declared)) {
    std::free(plain_);
    plain_ = nullptr;
    plain_size_ = 0;
    return nullptr;
  }
  plain_size_ = declared;
  return plain_;
}
