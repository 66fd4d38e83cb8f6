#pragma once
// How column values travel between row members and the database: as bound parameters
// (KivDbValue), as SQL literals (for statements that are shown or logged) and back from result
// texts. Booleans are stored as 'T' or NULL, dates as UTC ISO-8601 text ending in "Z" and held in
// memory as local broken-down time, texts as the bytes the row hands over.

#include <ctime>
#include <string>

// One value bound to a statement parameter.
class KivDbValue {
 public:
  enum class Kind { Null, Integer, Text };

  static KivDbValue Null() { return KivDbValue(Kind::Null, 0, std::string()); }
  static KivDbValue Integer(long long value) {
    return KivDbValue(Kind::Integer, value, std::string());
  }
  static KivDbValue Text(std::string text) { return KivDbValue(Kind::Text, 0, std::move(text)); }

  Kind GetKind() const { return kind_; }
  long long GetInteger() const { return integer_; }
  const std::string& GetText() const { return text_; }

 private:
  KivDbValue(Kind kind, long long integer, std::string text)
      : kind_(kind), integer_(integer), text_(std::move(text)) {}

  Kind kind_;
  long long integer_;
  std::string text_;
};

// The record of "no date": every field zero.
std::tm kiv_no_date();
bool kiv_is_no_date(const std::tm& date);

// Reads "YYYY-MM-DDTHH:MM:SSZ" as UTC and answers it as local time; null, a text without the six
// numbers or a time that does not convert gives the no-date record.
std::tm kiv_parse_iso_date(const char* text);
// Writes a local time as its UTC "YYYY-MM-DDTHH:MM:SSZ" form (empty for the no-date record).
std::string kiv_format_iso_date(const std::tm& local_time);

// A text as an SQL literal: inside single quotes, each single quote doubled.
std::string kiv_db_quote_text(const std::string& text);

// The codec of one member type: Parse reads a result text (null for SQL NULL), Literal writes the
// SQL literal, Bind the bound parameter.
template <class T>
struct KivDbCodec;

template <>
struct KivDbCodec<int> {
  // Digits beyond the range of int give its nearest limit.
  static void Parse(const char* text, int* value);
  static std::string Literal(int value);
  static KivDbValue Bind(int value) { return KivDbValue::Integer(value); }
};

template <>
struct KivDbCodec<bool> {
  // True when the text starts with one of "TtYy1".
  static void Parse(const char* text, bool* value);
  static std::string Literal(bool value) { return value ? "'T'" : "NULL"; }
  static KivDbValue Bind(bool value) { return value ? KivDbValue::Text("T") : KivDbValue::Null(); }
};

template <>
struct KivDbCodec<std::tm> {
  static void Parse(const char* text, std::tm* value) { *value = kiv_parse_iso_date(text); }
  static std::string Literal(const std::tm& value);
  static KivDbValue Bind(const std::tm& value);
};

template <>
struct KivDbCodec<std::string> {
  static void Parse(const char* text, std::string* value) { value->assign(text ? text : ""); }
  static std::string Literal(const std::string& value) { return kiv_db_quote_text(value); }
  static KivDbValue Bind(const std::string& value) { return KivDbValue::Text(value); }
};
