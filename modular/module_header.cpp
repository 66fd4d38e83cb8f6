/*
 * Cuts a text into blank-separated fields and converts them one at a time. Each Read saves the
 * cursor, takes a field through NextField and, on failure, puts the cursor back and leaves the
 * destination untouched, so the same field can be tried as another kind.
 */
#include "modular/module_header.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The whole field as a number of type T: an optional sign, then what from_chars takes.
template <class T>
bool ParseWhole(const std::string& field, T* value) {
  const char* begin = field.data();
  const char* const end = begin + field.size();
  // from_chars refuses a leading '+', so it is skipped here; "+-5" keeps its '+' and fails instead
  // of reading as -5.
  if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-') ++begin;
  T parsed{};
  const std::from_chars_result result = std::from_chars(begin, end, parsed);
  // Stopping short of the end is a failure: "12.5" read as int stops at the '.'.
  if (result.ec != std::errc() || result.ptr != end) return false;
  *value = parsed;
  return true;
}

}  // namespace

std::string ModuleHeaderReader::NextField() {
  while (*cursor_ && IsBlank(*cursor_)) ++cursor_;
  const char* start = cursor_;
  while (*cursor_ && !IsBlank(*cursor_)) ++cursor_;
  return std::string(start, cursor_);
}

bool ModuleHeaderReader::Read(float* value) {
  const char* const start = cursor_;
  float parsed = 0;
  // from_chars accepts "inf" and "nan", hence the isfinite test.
  if (!ParseWhole(NextField(), &parsed) || !std::isfinite(parsed)) {
    cursor_ = start;
    return false;
  }
  *value = parsed;
  return true;
}

bool ModuleHeaderReader::Read(int* value) {
  const char* const start = cursor_;
  if (!ParseWhole(NextField(), value)) {
    cursor_ = start;
    return false;
  }
  return true;
}

bool ModuleHeaderReader::Read(char* name, size_t size) {
  const char* const start = cursor_;
  const std::string field = NextField();
  // A size of 0 would make size - 1 below wrap around.
  if (field.empty() || size == 0) {
    cursor_ = start;
    return false;
  }
  const size_t length = field.size() < size - 1 ? field.size() : size - 1;
  std::memcpy(name, field.data(), length);
  name[length] = '\0';
  return true;
}

bool ModuleHeaderReader::Read(std::string* name) {
  const char* const start = cursor_;
  std::string field = NextField();
  if (field.empty()) {
    cursor_ = start;
    return false;
  }
  *name = std::move(field);
  return true;
}
