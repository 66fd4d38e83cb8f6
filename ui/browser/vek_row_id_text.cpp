/*
 * Writes row ids as one line of text and reads them back in a single pass from left to right. The
 * reader stops at the first token it can't take and returns the ids read so far.
 */
#include "ui/browser/vek_row_id_text.h"

#include <cctype>
#include <climits>

std::string vek_row_id_text(const std::string& library_identity, const std::vector<int>& ids) {
  // The identity must hold no whitespace, because the reader ends it at the first blank.
  std::string text = "#" + library_identity + " ";
  for (int id : ids) text += std::to_string(id) + " ";
  return text;
}

namespace {
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

VekRowIdText vek_parse_row_id_text(const std::string& text) {
  VekRowIdText parsed;
  size_t at = 0;
  auto skip_space = [&] {
    while (at < text.size() && IsSpace(text[at])) ++at;
  };
  skip_space();
  if (at < text.size() && text[at] == '#') {
    const size_t start = ++at;
    while (at < text.size() && !IsSpace(text[at])) ++at;
    parsed.library_identity = text.substr(start, at - start);
  }
  for (;;) {
    skip_space();
    if (at >= text.size() || !IsDigit(text[at])) break;
    long long value = 0;
    while (at < text.size() && IsDigit(text[at])) {
      value = value * 10 + (text[at++] - '0');
      // Tested after each digit, so value never passes INT_MAX * 10 + 9, which a long long holds.
      if (value > INT_MAX) return parsed;  // no row has such an id: the rest is not read
    }
    if (at < text.size() && !IsSpace(text[at])) break;  // "12x" is no id
    parsed.ids.push_back(static_cast<int>(value));
  }
  return parsed;
}
