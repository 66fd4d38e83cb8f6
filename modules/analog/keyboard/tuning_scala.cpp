#include "modules/analog/keyboard/tuning_scala.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <vector>

#include "kiv/services/kiv_text_encoding.h"
#include "modular/parameter_text.h"

namespace {

// A degree beyond this many cents (over 800 octaves), or a reference pitch beyond this many
// octaves, is no tuning; refusing them keeps every pitch of the table finite.
constexpr double kMaxAbsCents = 1.0e6;
constexpr double kMaxAbsReferencePitch = 128;

bool IsReferencePitch(double pitch) { return std::fabs(pitch) <= kMaxAbsReferencePitch; }

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text between the first and after the last non-blank character.
void Trim(const std::string& line, size_t* begin, size_t* end) {
  *begin = 0;
  *end = line.size();
  while (*begin < *end && IsBlank(line[*begin])) ++*begin;
  while (*end > *begin && IsBlank(line[*end - 1])) --*end;
}

// Whole-number digits as a double (a number too large to be finite becomes infinity).
double DigitsValue(const char* p, const char* end) {
  double value = 0;
  for (; p < end; ++p) value = value * 10 + (*p - '0');
  return value;
}

// The count line: blanks around decimal digits only; an empty line counts as 0.
bool ParseCount(const std::string& line, int* count) {
  size_t begin, end;
  Trim(line, &begin, &end);
  int64_t value = 0;
  for (size_t i = begin; i < end; ++i) {
    if (!IsDigit(line[i])) return false;
    value = std::min<int64_t>(value * 10 + (line[i] - '0'), INT32_MAX);
  }
  *count = static_cast<int>(value);
  return true;
}

enum class DegreeResult { kValue, kNothing, kMalformed };

// One degree line: an optional '-', then digits with at most one '.' (cents) or '/' (a ratio; a
// whole number n is n/1). Whatever follows the number is ignored, as the format allows.
DegreeResult ParseDegree(const std::string& line, double* cents) {
  size_t begin, end;
  Trim(line, &begin, &end);
  if (begin == end) return DegreeResult::kNothing;
  const bool negative = line[begin] == '-';
  if (negative && ++begin == end) return DegreeResult::kNothing;

  const char* p = line.data() + begin;
  const char* const stop = line.data() + end;
  const char* const whole_begin = p;
  while (p < stop && IsDigit(*p)) ++p;
  const char* const whole_end = p;
  const char separator = p < stop && (*p == '.' || *p == '/') ? *p : '\0';
  const char* part_begin = separator ? ++p : p;
  while (p < stop && IsDigit(*p)) ++p;
  const char* const part_end = p;
  if (whole_begin == whole_end && part_begin == part_end) return DegreeResult::kMalformed;

  double value;
  if (separator == '.') {
    // Fraction digits beyond double precision change nothing; they are read but not scaled.
    double fraction = 0;
    double scale = 1;
    for (const char* q = part_begin; q < part_end && scale < 1e18; ++q) {
      fraction = fraction * 10 + (*q - '0');
      scale *= 10;
    }
    value = DigitsValue(whole_begin, whole_end) + fraction / scale;
    if (negative) value = -value;
  } else {
    if (negative) return DegreeResult::kMalformed;
    const double numerator = DigitsValue(whole_begin, whole_end);
    const double denominator = part_begin == part_end ? 1.0 : DigitsValue(part_begin, part_end);
    if (!(numerator > 0) || !(denominator > 0)) return DegreeResult::kMalformed;
    value = 1200.0 * (std::log2(numerator) - std::log2(denominator));
  }
  if (!std::isfinite(value) || std::fabs(value) > kMaxAbsCents) return DegreeResult::kMalformed;
  *cents = value;
  return DegreeResult::kValue;
}

// Editors on Windows may begin a text file with the UTF-8 byte order mark; it would hide a
// comment mark at the start of the first line.
void SkipByteOrderMark(std::istream& stream) {
  for (const int expected : {0xEF, 0xBB, 0xBF}) {
    if (stream.peek() != expected) return;
    stream.get();
  }
}

// The part of the path after its last separator ('\' or '/').
const char* LastComponent(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

// Reads whitespace-separated fields of a decoded state text.
class StateReader {
 public:
  StateReader(const char* text, size_t length) : p_(text), end_(text + length) {}

  bool StartsWith(const char* head) const {
    const size_t n = std::strlen(head);
    return static_cast<size_t>(end_ - p_) >= n && std::memcmp(p_, head, n) == 0;
  }
  void SkipWord() {
    SkipBlanks();
    while (p_ < end_ && !IsBlank(*p_)) ++p_;
  }
  void SkipOne() {
    if (p_ < end_) ++p_;
  }
  // Up to `length` characters (fewer at the end of the text).
  size_t Take(size_t length, const char** start) {
    *start = p_;
    const size_t taken = std::min(length, static_cast<size_t>(end_ - p_));
    p_ += taken;
    return taken;
  }
  // The next word as a number; false at the end or for a word without a number.
  bool Number(double* value) {
    SkipBlanks();
    const char* const word = p_;
    while (p_ < end_ && !IsBlank(*p_)) ++p_;
    if (word == p_) return false;
    const std::string text(word, p_);
    // A word must begin like a number; parameter_parse_number reads any other word as 0.
    const char c = text[0];
    if (!IsDigit(c) && c != '-' && c != '+' && c != '.') return false;
    return parameter_parse_number(text, value);
  }

 private:
  void SkipBlanks() {
    while (p_ < end_ && IsBlank(*p_)) ++p_;
  }
  const char* p_;
  const char* end_;
};

int ClampToInt(double value, int low, int high) {
  if (!(value >= low)) return low;  // also NaN
  if (value > high) return high;
  return static_cast<int>(value);
}

}  // namespace

bool CTuningScala::ReadLine(std::istream& stream, std::string& line) {
  line.clear();
  for (;;) {
    if (!stream.good()) return false;
    int c = stream.get();
    if (c == std::char_traits<char>::eof()) return false;
    const bool comment = c == '!';
    // Read to the line end, keeping at most kMaxLineBytes of a line that is not a comment.
    while (c != std::char_traits<char>::eof() && c != '\n') {
      if (!comment && line.size() < kMaxLineBytes) line.push_back(static_cast<char>(c));
      c = stream.get();
    }
    if (!comment) return true;
  }
}

bool CTuningScala::Load(std::istream& stream, const std::string& path) {
  Clear();
  std::string line;
  int count = 0;
  SkipByteOrderMark(stream);
  if (!ReadLine(stream, line)) return false;  // the description, not kept
  if (!ReadLine(stream, line) || !ParseCount(line, &count) || count > kMaxDegrees) return false;
  // The degrees go to a local table, so a failure half-way leaves nothing half-read.
  std::vector<float> cents;
  cents.reserve(static_cast<size_t>(count));
  while (static_cast<int>(cents.size()) < count && ReadLine(stream, line)) {
    double value = 0;
    switch (ParseDegree(line, &value)) {
      case DegreeResult::kValue: cents.push_back(static_cast<float>(value)); break;
      case DegreeResult::kNothing: break;
      case DegreeResult::kMalformed: return false;
    }
  }
  if (static_cast<int>(cents.size()) < count) return false;
  std::copy(cents.begin(), cents.end(), cents_);
  degree_count_ = count;
  const char* name = LastComponent(path);
  SetName(name, std::strlen(name));
  return true;
}

bool CTuningScala::LoadFile(const std::string& path) {
  // The file system's own path type opens wide names on Windows.
  std::ifstream stream(std::filesystem::u8path(path), std::ios::binary);
  if (!stream.is_open()) {
    Clear();
    return false;
  }
  return Load(stream, path);
}

void CTuningScala::FillPitchTable(float* pitches) const {
  const int count = degree_count_;
  if (count <= 0) {
    std::fill(pitches, pitches + kTuningNoteCount, reference_pitch_);
    return;
  }
  // Degree d of octave k lies at k * period + cents[d - 1]/1200; degree 0 is the reference.
  const double period = cents_[count - 1] / 1200.0;
  int index = count - reference_note_ % count;
  int octave = 0;
  double raw[kTuningNoteCount];
  for (int note = 0; note < kTuningNoteCount; ++note) {
    if (index >= count) {
      index = 0;
      ++octave;
    }
    const double degree = index == 0 ? 0.0 : cents_[index - 1] / 1200.0;
    raw[note] = octave * period + degree;
    ++index;
  }
  const double shift = reference_pitch_ - raw[reference_note_];
  for (int note = 0; note < kTuningNoteCount; ++note) {
    pitches[note] = static_cast<float>(raw[note] + shift);
  }
}

std::string CTuningScala::GetStateText() const {
  std::string text = "Version 2 \n";
  text += std::to_string(std::strlen(name_)) + ' ' + name_ + '\n';
  text += std::to_string(reference_note_) + '\n';
  text += parameter_value_text(reference_pitch_) + '\n';
  text += std::to_string(degree_count_) + '\n';
  for (int i = 0; i < degree_count_; ++i) text += parameter_value_text(cents_[i]) + '\n';
  std::string encoded;
  kiv_base64_encode(reinterpret_cast<const uint8_t*>(text.data()), text.size(), encoded);
  return encoded;
}

bool CTuningScala::SetStateText(const std::string& text) {
  Clear();
  reference_note_ = 60;
  reference_pitch_ = 0;
  std::vector<uint8_t> decoded;
  if (!kiv_base64_decode(text, decoded)) return false;
  StateReader reader(reinterpret_cast<const char*>(decoded.data()), decoded.size());
  if (reader.StartsWith("Version 2")) {
    reader.SkipWord();
    reader.SkipWord();
    double length = 0;
    if (!reader.Number(&length)) return true;
    reader.SkipOne();
    const char* name = nullptr;
    const size_t taken = reader.Take(static_cast<size_t>(ClampToInt(length, 0, INT32_MAX)), &name);
    SetName(name, taken);
  }
  double note = 0, pitch = 0, count = 0;
  if (!reader.Number(&note)) return true;
  reference_note_ = ClampToInt(note, 0, kTuningNoteCount - 1);
  if (!reader.Number(&pitch)) return true;
  if (IsReferencePitch(pitch)) reference_pitch_ = static_cast<float>(pitch);
  if (!reader.Number(&count)) return true;
  const int wanted = ClampToInt(count, 0, kMaxDegrees);
  double value = 0;
  while (degree_count_ < wanted && reader.Number(&value) && std::fabs(value) <= kMaxAbsCents) {
    cents_[degree_count_++] = static_cast<float>(value);
  }
  return true;
}

void CTuningScala::SetReference(int note, float pitch) {
  reference_note_ = std::clamp(note, 0, kTuningNoteCount - 1);
  if (IsReferencePitch(pitch)) reference_pitch_ = pitch;
}

float CTuningScala::GetCents(int degree) const {
  if (degree <= 0 || degree > degree_count_) return 0;
  return cents_[degree - 1];
}

void CTuningScala::Clear() {
  degree_count_ = 0;
  name_[0] = '\0';
}

void CTuningScala::SetName(const char* text, size_t length) {
  if (length > static_cast<size_t>(kMaxNameBytes)) {
    // Cut before a UTF-8 continuation byte, so the name stays whole characters.
    length = kMaxNameBytes;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(name_, text, length);
  name_[length] = '\0';
}
