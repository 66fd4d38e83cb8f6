#pragma once
// A block of bytes and its self-describing compressed form: a 16-byte text header "KIVZ", a
// blank and the plain size in decimal, padded with blanks (no terminating zero), followed by the
// zlib stream. The host shells keep their saved state chunks in this form. The object owns both
// copies of its last conversion.

#include <cstdint>

class KivCompressedBuffer {
 public:
  static constexpr int kHeaderSize = 16;
  // The largest plain size a packed block may declare (outside input).
  static constexpr int kMaxPlainSize = 64 * 1024 * 1024;

  KivCompressedBuffer() = default;
  virtual ~KivCompressedBuffer() { Clear(); }
  KivCompressedBuffer(const KivCompressedBuffer&) = delete;
  KivCompressedBuffer& operator=(const KivCompressedBuffer&) = delete;

  // Empties the object, then packs a copy of the data. Returns the packed block (owned by the
  // object; PackedSize bytes), or null for no data, a size of 0 or a zlib failure.
  const uint8_t* Compress(const void* data, int size);

  // Empties the object, then unpacks a copy of a packed block. Returns the plain data (owned by
  // the object; PlainSize bytes), or null unless the block holds a 16-byte header with the
  // magic and a plain size of 1 to kMaxPlainSize in plain digits, followed by a zlib stream
  // that expands to exactly that size.
  const uint8_t* Decompress(const void* data, int size);

  // Frees both copies.
  void Clear();

  const uint8_t* PlainData() const { return plain_; }
  int PlainSize() const { return plain_size_; }
  const uint8_t* PackedData() const { return packed_; }
  int PackedSize() const { return packed_size_; }

 private:
  uint8_t* plain_ = nullptr;
  int plain_size_ = 0;
  uint8_t* packed_ = nullptr;
  int packed_size_ = 0;
};
