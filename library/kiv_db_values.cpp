/*
 * Converts ints, booleans, dates and texts between row members and their database forms. Dates go
 * through time_t both ways: parsing turns UTC fields into seconds and then into local fields, and
 * formatting reverses this. The date codec's Literal and Bind share kiv_format_iso_date, whose
 * empty result they turn into SQL NULL.
 */
#include "library/kiv_db_values.h"

#include <cstdio>
#include <cstdlib>

#include "kiv/services/kiv_text_encoding.h"

namespace {

// The C library's UTC and local conversions differ in name between the Windows runtime and
// POSIX.
time_t utc_to_seconds(std::tm* utc) {
#ifdef _WIN32
  return _mkgmtime(utc);
#else
  return timegm(utc);
#endif
}

bool seconds_to_local(time_t seconds, std::tm* local) {
#ifdef _WIN32
  const std::tm* result = localtime(&seconds);  // per-thread buffer in the Windows runtime
  if (!result) return false;
  *local = *result;
  return true;
#else
  return localtime_r(&seconds, local) != nullptr;
#endif
}

bool seconds_to_utc(time_t seconds, std::tm* utc) {
#ifdef _WIN32
  const std::tm* result = gmtime(&seconds);
  if (!result) return false;
  *utc = *result;
  return true;
#else
  return gmtime_r(&seconds, utc) != nullptr;
#endif
}

}  // namespace

std::tm kiv_no_date() {
  std::tm date{};
  return date;
}

// Only the year decides: tm_year counts from 1900, so a date in 1900 also reads as no date.
bool kiv_is_no_date(const std::tm& date) { return date.tm_year == 0; }

std::tm kiv_parse_iso_date(const char* text) {
  if (!text) return kiv_no_date();
  unsigned year, month, day, hour, minute, second;
  // The count covers the six numbers alone, so a text lacking the final Z is accepted too.
  if (std::sscanf(text, "%4u-%2u-%2uT%2u:%2u:%2uZ", &year, &month, &day, &hour, &minute,
                  &second) != 6) {
    return kiv_no_date();
  }
  std::tm utc{};
  // tm counts years from 1900 and months from 0: 2024-03 is stored as 124 and 2.
  utc.tm_year = static_cast<int>(year) - 1900;
  utc.tm_mon = static_cast<int>(month) - 1;
  utc.tm_mday = static_cast<int>(day);
  utc.tm_hour = static_cast<int>(hour);
  utc.tm_min = static_cast<int>(minute);
  utc.tm_sec = static_cast<int>(second);
  const time_t seconds = utc_to_seconds(&utc);
  std::tm local{};
  if (seconds == static_cast<time_t>(-1) || !seconds_to_local(seconds, &local)) {
    return kiv_no_date();
  }
  return local;
}

std::string kiv_format_iso_date(const std::tm& local_time) {
  if (kiv_is_no_date(local_time)) return std::string();
  // mktime normalizes the record it is given, hence the copy. The copied tm_isdst tells it which
  // of the two passes is meant when clocks go back and an hour repeats.
  std::tm local = local_time;
  const time_t seconds = std::mktime(&local);
  std::tm utc{};
  if (seconds == static_cast<time_t>(-1) || !seconds_to_utc(seconds, &utc)) return std::string();
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ",
                static_cast<unsigned>(utc.tm_year + 1900), static_cast<unsigned>(utc.tm_mon + 1),
                static_cast<unsigned>(utc.tm_mday), static_cast<unsigned>(utc.tm_hour),
                static_cast<unsigned>(utc.tm_min), static_cast<unsigned>(utc.tm_sec));
  return text;
}

std::string kiv_db_quote_text(const std::string& text) {
  std::string literal = "'";
  for (char c : text) {
    // O'Neil becomes 'O''Neil'; a lone quote would end the literal early.
    if (c == '\'') literal += '\'';
    literal += c;
  }
  literal += '\'';
  return literal;
}

void KivDbCodec<int>::Parse(const char* text, int* value) { *value = text ? kiv_atoi(text) : 0; }

std::string KivDbCodec<int>::Literal(int value) { return std::to_string(value); }

// The first character alone counts: "True" and "10" give true, "0", empty and null give false.
void KivDbCodec<bool>::Parse(const char* text, bool* value) {
  *value = text && text[0] != '\0' && std::string("TtYy1").find(text[0]) != std::string::npos;
}

std::string KivDbCodec<std::tm>::Literal(const std::tm& value) {
  const std::string text = kiv_format_iso_date(value);
  // The formatted date holds no single quotes, so none need doubling.
  return text.empty() ? "NULL" : "'" + text + "'";
}

KivDbValue KivDbCodec<std::tm>::Bind(const std::tm& value) {
  const std::string text = kiv_format_iso_date(value);
  return text.empty() ? KivDbValue::Null() : KivDbValue::Text(text);
}
