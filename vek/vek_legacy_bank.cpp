/*
 * Parses the legacy text bank with a bounded cursor and swaps the result in only at the end. Read
 * checks the header and walks the records; the payload of a "prog" record goes to
 * vek_read_legacy_program, which runs a second cursor over just those bytes, so an inner length
 * cannot reach into the next record. A failure on the way returns false and leaves the bank's
 * programs as they were.
 */
#include "vek/vek_legacy_bank.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <system_error>

namespace {

// A cursor over the bank's bytes that reads items the way a text stream does.
class Reader {
 public:
  Reader(const char* data, size_t size) : p_(data), end_(data + size) {}

  void SkipSpace() {
    while (p_ < end_ && std::isspace(static_cast<unsigned char>(*p_))) ++p_;
  }

  bool Word(std::string& word) {
    SkipSpace();
    const char* start = p_;
    while (p_ < end_ && !std::isspace(static_cast<unsigned char>(*p_))) ++p_;
    word.assign(start, p_);
    return !word.empty();
  }

  // A decimal integer after optional white space (an optional sign, then digits).
  bool Integer(long long& value) {
    SkipSpace();
    const char* first = p_;
    if (first < end_ && *first == '+') ++first;
    // from_chars takes a minus but no plus sign, hence the step over '+' above; p_ moves past the
    // digits only when the number reads.
    const std::from_chars_result result = std::from_chars(first, end_, value);
    if (result.ec != std::errc()) return false;
    p_ = result.ptr;
    return true;
  }

  // A length: a decimal integer of 0 up to what is left, then exactly one blank.
  bool Length(size_t& length) {
    long long value = 0;
    if (!Integer(value) || value < 0 || p_ == end_ || *p_ != ' ') return false;
    ++p_;
    // Compared after the blank is passed, so the blank does not count: "5 abcd" has four bytes
    // left and fails.
    if (static_cast<unsigned long long>(value) > static_cast<size_t>(end_ - p_)) return false;
    length = static_cast<size_t>(value);
    return true;
  }

  // Does no bounds check: the count must come from a Length call just before, which proved that
  // many bytes are left.
  const char* Take(size_t count) {
    const char* start = p_;
    p_ += count;
    return start;
  }

 private:
  const char* p_;
  const char* end_;
};

}  // namespace

bool vek_read_legacy_program(const char* data, size_t size, VekLegacyProgram& program) {
  Reader reader(data, size);
  size_t length = 0;
  if (!reader.Length(length)) return false;
  const char* name = reader.Take(length);
  std::string name_text(name, length);
  if (!reader.Length(length)) return false;
  const char* state = reader.Take(length);
  program.name = std::move(name_text);
  program.state.assign(state, length);
  return true;
}

VekLegacyBank::VekLegacyBank() : programs_(kProgramCount) {
  for (int i = 0; i < kProgramCount; ++i) {
    programs_[static_cast<size_t>(i)].name = "Untitled " + std::to_string(i + 1);
  }
}

bool VekLegacyBank::Read(const char* data, size_t size) {
  if (!data) return false;
  Reader reader(data, size);
  std::string word;
  long long version = 0;
  long long count = 0;
  if (!reader.Word(word) || word != "VEK" + std::to_string(kUniqueId) || !reader.Integer(version) ||
      version > 1 || !reader.Integer(count) || count < 0) {
    return false;
  }
  // Slots that no record fills keep these names and an empty state.
  std::vector<VekLegacyProgram> read(programs_.size());
  for (size_t i = 0; i < read.size(); ++i) read[i].name = "Untitled " + std::to_string(i + 1);
  long long taken = 0;
  for (;;) {
    if (!reader.Word(word)) return false;  // the text ended before "end"
    if (word == "end") break;
    size_t length = 0;
    if (!reader.Length(length)) return false;
    const char* payload = reader.Take(length);
    // Take has already passed the payload, so a skipped record may hold any bytes, even the word
    // "end".
    if (word != "prog") continue;
    VekLegacyProgram program;
    if (!vek_read_legacy_program(payload, length, program)) return false;
    // Records past the 128th must still parse and are counted, but are dropped: a header count of
    // 130 needs 130 records and keeps the first 128.
    if (taken < kProgramCount) read[static_cast<size_t>(taken)] = std::move(program);
    ++taken;
  }
  if (taken != count) return false;
  programs_ = std::move(read);
  return true;
}
