#include "kiv/services/kiv_utf8_converter.h"

#include <cstdint>
#include <cstring>

#include "kiv/platform/kiv_platform_services.h"

int kiv_utf8_encode_char(char16_t unit, char*& out) {
  const unsigned u = unit;
  if (u < 0x80) {
    *out++ = static_cast<char>(u);
    return 1;
  }
  if (u < 0x800) {
    *out++ = static_cast<char>(0xC0 | (u >> 6));
    *out++ = static_cast<char>(0x80 | (u & 0x3F));
    return 2;
  }
  *out++ = static_cast<char>(0xE0 | ((u >> 12) & 0x0F));
  *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
  *out++ = static_cast<char>(0x80 | (u & 0x3F));
  return 3;
}

namespace {
int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC0 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  return 0;
}

// The smallest character each length may carry; anything below is an overlong form.
constexpr uint32_t kMinimumForLength[5] = {0, 0, 0x80, 0x800, 0x10000};
}  // namespace

int kiv_utf8_decode_char(const char*& in, const char* end, char16_t& unit) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(in);
  const int length = SequenceLength(bytes[0]);
  auto refuse = [&]() {
    unit = u'?';
    ++in;
    return kKivUtf8Invalid;
  };
  if (length == 0) return refuse();
  if (end - in < length) return kKivUtf8Truncated;
  if (length == 1) {
    unit = bytes[0];
    ++in;
    return 1;
  }
  // The lead byte keeps its 7 - length low bits, each continuation byte six.
  uint32_t value = bytes[0] & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return refuse();
    value = (value << 6) | (bytes[i] & 0x3F);
  }
  // An overlong form could smuggle a zero (C0 80) past code that stops at the first zero byte;
  // so could a character whose low 16 bits are zero (U+10000).
  if (value < kMinimumForLength[length] || (value & 0xFFFF) == 0) return refuse();
  unit = static_cast<char16_t>(value & 0xFFFF);
  in += length;
  return length;
}

KivUTF8Converter& KivUTF8Converter::Instance() {
  static KivUTF8Converter instance;
  return instance;
}

void KivUTF8Converter::AnsiToUtf8(const std::string& ansi, std::string& utf8) const {
  utf8.clear();
  if (ansi.empty()) return;
  std::u16string wide;
  if (!kiv_platform_ansi_to_wide(ansi, &wide)) return;
  char buffer[3];
  for (char16_t unit : wide) {
    if (unit == 0) break;
    char* out = buffer;
    const int count = kiv_utf8_encode_char(unit, out);
    utf8.append(buffer, count);
  }
}

void KivUTF8Converter::Utf8ToAnsi(const std::string& utf8, std::string& ansi) const {
  ansi.clear();
  if (utf8.empty()) return;
  const char* in = utf8.c_str();
  const char* const end = in + std::strlen(in);
  // Every step consumes at least one byte, so the loop ends at the end of the text.
  while (in < end) {
    char16_t unit = 0;
    if (kiv_utf8_decode_char(in, end, unit) == kKivUtf8Truncated) break;
    ansi += kiv_platform_wide_unit_to_ansi(unit);
  }
}

namespace {
// The capitals of the ANSI code page that fold to the byte 0x20 above them.
bool FoldsToSmallLetter(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return true;
  static const unsigned char kAccentedCapitals[] = {
      0xC1, 0xC9, 0xCD, 0xD3, 0xDA,  // acute
      0xC0, 0xC8, 0xCC, 0xD2, 0xD9,  // grave
      0xC2, 0xCA, 0xCE, 0xD4, 0xDB,  // circumflex
      0xC4, 0xCB, 0xCF, 0xD6, 0xDC,  // diaeresis
      0xC7, 0xD1, 0xC3, 0xD5,        // cedilla, tilde
  };
  for (unsigned char capital : kAccentedCapitals) {
    if (c == capital) return true;
  }
  return false;
}
}  // namespace

void KivUTF8Converter::AnsiToLowerUtf8(const std::string& ansi, std::string& utf8) const {
  std::string lower = ansi;
  for (char& c : lower) {
    if (FoldsToSmallLetter(static_cast<unsigned char>(c))) c = static_cast<char>(c + 0x20);
  }
  AnsiToUtf8(lower, utf8);
}

void KivUTF8Converter::FoldUtf8(const std::string& utf8, std::string& folded) const {
  folded = utf8;
  for (size_t i = 0; i < folded.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(folded[i]);
    if (c >= 'A' && c <= 'Z') {
      folded[i] = static_cast<char>(c + 0x20);
    } else if (c == 0xC3 && i + 1 < folded.size()) {
      // U+00C0..U+00FF: the continuation byte is the Latin-1 code less 0x40.
      const unsigned next = static_cast<unsigned char>(folded[i + 1]);
      if (next < 0x80 || next > 0xBF) continue;
      if (FoldsToSmallLetter(static_cast<unsigned char>(next + 0x40))) {
        folded[i + 1] = static_cast<char>(next + 0x20);
      }
      ++i;
    }
  }
}
