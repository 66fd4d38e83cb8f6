/*
 * Turns text and bytes into the forms that documents and exchange files carry, and reads some of
 * them back. The functions share no mutable state: each writes its result to the caller's object
 * or returns it. Percent-encoding goes through the UTF-8 converter first, while collation is left
 * to the platform layer.
 */
#include "kiv/services/kiv_text_encoding.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "kiv/services/kiv_utf8_converter.h"
#include "kiv/platform/kiv_platform_services.h"

void kiv_xml_escape(const std::string& text, std::string& out) {
  // The output is emptied before the input is read, so the two must not be the same string.
  out.clear();
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&apos;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

void kiv_copy_text(const std::string& text, std::string& out) { out = text; }

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for '=' too, so the decoder has to test for padding before it asks for a value.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

void kiv_percent_encode(const std::string& text, bool is_utf8, std::string& out) {
  out.clear();
  std::string utf8;
  if (is_utf8) {
    utf8 = text;
  } else {
    KivUTF8Converter::Instance().AnsiToUtf8(text, utf8);
  }
  for (char c : utf8) {
    // The blank (32) becomes "%20"; the UTF-8 bytes C3 A9 are negative as signed chars and become
    // "%C3%A9".
    if (static_cast<signed char>(c) < 33 || c == '%') {
      // Unsigned, so that the shift gives 0 to 15; a negative char would index outside the digit
      // table.
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0x0F];
    } else {
      out += c;
    }
  }
}

void kiv_base64_encode(const uint8_t* bytes, size_t count, std::string& out) {
  out.clear();
  // Four characters for each group begun: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((count + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= count; i += 3) {
    const uint32_t group = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
    out += kBase64Alphabet[(group >> 18) & 0x3F];
    out += kBase64Alphabet[(group >> 12) & 0x3F];
    out += kBase64Alphabet[(group >> 6) & 0x3F];
    out += kBase64Alphabet[group & 0x3F];
  }
  const size_t remainder = count - i;
  if (remainder == 0) return;
  // The missing bytes count as zero bits: the single byte 4D gives the values 19 and 16, hence
  // "TQ==".
  uint32_t group = uint32_t(bytes[i]) << 16;
  if (remainder == 2) group |= uint32_t(bytes[i + 1]) << 8;
  out += kBase64Alphabet[(group >> 18) & 0x3F];
  out += kBase64Alphabet[(group >> 12) & 0x3F];
  out += remainder == 2 ? kBase64Alphabet[(group >> 6) & 0x3F] : '=';
  out += '=';
}

bool kiv_base64_decode(const std::string& text, std::vector<uint8_t>& out) {
  if (text.size() % 4 != 0) return false;
  const size_t groups = text.size() / 4;
  out.assign(groups * 3, 0);
  bool ended = false;
  for (size_t g = 0; g < groups && !ended; ++g) {
    uint32_t bits = 0;
    int sextets = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[g * 4 + k];
      if (c == '=') {
        ended = true;
        break;
      }
      const int value = Base64Value(c);
      // By now out has its full size and may hold decoded groups, so a caller must not use it
      // after false.
      if (value < 0) return false;
      bits = (bits << 6) | uint32_t(value);
      ++sextets;
    }
    // Each complete byte among the sextets read goes out; the rest of the group stays 0.
    bits <<= 6 * (4 - sextets);
    // "TQ==" has two sextets, 12 bits, so one whole byte (4D) goes out and the 4 spare bits are
    // dropped.
    const int bytes = sextets * 6 / 8;
    for (int b = 0; b < bytes; ++b) out[g * 3 + b] = uint8_t(bits >> (16 - 8 * b));
  }
  size_t length = groups * 3;
  if (!text.empty() && text.back() == '=') {
    --length;
    if (text.size() >= 2 && text[text.size() - 2] == '=') --length;
  }
  out.resize(length);
  return true;
}

void kiv_split(const std::string& text, char separator, std::vector<std::string>& out) {
  out.clear();
  if (text.empty()) return;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == separator) {
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // After a trailing separator start equals the size, for which substr gives an empty field: "a,"
  // splits into "a" and "".
  out.push_back(text.substr(start));
}

int kiv_collate_compare(const std::string& a, const std::string& b) {
  return kiv_platform_collate_compare(a, b);
}

int kiv_atoi(const char* text) {
  // The text must not be null. "3000000000" fits long long and is then limited to 2147483647.
  const long long value = std::strtoll(text, nullptr, 10);  // saturates instead of overflowing
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

char* kiv_strdup(const char* text) {
  if (!text) return nullptr;
  const size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}
