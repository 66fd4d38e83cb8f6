/*
 * Keeps UTF-16 text in reference-counted blocks that copies of a string share until one of them is
 * changed. Append, At and ToUtf8 first make sure that the string is the sole holder of a large
 * enough block, moving the text to a new one if not; the other strings keep the old block.
 * Default-built strings share one static empty block, so Data() has a terminated text to point at
 * without an allocation. The counts are atomic, but a string object itself has no lock: changing
 * it while another thread uses the same object needs outside locking.
 */
#include "kiv/services/kiv_wstring.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <new>

#include "kiv/services/kiv_utf8_converter.h"
#include "kiv/platform/kiv_platform_services.h"

// The heap block: the header, then capacity + 1 units (the text and its terminator), then room
// for the UTF-8 form of the text when ToUtf8 asked for it.
struct KivWString::Block {
  std::atomic<int> refs;
  // Units the block can hold, not counting the terminator.
  int capacity;
  int length;
  int utf8_room;  // bytes reserved behind the terminator

  char16_t* Units() { return reinterpret_cast<char16_t*>(this + 1); }
  // Placed by capacity, not length, so the UTF-8 area stays put when the text grows within its
  // block.
  char* Utf8() { return reinterpret_cast<char*>(Units() + capacity + 1); }

  static Block* New(int capacity, int utf8_room = 0) {
    const size_t size = sizeof(Block) + (size_t(capacity) + 1) * sizeof(char16_t) + size_t(utf8_room);
    void* memory = std::malloc(size);
    if (!memory) throw std::bad_alloc();
    Block* block = new (memory) Block;
    block->refs.store(1);
    block->capacity = capacity;
    block->length = 0;
    block->utf8_room = utf8_room;
    block->Units()[0] = 0;
    return block;
  }
};

namespace {
// A count so high that the shared empty block is never freed.
constexpr int kEmptyBlockRefs = (1 << 30) - 1;
}  // namespace

KivWString::Block* KivWString::EmptyBlock() {
  struct Storage {
    Block block;
    // Static storage starts zeroed: length and capacity are 0, and Units() lands on these zero
    // units, which serve as the terminator.
    char16_t units[2];
  };
  static Storage storage;
  // A local static is initialised once, even with several threads arriving, so the store cannot
  // wipe out references already counted.
  static const bool counted = (storage.block.refs.store(kEmptyBlockRefs), true);
  static_cast<void>(counted);
  return &storage.block;
}

void KivWString::Release(Block* block) {
  // fetch_sub returns the count before the subtraction, so 1 means that this was the last holder.
  if (block->refs.fetch_sub(1) == 1) {
    block->~Block();
    std::free(block);
  }
}

// These are built during static initialisation; EmptyBlock creates its storage on first call, so
// the order among source files does not matter.
const KivWString kKivEmptyPath;
const KivWString kKivEmptyText;

KivWString::KivWString() : block_(EmptyBlock()) { block_->refs.fetch_add(1); }

KivWString::KivWString(const KivWString& other) : block_(other.block_) {
  block_->refs.fetch_add(1);
}

KivWString& KivWString::operator=(const KivWString& other) {
  if (block_ == other.block_) return *this;
  // The new block is counted before the old one is released, so it has this string's reference
  // before block_ points to it.
  other.block_->refs.fetch_add(1);
  Release(block_);
  block_ = other.block_;
  return *this;
}

KivWString::~KivWString() { Release(block_); }

KivWString KivWString::Reserve(int capacity) { return KivWString(Block::New(capacity < 0 ? 0 : capacity)); }

KivWString KivWString::FromAnsi(const char* text) {
  if (!text || !*text) return KivWString();
  std::u16string wide;
  if (!kiv_platform_ansi_to_wide(text, &wide)) return KivWString();
  return FromWideCount(wide.c_str(), static_cast<int>(wide.size()));
}

KivWString KivWString::FromWide(const char16_t* text) {
  if (!text) return KivWString();
  int count = 0;
  while (text[count]) ++count;
  return FromWideCount(text, count);
}

// The count is an upper limit: a zero unit before it ends the text.
KivWString KivWString::FromWideCount(const char16_t* text, int count) {
  if (!text || count <= 0) return KivWString();
  int length = 0;
  while (length < count && text[length]) ++length;
  if (length == 0) return KivWString();
  KivWString result = Reserve(length);
  result.Append(text, length);
  return result;
}

KivWString KivWString::Concat(const KivWString& a, const KivWString& b) {
  // With one side empty the result shares the other side's block and copies nothing.
  if (b.IsEmpty()) return a;
  if (a.IsEmpty()) return b;
  KivWString result = Reserve(a.Length() + b.Length());
  result.Append(a.Data(), a.Length());
  result.Append(b.Data(), b.Length());
  return result;
}

int KivWString::Length() const { return block_->length; }
const char16_t* KivWString::Data() const { return block_->Units(); }

// The empty block is ruled out whatever its count, because it is static and has no room for text.
bool KivWString::OwnsBlockWithRoom(int capacity) const {
  return block_ != EmptyBlock() && block_->refs.load() == 1 && capacity <= block_->capacity;
}

// Returns the old block still holding this string's reference; the caller must release it, once
// nothing reads from it any more. The UTF-8 form is not carried over.
KivWString::Block* KivWString::MoveToNewBlock(int capacity, int utf8_room) {
  if (capacity < block_->length) capacity = block_->length;
  Block* copy = Block::New(capacity, utf8_room);
  std::memcpy(copy->Units(), block_->Units(), (size_t(block_->length) + 1) * sizeof(char16_t));
  copy->length = block_->length;
  Block* left = block_;
  block_ = copy;
  return left;
}

void KivWString::MakeUnique(int capacity) {
  if (!OwnsBlockWithRoom(capacity)) Release(MoveToNewBlock(capacity, 0));
}

// Appending a string's own Data() works: "abc" with capacity 3 needs 6, so the text moves while
// units still points into the old block. The new block has exactly the size needed, so a series of
// appends should begin with Reserve.
void KivWString::Append(const char16_t* units, int count) {
  if (!units || count <= 0) return;
  const int length = Length();
  // The units may lie in the block this string leaves: it is released only after the copy.
  Block* left = OwnsBlockWithRoom(length + count) ? nullptr : MoveToNewBlock(length + count, 0);
  std::memcpy(block_->Units() + length, units, size_t(count) * sizeof(char16_t));
  block_->length = length + count;
  block_->Units()[block_->length] = 0;
  if (left) Release(left);
}

int KivWString::Find(char16_t unit) const {
  for (int i = 0; i < Length(); ++i) {
    if (Data()[i] == unit) return i;
  }
  return -1;
}

int KivWString::ReverseFind(char16_t unit) const {
  for (int i = Length() - 1; i >= 0; --i) {
    if (Data()[i] == unit) return i;
  }
  return -1;
}

KivWString KivWString::Replace(char16_t from, char16_t to) const {
  if (Find(from) < 0) return *this;
  // FromWideCount allocates a block of its own, so the loop can write to the units without
  // touching this string.
  KivWString copy = FromWideCount(Data(), Length());
  for (int i = 0; i < copy.Length(); ++i) {
    if (copy.block_->Units()[i] == from) copy.block_->Units()[i] = to;
  }
  return copy;
}

bool KivWString::StartsWith(char16_t unit) const { return Length() > 0 && Data()[0] == unit; }
bool KivWString::EndsWith(char16_t unit) const {
  return Length() > 0 && Data()[Length() - 1] == unit;
}

// Leaves a shared block first, so that the write reaches no other string. The reference must not
// be kept: a copy made later shares the block and would change with it, and an Append may free it.
// The index is not checked.
char16_t& KivWString::At(int index) {
  MakeUnique(Length());
  return block_->Units()[index];
}

// Takes an end position, not a count: Mid(1, 3) of "abcd" is "bc". Positions outside the text are
// clamped.
KivWString KivWString::Mid(int from, int to) const {
  if (from < 0) from = 0;
  if (to > Length()) to = Length();
  if (from >= to) return KivWString();
  if (from == 0 && to == Length()) return *this;
  return FromWideCount(Data() + from, to - from);
}

KivWString KivWString::Right(int from) const {
  if (from <= 0) return *this;
  return Mid(from, Length());
}

KivWString KivWString::Unquote() const {
  auto is_quote = [](char16_t c) { return c == u'"' || c == u'\''; };
  int from = 0;
  int to = Length();
  if (to > 0 && is_quote(Data()[0])) from = 1;
  // The two ends are tested separately and need not match. For a lone quote from is already 1, so
  // it is not removed twice and the result is empty.
  if (to > from && is_quote(Data()[to - 1])) --to;
  return Mid(from, to);
}

KivWString KivWString::TrimLeft() const {
  int from = 0;
  while (from < Length() && std::iswspace(static_cast<wint_t>(Data()[from]))) ++from;
  return Right(from);
}

// With a null buffer it only measures. The result includes the terminator: 'a' and U+00E9 take 1 +
// 2 + 1 = 4 bytes.
int KivWString::EncodeUtf8(char* buffer) const {
  int count = 0;
  char scratch[3];
  for (int i = 0; i < Length(); ++i) {
    char* out = buffer ? buffer + count : scratch;
    count += kiv_utf8_encode_char(Data()[i], out);
  }
  if (buffer) buffer[count] = 0;
  return count + 1;
}

// The pointer leads into this string's own block: it holds until the string is changed, assigned
// or destroyed, and a later change of the text does not update the bytes.
const char* KivWString::ToUtf8() {
  if (IsEmpty()) return "";
  const int bytes = EncodeUtf8(nullptr);
  // The UTF-8 bytes are written into the block, so it must not be shared, even though the text
  // stays the same.
  MakeUnique(Length());
  if (block_->utf8_room < bytes) Release(MoveToNewBlock(block_->capacity, bytes));
  EncodeUtf8(block_->Utf8());
  return block_->Utf8();
}

bool KivWString::operator==(const KivWString& other) const {
  // Lengths are compared first, so memcmp stays within both texts; the match is unit by unit, with
  // no case folding.
  return Length() == other.Length() &&
         std::memcmp(Data(), other.Data(), size_t(Length()) * sizeof(char16_t)) == 0;
}
