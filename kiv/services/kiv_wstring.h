#pragma once
// The toolkit's string for file-system paths: reference-counted, copy-on-write UTF-16. Copies
// share one heap block; an operation that changes a string first makes its block its own.

#include <cstddef>
#include <string>

class KivWString {
 public:
  // The shared empty string.
  KivWString();
  KivWString(const KivWString& other);
  KivWString& operator=(const KivWString& other);
  ~KivWString();

  // An empty string with its own block that can hold `capacity` units.
  static KivWString Reserve(int capacity);
  // Text of the ANSI code page (null or "" give the empty string).
  static KivWString FromAnsi(const char* text);
  // A zero-terminated UTF-16 text (null or empty give the empty string).
  static KivWString FromWide(const char16_t* text);
  // At most `count` units of a UTF-16 text, stopping at a zero.
  static KivWString FromWideCount(const char16_t* text, int count);
  // a + b; when one side is empty the other is returned, sharing its block.
  static KivWString Concat(const KivWString& a, const KivWString& b);

  // Shares the other string's block.
  void Assign(const KivWString& other) { *this = other; }

  int Length() const;
  const char16_t* Data() const;
  bool IsEmpty() const { return Length() == 0; }

  void Append(const char16_t* units, int count);
  void AppendChar(char16_t unit) { Append(&unit, 1); }

  // Index of the first or last occurrence, -1 when absent.
  int Find(char16_t unit) const;
  int ReverseFind(char16_t unit) const;
  // A copy with every `from` unit replaced by `to` (the same block when `from` does not occur).
  KivWString Replace(char16_t from, char16_t to) const;
  bool StartsWith(char16_t unit) const;
  bool EndsWith(char16_t unit) const;
  // A writable reference to unit `index` (0 <= index < Length()); makes the block unique.
  char16_t& At(int index);
  // Units [from, to) limited to the text (a negative `from` counts as 0); empty when from >= to;
  // the same block when the range is the whole text.
  KivWString Mid(int from, int to) const;
  // Units from `from` to the end: the whole string for from <= 0, empty at or past the end.
  KivWString Right(int from) const;
  // A copy without one leading and one trailing '"' or '\'' (each removed independently).
  KivWString Unquote() const;
  // A copy without leading white space.
  KivWString TrimLeft() const;

  // Writes the UTF-8 bytes and a terminating zero to `buffer`, or only counts them when it is
  // null; returns the count including the terminator. Surrogates are encoded one by one.
  int EncodeUtf8(char* buffer) const;
  // The UTF-8 text, kept in the string's own block; valid until the string changes.
  const char* ToUtf8();

  bool operator==(const KivWString& other) const;
  bool operator!=(const KivWString& other) const { return !(*this == other); }
  // Whether both strings share one block.
  bool SharesBlockWith(const KivWString& other) const { return block_ == other.block_; }

 private:
  struct Block;
  explicit KivWString(Block* block) : block_(block) {}
  static Block* EmptyBlock();
  static void Release(Block* block);
  // True when this string alone holds its block and the block has room for `capacity` units.
  bool OwnsBlockWithRoom(int capacity) const;
  // Moves the text into a new block of its own with room for `capacity` units (at least the
  // length) and `utf8_room` bytes; returns the block it left, still counted, for Release.
  Block* MoveToNewBlock(int capacity, int utf8_room);
  void MakeUnique(int capacity);

  Block* block_;
};

// Two shared empty strings for results such as a folder that was not found.
extern const KivWString kKivEmptyPath;
extern const KivWString kKivEmptyText;
