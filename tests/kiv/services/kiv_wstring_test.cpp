/*
 * Tests a UTF-16 string whose copies share one block until one of them changes. SharesBlockWith
 * makes that visible, so the tests can tell an operation that hands back the same block from one
 * that builds equal text. Others cover text cut at a zero, positions outside the text, appending
 * from the string's own block and the UTF-8 form.
 */
#include "kiv/services/kiv_wstring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

KivWString W(const char16_t* text) { return KivWString::FromWide(text); }

// Encodes in two passes: a null buffer gives the size with the closing zero, then a buffer of that
// size is filled. The filler 0x7F reveals a zero that was never written. The count is at least 1,
// so back() is valid even for empty text.
std::string Utf8Bytes(const KivWString& text) {
  const int count = text.EncodeUtf8(nullptr);
  std::string bytes(static_cast<size_t>(count), '\x7F');
  EXPECT_EQ(text.EncodeUtf8(&bytes[0]), count);
  EXPECT_EQ(bytes.back(), '\0');
  bytes.pop_back();
  return bytes;
}

TEST(KivWString, EmptyStringsShareOneBlock) {
  KivWString a;
  KivWString b = KivWString::FromWide(nullptr);
  KivWString c = KivWString::FromAnsi("");
  EXPECT_TRUE(a.SharesBlockWith(b));
  EXPECT_TRUE(a.SharesBlockWith(c));
  EXPECT_EQ(a.Length(), 0);
  EXPECT_EQ(a.Data()[0], u'\0');
  EXPECT_TRUE(KivWString::FromWideCount(u"\0abc", 4).SharesBlockWith(a));
}

TEST(KivWString, CopiesShareUntilOneChanges) {
  KivWString a = W(u"abc");
  KivWString b = a;
  EXPECT_TRUE(a.SharesBlockWith(b));
  b.AppendChar(u'd');
  EXPECT_FALSE(a.SharesBlockWith(b));
  EXPECT_EQ(a, W(u"abc"));
  EXPECT_EQ(b, W(u"abcd"));
  KivWString c = a;
  // At gives a reference that can be written through, so the string must leave the shared block
  // before returning it.
  c.At(0) = u'x';
  EXPECT_EQ(a, W(u"abc"));
  EXPECT_EQ(c, W(u"xbc"));
  const KivWString& same = a;
  a = same;  // self-assignment changes nothing
  EXPECT_EQ(a, W(u"abc"));
}

// The appended units may lie in the block the string leaves as it grows.
TEST(KivWString, AppendsItsOwnText) {
  KivWString text = W(u"abc");
  text.Append(text.Data(), text.Length());
  EXPECT_EQ(text, W(u"abcabc"));
  text.ToUtf8();  // a block with room for the UTF-8 form
  // Data is read again here because the calls before may have moved the text to another block.
  text.Append(text.Data() + 1, 2);
  EXPECT_EQ(text, W(u"abcabcbc"));
}

TEST(KivWString, BuildsFromAnsiAndCountedText) {
  EXPECT_EQ(KivWString::FromAnsi("caf\xE9"), W(u"caf\u00E9"));
  EXPECT_EQ(KivWString::FromWideCount(u"abcdef", 3), W(u"abc"));
  // The count is an upper limit: a zero inside it ends the text.
  EXPECT_EQ(KivWString::FromWideCount(u"ab\0cd", 5), W(u"ab"));
  KivWString reserved = KivWString::Reserve(50);
  EXPECT_EQ(reserved.Length(), 0);
  reserved.Append(u"xyz", 3);
  EXPECT_EQ(reserved, W(u"xyz"));
}

TEST(KivWString, ConcatSharesAnEmptySide) {
  KivWString a = W(u"ab");
  // With one side empty no new block is made; the result shares that of the other side.
  EXPECT_TRUE(KivWString::Concat(a, KivWString()).SharesBlockWith(a));
  EXPECT_TRUE(KivWString::Concat(KivWString(), a).SharesBlockWith(a));
  EXPECT_EQ(KivWString::Concat(a, W(u"cd")), W(u"abcd"));
}

TEST(KivWString, SearchAndReplace) {
  KivWString path = W(u"c:/a/b");
  EXPECT_EQ(path.Find(u'/'), 2);
  EXPECT_EQ(path.ReverseFind(u'/'), 4);
  EXPECT_EQ(path.Find(u'x'), -1);
  EXPECT_EQ(path.Replace(u'/', u'\\'), W(u"c:\\a\\b"));
  // Replace leaves its own string alone and returns the result; without a match that is the same
  // block.
  EXPECT_TRUE(path.Replace(u'x', u'y').SharesBlockWith(path));
  EXPECT_TRUE(path.StartsWith(u'c'));
  EXPECT_TRUE(path.EndsWith(u'b'));
  // The closing zero is not part of the text, so it never counts as a first or last character.
  EXPECT_FALSE(KivWString().StartsWith(u'\0'));
  EXPECT_FALSE(KivWString().EndsWith(u'\0'));
}

// The second argument of Mid is an end position, not a count: Mid(4, 4) is empty, where four
// characters from 4 would give "ef". Right likewise takes a start position, so Right(4) is "ef"
// and not the last four characters. Positions outside the text are moved to its ends, and a start
// past the end gives empty text.
TEST(KivWString, MidAndRightClampToTheText) {
  KivWString text = W(u"abcdef");
  EXPECT_EQ(text.Mid(2, 100), W(u"cdef"));
  EXPECT_TRUE(text.Mid(0, 100).SharesBlockWith(text));
  EXPECT_EQ(text.Mid(-5, 2), W(u"ab"));
  EXPECT_EQ(text.Mid(4, 4).Length(), 0);
  EXPECT_EQ(text.Mid(5, 2).Length(), 0);
  EXPECT_EQ(text.Right(6).Length(), 0);
  EXPECT_EQ(text.Right(100).Length(), 0);
  EXPECT_TRUE(text.Right(-1).SharesBlockWith(text));
  EXPECT_EQ(text.Right(4), W(u"ef"));
}

TEST(KivWString, UnquoteAndTrimLeft) {
  EXPECT_EQ(W(u"\"C:\\x y\"").Unquote(), W(u"C:\\x y"));
  // Each end is treated by itself, so an unpaired quote goes too. A lone quote leaves nothing for
  // the second end to remove.
  EXPECT_EQ(W(u"'abc").Unquote(), W(u"abc"));
  EXPECT_EQ(W(u"abc'").Unquote(), W(u"abc"));
  EXPECT_EQ(W(u"\"").Unquote().Length(), 0);
  EXPECT_EQ(W(u" \t x ").TrimLeft(), W(u"x "));
}

TEST(KivWString, EncodesUtf8) {
  EXPECT_EQ(Utf8Bytes(W(u"\u00E9")), "\xC3\xA9");
  EXPECT_EQ(Utf8Bytes(W(u"\u20AC")), "\xE2\x82\xAC");
  EXPECT_EQ(KivWString().EncodeUtf8(nullptr), 1);
  EXPECT_EQ(Utf8Bytes(KivWString()), "");
  KivWString text = W(u"a\u00E9");
  KivWString copy = text;
  EXPECT_STREQ(text.ToUtf8(), "a\xC3\xA9");
  EXPECT_STREQ(text.ToUtf8(), "a\xC3\xA9");  // asked again: same text
  EXPECT_EQ(copy, text);
  EXPECT_STREQ(KivWString().ToUtf8(), "");
  // A UTF-8 form made earlier must not be returned once the text has changed.
  text.AppendChar(u'!');
  EXPECT_STREQ(text.ToUtf8(), "a\xC3\xA9!");
}

}  // namespace
