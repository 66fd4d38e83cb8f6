#include "vek/vek_state_chunk.h"

#include <cstring>

#include "kiv/services/kiv_compressed_buffer.h"

VekChunkForm vek_state_chunk_form(const void* data, int size) {
  const char* bytes = static_cast<const char*>(data);
  if (bytes && size > 4 && std::memcmp(bytes, "KIVZ", 4) == 0) return VekChunkForm::kCompressed;
  if (bytes && size > 4 && std::memcmp(bytes, "VEK", 3) == 0) return VekChunkForm::kLegacyBank;
  return VekChunkForm::kPlainText;
}

bool vek_unpack_state_chunk(const void* data, int size, std::string& text) {
  text.clear();
  KivCompressedBuffer buffer;
  const uint8_t* plain = buffer.Decompress(data, size);
  if (!plain) return false;
  const char* chars = reinterpret_cast<const char*>(plain);
  text.assign(chars, strnlen(chars, static_cast<size_t>(buffer.PlainSize())));
  return true;
}

bool vek_pack_state_chunk(const std::string& text, KivCompressedBuffer& buffer) {
  if (text.size() >= size_t(KivCompressedBuffer::kMaxPlainSize)) {
    buffer.Clear();
    return false;
  }
  return buffer.Compress(text.c_str(), static_cast<int>(text.size()) + 1) != nullptr;
}
