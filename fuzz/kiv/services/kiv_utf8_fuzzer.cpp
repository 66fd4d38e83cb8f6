// UTF-8 text from outside (library database, XML files) converted to the ANSI code page: the
// decoder must never read past the text, never yield a zero byte, and must give back exactly
// what the encoder wrote for every unit it accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kiv/services/kiv_utf8_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that ASan sees any read past the end.
  char* bytes = static_cast<char*>(std::malloc(size ? size : 1));
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(data[i]);

  const char* in = bytes;
  const char* const end = bytes + size;
  while (in < end) {
    const char* start = in;
    char16_t unit = 0;
    const int result = kiv_utf8_decode_char(in, end, unit);
    if (result == kKivUtf8Truncated) break;
    if (result > 0) {
      // Every accepted unit re-encodes to the bytes it came from (except four-byte forms,
      // which keep only their low 16 bits).
      if (unit == 0 && result != 1) std::abort();
      if (result < 4) {
        char encoded[3];
        char* out = encoded;
        const int count = kiv_utf8_encode_char(unit, out);
        if (count != result || std::string(encoded, count) != std::string(start, count)) std::abort();
      }
    } else if (in != start + 1 || unit != u'?') {
      std::abort();
    }
  }

  std::string ansi;
  KivUTF8Converter::Instance().Utf8ToAnsi(std::string(bytes, size), ansi);
  if (ansi.find('\0') != std::string::npos) std::abort();
  std::string utf8;
  KivUTF8Converter::Instance().AnsiToUtf8(ansi, utf8);
  std::free(bytes);
  return 0;
}
