#pragma once
// Conversion between the system's ANSI code page and UTF-8, the encoding of the library
// database and of the XML files.

#include <string>

// Writes the UTF-8 form of one UTF-16 unit at `out` and advances it: 1 to 3 bytes, returned.
// A surrogate is written by itself as three bytes; no four-byte form is ever written.
int kiv_utf8_encode_char(char16_t unit, char*& out);

// Result of kiv_utf8_decode_char for a byte that cannot start or continue a character here.
constexpr int kKivUtf8Invalid = -1;
// Result of kiv_utf8_decode_char for a sequence cut short by the end of the text.
constexpr int kKivUtf8Truncated = -2;

// Reads one character of UTF-8 text from `in` (never at or past `end`) into a UTF-16 unit.
// Returns the sequence length and advances `in` by it. A byte that cannot start a sequence, a
// sequence whose continuation bytes are not 10xxxxxx, an overlong form, or a character whose
// unit would be zero when it is not the byte 0 itself gives the unit '?', advances one byte and
// returns kKivUtf8Invalid. A sequence cut short by `end` returns kKivUtf8Truncated and leaves
// `in` alone. A character beyond U+FFFF keeps only its low 16 bits.
int kiv_utf8_decode_char(const char*& in, const char* end, char16_t& unit);

class KivUTF8Converter {
 public:
  // The process-wide converter, created on first use.
  static KivUTF8Converter& Instance();

  KivUTF8Converter() = default;
  virtual ~KivUTF8Converter() = default;

  // ANSI text (up to its first zero byte) to UTF-8. An empty input, or one the code page cannot
  // convert, gives an empty output.
  void AnsiToUtf8(const std::string& ansi, std::string& utf8) const;

  // UTF-8 text (up to its first zero byte) to ANSI, one character at a time; a character the
  // code page cannot show becomes its default character, an invalid sequence '?'. A sequence
  // cut short by the end of the text ends the conversion.
  void Utf8ToAnsi(const std::string& utf8, std::string& ansi) const;

  // As AnsiToUtf8 after folding A-Z and the accented Latin capitals of "ÁÉÍÓÚÀÈÌÒÙÂÊÎÔÛÄËÏÖÜÇÑÃÕ"
  // to their small letters: the key of case-insensitive comparisons.
  void AnsiToLowerUtf8(const std::string& ansi, std::string& utf8) const;

  // The same key made from UTF-8 text: A-Z and the accented Latin capitals above folded to their
  // small letters, every other character (and any byte that is not UTF-8) kept as it is. For a
  // text the code page can show it equals AnsiToLowerUtf8 of that text in the code page.
  void FoldUtf8(const std::string& utf8, std::string& folded) const;
};
