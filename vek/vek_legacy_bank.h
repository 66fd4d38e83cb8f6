#pragma once
// The legacy text bank that older versions handed to hosts as their chunk, read as a stream of
// white-space separated items:
//
//   VEK1283027566 1 <count>
//   prog <n> <n bytes: <length> <name bytes> <length> <state text bytes>>
//   ...
//   end 0
//
// The header word is "VEK" followed by the instrument's unique id ("Lyrn" read as a big-endian
// 32-bit number), then a format version (at most 1) and the program count. Each record is a tag,
// a length, exactly one blank and that many bytes; "prog" records fill the programs in order,
// other tags are skipped, "end" ends the bank. The bank is valid only whole: "end" reached, every
// program record readable, and as many "prog" records as the header counts.

#include <cstdint>
#include <string>
#include <vector>

struct VekLegacyProgram {
  std::string name;
  std::string state;  // a state document of its own
};

class VekLegacyBank {
 public:
  static constexpr int kProgramCount = 128;
  static constexpr uint32_t kUniqueId = 0x4C79726Eu;  // 'Lyrn'

  // 128 programs named "Untitled 1" to "Untitled 128" with empty states.
  VekLegacyBank();

  // Reads the bank; the programs are replaced only when the whole text is valid.
  bool Read(const char* data, size_t size);

  const std::vector<VekLegacyProgram>& GetPrograms() const { return programs_; }

 private:
  std::vector<VekLegacyProgram> programs_;
};

// Reads one program record (the payload of "prog"): a length, one blank and the name, then a
// second length (white space before it allowed), one blank and the state text. False unless both
// parts are there.
bool vek_read_legacy_program(const char* data, size_t size, VekLegacyProgram& program);
