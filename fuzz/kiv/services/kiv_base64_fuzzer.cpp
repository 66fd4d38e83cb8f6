// Base64 from state text (the keyboard's Scala scale): decoding must never read or write out of
// bounds, and whatever it accepts must be well-formed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kiv/services/kiv_text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> decoded;
  if (!kiv_base64_decode(text, decoded)) return 0;
  if (size % 4 != 0 || decoded.size() > size / 4 * 3) std::abort();
  // Text without '=' inside decodes to bytes that encode back to the same text.
  if (text.find('=') == std::string::npos) {
    std::string encoded;
    kiv_base64_encode(decoded.data(), decoded.size(), encoded);
    if (encoded != text) std::abort();
  }
  return 0;
}
