/*
 * Writes and reads numbers with std::to_chars and std::from_chars, which ignore the process's
 * locale. The three formatting functions share ToChars, and the parser handles white space, sign
 * and hex prefix itself before from_chars reads the digits.
 */
#include "modular/parameter_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>

namespace {

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string ToChars(double value, std::chars_format format, int precision) {
  char buffer[400];  // the widest fixed double (1e308 with decimals) fits
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  // A result too long for the buffer becomes an empty text.
  if (result.ec != std::errc()) return std::string();
  // to_chars writes no terminating null, so the end pointer sets the length.
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string parameter_value_text(float value) {
  return ToChars(value, std::chars_format::general, 6);
}

std::string format_fixed(double value, int decimals) {
  return ToChars(value, std::chars_format::fixed, decimals);
}

std::string format_general(double value, int significant_digits) {
  return ToChars(value, std::chars_format::general, significant_digits);
}

bool parameter_parse_number(const std::string& text, double* value) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end && IsCSpace(*p)) ++p;

  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    // from_chars rejects a leading plus, so the sign is taken here and applied at the end.
    negative = *p == '-';
    ++p;
  }
  std::chars_format format = std::chars_format::general;
  // from_chars expects hex digits without their prefix. Without a digit after the x, "0x" is read
  // as decimal 0.
  if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
      std::isxdigit(static_cast<unsigned char>(p[2]))) {
    format = std::chars_format::hex;
    p += 2;
  }
  // from_chars takes no sign of its own after ours: "--1" and "+-1" are no numbers, as for atof.
  double parsed = 0;
  if (p < end && *p != '+' && *p != '-') {
    const std::from_chars_result result = std::from_chars(p, end, parsed, format);
    if (result.ec == std::errc::result_out_of_range) return false;
    if (result.ec != std::errc()) parsed = 0;
  }
  // from_chars also accepts "inf" and "nan", which are refused here.
  if (!std::isfinite(parsed)) return false;
  *value = negative ? -parsed : parsed;
  return true;
}
