/*
 * Checks and repairs names for the patch language, and builds, detects and strips the unique-id
 * prefix of a name. The work is done byte by byte on ASCII, and no state is kept here. The
 * reserved-word check runs the lower-casing and blank-folding helpers on a copy, so the caller's
 * text stays as it was. Building and detecting a prefix share one table of separator positions,
 * which keeps the two in step.
 */
#include "kiv/services/kiv_names.h"

#include "kiv/platform/kiv_platform_services.h"

namespace {
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// A leading '_' and UUID groups of 8, 4, 4 and 4 digits put the separators at 1 + 8 = 9, then 14,
// 19 and 24.
constexpr size_t kUuidSeparatorPositions[] = {9, 14, 19, 24};
}  // namespace

bool kiv_is_identifier(const std::string& text) {
  if (text.empty() || IsAsciiDigit(text[0])) return false;
  for (char c : text) {
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '_') return false;
  }
  return true;
}

void kiv_make_identifier(std::string& text) {
  if (text.empty()) {
    text = "_";
    return;
  }
  // The length never changes: "2nd osc" becomes "_nd_osc", and a multi-byte UTF-8 character
  // becomes one '_' per byte.
  for (size_t i = 0; i < text.size(); ++i) {
    const bool keeps = IsAsciiLetter(text[i]) || (i > 0 && IsAsciiDigit(text[i]));
    if (!keeps) text[i] = '_';
  }
}

bool kiv_is_reserved_name(const std::string& text) {
  static const char* const kReservedWords[] = {
      "print", "if",      "else", "while",  "return",    "int",      "float", "complex",
      "struct", "typedef", "main", "module", "proto_hom", "resonator", "power"};
  std::string folded = text;
  kiv_to_lower_ascii(folded);
  kiv_spaces_to_underscores(folded);
  for (const char* word : kReservedWords) {
    if (folded == word) return true;
  }
  return false;
}

void kiv_to_lower_ascii(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

void kiv_spaces_to_underscores(std::string& text) {
  for (char& c : text) {
    if (c == ' ') c = '_';
  }
}

void kiv_underscores_to_spaces(std::string& text) {
  for (char& c : text) {
    if (c == '_') c = ' ';
  }
}

void kiv_trim(std::string& text) {
  static const char kWhiteSpace[] = " \t\n\v\f\r";
  const size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  const size_t last = text.find_last_not_of(kWhiteSpace);
  text = text.substr(first, last - first + 1);
}

std::string kiv_make_uuid_prefix() {
  std::string prefix = "_" + kiv_platform_new_uuid_text();
  // The writes below need indices up to 24; a text of another length goes back with just the '_'
  // in front.
  if (prefix.size() != kKivUuidPrefixLength) return prefix;
  for (size_t position : kUuidSeparatorPositions) prefix[position] = '_';
  return prefix;
}

bool kiv_has_uuid_prefix(const std::string& text) {
  if (text.size() < kKivUuidPrefixLength || text[0] != '_') return false;
  for (size_t position : kUuidSeparatorPositions) {
    if (text[position] != '_') return false;
  }
  return true;
}

std::string kiv_strip_uuid_prefix(const std::string& text) {
  return kiv_has_uuid_prefix(text) ? text.substr(kKivUuidPrefixLength) : text;
}
