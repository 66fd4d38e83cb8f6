// Data objects, the format enumerator and the clipboard, through their COM interfaces and the
// real (Wine) clipboard.

#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/gui/kiv_clipboard.h"
#include "kiv/gui/kiv_consumer_data_object.h"
#include "kiv/gui/kiv_enum_format_etc.h"
#include "kiv/gui/kiv_provider_data_object.h"
#include "tests/kiv/gui/foreign_data_object.h"

namespace {

// An lindex of -1 asks for the whole content. The defaults form a request the provider accepts, so
// a test spoils one field at a time to see which error it gives.
FORMATETC Asked(CLIPFORMAT format, DWORD tymed = TYMED_HGLOBAL, LONG lindex = -1) {
  return FORMATETC{format, nullptr, DVASPECT_CONTENT, lindex, tymed};
}

// A provider as the rest of the system makes it, released at the end of the test.
class ProviderTest : public testing::Test {
 protected:
  ProviderTest()
      : data(KivProviderDataObject::Create()),
        provider(static_cast<KivProviderDataObject*>(data)),
        com(static_cast<IDataObject*>(provider)) {}
  // Gives back the reference from Create. The other two pointers took none of their own, so they
  // must not be used after this.
  ~ProviderTest() override { kiv_data_object_release(data); }

  std::string Block(CLIPFORMAT format) {
    FORMATETC asked = Asked(format);
    STGMEDIUM medium = {};
    if (com->GetData(&asked, &medium) != S_OK) return "<none>";
    const char* bytes = static_cast<const char*>(GlobalLock(medium.hGlobal));
    std::string block(bytes, GlobalSize(medium.hGlobal));
    GlobalUnlock(medium.hGlobal);
    // The medium belongs to the caller after GetData, so it is released here, once the bytes have
    // been copied and the block unlocked.
    ReleaseStgMedium(&medium);
    return block;
  }

  // Three pointers to one object. They must stay in this order: members are initialised as
  // declared, and the second is made from the first, the third from the second.
  KivDataObject* data;
  KivProviderDataObject* provider;
  IDataObject* com;
  const KivClipboardFormat& xml = kiv_clipboard_exchange_xml();
  const KivClipboardFormat& ids = kiv_clipboard_row_ids();
};

TEST_F(ProviderTest, AnswersTheDataObjectProtocol) {
  ASSERT_NE(xml.id, 0);
  EXPECT_EQ(xml.kind, 1);
  EXPECT_NE(xml.id, ids.id);
  ASSERT_TRUE(data->SetText(0, xml, "<xml/>"));
  ASSERT_TRUE(data->SetText(0, ids, ""));
  // Seven bytes: the six characters of the text and the zero that SetText's block carries.
  EXPECT_EQ(Block(xml.id), std::string("<xml/>", 7));
  EXPECT_EQ(Block(ids.id), std::string(1, '\0')) << "an empty text keeps its zero";

  FORMATETC wrong_index = Asked(xml.id, TYMED_HGLOBAL, 0);
  FORMATETC stream_only = Asked(xml.id, TYMED_ISTREAM);
  FORMATETC unknown = Asked(CF_TEXT);
  FORMATETC icon = Asked(xml.id);
  // A different aspect is reported with the same code as a wrong medium, DV_E_TYMED, as the check
  // below expects.
  icon.dwAspect = DVASPECT_ICON;
  STGMEDIUM medium = {};
  EXPECT_EQ(com->GetData(&wrong_index, &medium), DV_E_LINDEX);
  EXPECT_EQ(com->GetData(&stream_only, &medium), DV_E_TYMED);
  EXPECT_EQ(com->GetData(&icon, &medium), DV_E_TYMED);
  EXPECT_EQ(com->GetData(&unknown, &medium), DV_E_FORMATETC);
  EXPECT_EQ(com->GetData(nullptr, &medium), E_INVALIDARG);
  FORMATETC asked = Asked(xml.id);
  EXPECT_EQ(com->QueryGetData(&asked), S_OK);
  EXPECT_EQ(com->QueryGetData(&unknown), DV_E_FORMATETC);
  EXPECT_EQ(com->QueryGetData(&wrong_index), DV_E_LINDEX);

  // Into the caller's block: too small, then large enough.
  STGMEDIUM here = {};
  here.tymed = TYMED_HGLOBAL;
  // Three bytes cannot hold the seven of the text with its zero. GetDataHere must refuse instead
  // of writing a part, and the block stays the caller's to free.
  here.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 3);
  EXPECT_EQ(com->GetDataHere(&asked, &here), STG_E_MEDIUMFULL);
  GlobalFree(here.hGlobal);
  here.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 16);
  EXPECT_EQ(com->GetDataHere(&asked, &here), S_OK);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(here.hGlobal)), "<xml/>");
  GlobalUnlock(here.hGlobal);
  GlobalFree(here.hGlobal);
  // The medium type is still set, so the null handle alone makes this request invalid.
  here.hGlobal = nullptr;
  EXPECT_EQ(com->GetDataHere(&asked, &here), E_INVALIDARG);

  FORMATETC canonical = {};
  // DATA_S_SAMEFORMATETC tells the caller that the request is already in its simplest form; the
  // output is filled in all the same.
  EXPECT_EQ(com->GetCanonicalFormatEtc(&asked, &canonical), DATA_S_SAMEFORMATETC);
  EXPECT_EQ(canonical.cfFormat, xml.id);
  EXPECT_EQ(com->SetData(&asked, &medium, FALSE), E_NOTIMPL);
  DWORD connection = 0;
  EXPECT_EQ(com->DAdvise(&asked, 0, nullptr, &connection), OLE_E_ADVISENOTSUPPORTED);
  // Starts as a non-null dummy, so that the null check below proves the failing call wrote to the
  // output.
  IEnumSTATDATA* advises = reinterpret_cast<IEnumSTATDATA*>(1);
  EXPECT_EQ(com->EnumDAdvise(&advises), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(advises, nullptr);

  // One object behind both interfaces.
  IDropSource* source = nullptr;
  // Each successful QueryInterface here adds a reference, given back by the two Release calls
  // further down.
  ASSERT_EQ(com->QueryInterface(IID_IDropSource, reinterpret_cast<void**>(&source)), S_OK);
  IDataObject* back = nullptr;
  ASSERT_EQ(source->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&back)), S_OK);
  EXPECT_EQ(back, com);
  IUnknown* other = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(com->QueryInterface(IID_IStream, reinterpret_cast<void**>(&other)), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  // The first argument says whether Escape was pressed, and it wins over a button still held.
  // Without it, a held left button continues the drag and a released one drops.
  EXPECT_EQ(source->QueryContinueDrag(TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
  EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK);
  EXPECT_EQ(source->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
  EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
  back->Release();
  source->Release();

  // As a toolkit data object it only writes.
  std::string text;
  // The formats stored above can be read through COM, yet the toolkit's own reading methods report
  // no items and no formats on a provider.
  EXPECT_EQ(data->GetItemCount(), 0);
  EXPECT_FALSE(data->HasFormat(0, xml));
  EXPECT_FALSE(data->GetTextAll(0, xml, text));
}

TEST_F(ProviderTest, EnumeratesItsFormats) {
  data->SetText(0, xml, "a");
  data->SetText(0, ids, "1 ");
  // CF_TEXT is a small predefined number, while registered formats start at 0xC000. Added last, it
  // must still come out first, which shows that the order is by id and not by insertion.
  data->SetText(0, KivClipboardFormat::Standard(CF_TEXT), "t");
  IEnumFORMATETC* formats = nullptr;
  EXPECT_EQ(com->EnumFormatEtc(DATADIR_SET, &formats), E_NOTIMPL);
  ASSERT_EQ(com->EnumFormatEtc(DATADIR_GET, &formats), S_OK);

  FORMATETC records[5] = {};
  ULONG fetched = 0;
  // Asking for five of three formats fills three records and returns S_FALSE; the count tells the
  // caller how many are valid.
  EXPECT_EQ(formats->Next(5, records, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 3u);
  EXPECT_EQ(records[0].cfFormat, CF_TEXT) << "ascending ids";
  EXPECT_EQ(records[2].tymed, static_cast<DWORD>(TYMED_HGLOBAL));
  EXPECT_EQ(records[2].lindex, -1);
  EXPECT_EQ(formats->Next(1, records, nullptr), S_FALSE) << "at the end";
  EXPECT_EQ(formats->Reset(), S_OK);
  // COM allows a null count just for a single record. The call is refused without moving the
  // position: Skip(3) on the next line could not succeed if a record had been consumed.
  EXPECT_EQ(formats->Next(2, records, nullptr), S_FALSE) << "no count for more than one";
  EXPECT_EQ(formats->Skip(3), S_OK);
  EXPECT_EQ(formats->Skip(1), S_FALSE);
  formats->Reset();
  // Passes CF_TEXT, so the clone has to start at the second record, the lower of the two
  // registered ids.
  formats->Skip(1);
  IEnumFORMATETC* copy = nullptr;
  ASSERT_EQ(formats->Clone(&copy), S_OK);
  EXPECT_EQ(copy->Next(1, records, nullptr), S_OK);
  EXPECT_EQ(records[0].cfFormat, std::min(xml.id, ids.id)) << "the copy keeps the position";
  EXPECT_EQ(formats->Clone(nullptr), E_INVALIDARG);
  copy->Release();
  formats->Release();
}

TEST_F(ProviderTest, ConsumerReadsTextsBytesAndOneFileDrop) {
  data->SetText(0, xml, "abcdef");
  // Reads the provider back through IDataObject, the way another program's data would arrive, so
  // both conversions are tested together.
  KivConsumerDataObject consumer(com);
  std::string text;
  EXPECT_EQ(consumer.GetItemCount(), 1);
  EXPECT_TRUE(consumer.HasFormat(0, xml));
  EXPECT_FALSE(consumer.HasFormat(0, ids));
  // The maximum counts characters without the zero: four of "abcdef" are returned and the call
  // still succeeds. A file drop behaves differently, as the next test shows.
  ASSERT_TRUE(consumer.GetText(0, xml, 4, text));
  EXPECT_EQ(text, "abcd");
  ASSERT_TRUE(consumer.GetTextAll(0, xml, text));
  EXPECT_EQ(text, "abcdef");
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(consumer.GetBytesAll(0, xml, bytes));
  EXPECT_EQ(bytes.size(), 7u) << "bytes keep the zero";
  EXPECT_FALSE(consumer.GetText(0, ids, 10, text));
  EXPECT_FALSE(consumer.SetText(0, xml, "x"));

  const KivClipboardFormat& drop = kiv_clipboard_file_drop();
  // The drop format takes UTF-8 names, each ended by a zero, and is stored as the DROPFILES block
  // that Windows programs expect.
  data->SetBytes(0, drop, "a\0", 2);
  const std::string list = Block(CF_HDROP);
  // 20 bytes of header, then UTF-16: two for the letter, two for the name's zero and two for the
  // zero that ends the list.
  ASSERT_EQ(list.size(), 26u);
  DROPFILES header;
  // Copied instead of cast, because the string's bytes need not be aligned for the structure.
  std::memcpy(&header, list.data(), sizeof header);
  EXPECT_EQ(header.pFiles, 20u);
  EXPECT_TRUE(header.fWide);
  ASSERT_TRUE(consumer.GetTextAll(0, drop, text));
  EXPECT_EQ(text, "a");
  // Names are UTF-8 both ways, whatever the code page.
  const std::string cyrillic = "C:\\\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB.lxf";  // Файл
  // The added one passes the name's zero, which c_str guarantees to be there.
  ASSERT_TRUE(data->SetBytes(0, drop, cyrillic.c_str(), cyrillic.size() + 1));
  ASSERT_TRUE(consumer.GetTextAll(0, drop, text));
  EXPECT_EQ(text, cyrillic);
  // 0xC3 opens a two-byte sequence, but "(" is not a continuation byte.
  EXPECT_FALSE(data->SetBytes(0, drop, "\xC3(\0", 3)) << "no UTF-8";
  // Two names of ten characters, each with its zero, make 22 bytes.
  data->SetBytes(0, drop, "C:\\one.lxf\0C:\\two.lxf\0", 22);
  EXPECT_FALSE(consumer.GetTextAll(0, drop, text)) << "two files give no text";

  // Wrapping a null pointer is allowed; the queries then answer false.
  KivConsumerDataObject nothing(nullptr);
  EXPECT_FALSE(nothing.HasFormat(0, xml));
  EXPECT_FALSE(nothing.GetTextAll(0, xml, text));
}

TEST(KivConsumerDataObject, MalformedPayloadsOfOtherProgramsAreRefused) {
  // Builds the 20 raw header bytes. The offset is taken as given, so a case can point it outside
  // the block or back into the header.
  auto header = [](DWORD offset, BOOL wide) {
    DROPFILES h = {};
    h.pFiles = offset;
    h.fWide = wide;
    return std::string(reinterpret_cast<const char*>(&h), sizeof h);
  };
  // A list of one name in UTF-16.
  const auto wide_list_of = [](const std::wstring& name) {
    // One zero ends the name and the second ends the list. Both are part of the string's length,
    // so they are copied into the block.
    const std::wstring list = name + L'\0' + L'\0';
    return std::string(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(wchar_t));
  };
  const std::string wide_list = wide_list_of(L"C:\\wide.lxf");
  // Names longer than the old path limit, of 300 characters, are read whole.
  const std::string long_name = "C:\\" + std::string(292, 'n') + ".lxf";
  // Widening character by character is correct because the name is plain ASCII.
  const std::wstring wide_long_name(long_name.begin(), long_name.end());
  // An unreadable case leaves the path empty. The long paths point into long_name, which therefore
  // has to outlive the table.
  struct Case {
    std::string block;
    bool readable;
    const char* path;
  } cases[] = {
      {header(20, FALSE) + std::string("C:\\a.lxf\0\0", 10), true, "C:\\a.lxf"},
      {header(20, TRUE) + wide_list, true, "C:\\wide.lxf"},
      {header(20, FALSE) + "C:\\no-end.lxf", false, ""},           // the list runs off the end
      {header(20, FALSE) + std::string("C:\\a\0", 5), false, ""},  // one zero: no end of list
      {header(4000, FALSE) + std::string("a\0\0", 3), false, ""},  // the list starts outside
      {header(8, FALSE) + std::string("a\0\0", 3), false, ""},     // inside the header
      {std::string("\x14\0\0", 3), false, ""},                     // shorter than a header
      {header(20, TRUE) + std::string("C\0:\0", 4), false, ""},    // wide without an end
      {header(20, TRUE) + wide_list_of(L"C:\\\x0424\x0430\x0439\x043B.lxf"), true,
       "C:\\\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB.lxf"},
      {header(20, TRUE) + wide_list_of(L"C:\\\xD83C\xDFBB.lxf"), true,
       "C:\\\xF0\x9F\x8E\xBB.lxf"},
      {header(20, TRUE) + wide_list_of(L"C:\\\xD83C.lxf"), false, ""},  // a lone surrogate
      {header(20, TRUE) + wide_list_of(wide_long_name), true, long_name.c_str()},
      {header(20, FALSE) + long_name + std::string(2, '\0'), true, long_name.c_str()},
  };
  const KivClipboardFormat& drop = kiv_clipboard_file_drop();
  for (const Case& c : cases) {
    ForeignDataObject offered;
    offered.Offer(CF_HDROP, c.block);
    // Declared after the object it reads, so it is destroyed first and gives its reference back
    // while that object still exists.
    KivConsumerDataObject consumer(&offered);
    std::string path;
    EXPECT_EQ(consumer.GetTextAll(0, drop, path), c.readable) << c.path;
    if (c.readable) {
      EXPECT_EQ(path, c.path);
      // Never cut to a maximum: a shorter path names another file.
      EXPECT_FALSE(consumer.GetText(0, drop, static_cast<int32_t>(path.size()) - 1, path));
      // The refused read, with a maximum one character short, must leave the earlier result in
      // place.
      EXPECT_EQ(path, c.path);
    }
  }

  // Texts without their zero are read up to the block's end, never beyond.
  ForeignDataObject offered;
  const KivClipboardFormat& ids = kiv_clipboard_row_ids();
  // Five bytes with no terminator: the reader has to stop at the block's size and not search for a
  // zero.
  offered.Offer(ids.id, "12 34");
  offered.Offer(kiv_clipboard_exchange_xml().id, "");
  KivConsumerDataObject consumer(&offered);
  // One reference is the object's own, the other is held by the consumer.
  EXPECT_EQ(offered.References(), 2);
  std::string text;
  ASSERT_TRUE(consumer.GetTextAll(0, ids, text));
  EXPECT_EQ(text, "12 34");
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(consumer.GetBytes(0, ids, 2, bytes));
  EXPECT_EQ(bytes, std::vector<uint8_t>({'1', '2'}));
  EXPECT_FALSE(consumer.GetTextAll(0, kiv_clipboard_exchange_xml(), text))
      << "an empty block cannot be locked";
}

// The clipboard round trip runs with OLE on this thread, as in a window's thread.
class ClipboardTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
  void TearDown() override {
    // Must come before OleUninitialize, since the clipboard still holds COM objects that need OLE
    // on this thread.
    KivClipboard::Instance().Shutdown();
    OleUninitialize();
  }

  // The format's text as any program reads it from the system clipboard.
  static std::string SystemClipboardText(UINT format) {
    std::string text = "<none>";
    if (!OpenClipboard(nullptr)) return "<closed>";
    if (HANDLE memory = GetClipboardData(format)) {
      // The handle belongs to the clipboard, so the text is copied before CloseClipboard. Reading
      // it as a C string relies on the stored zero.
      text = static_cast<const char*>(GlobalLock(memory));
      GlobalUnlock(memory);
    }
    CloseClipboard();
    return text;
  }
};

TEST_F(ClipboardTest, PrivateFormatsRoundTripThroughTheSystemClipboard) {
  KivClipboard& clipboard = KivClipboard::Instance();
  const KivClipboardFormat& xml = kiv_clipboard_exchange_xml();
  const KivClipboardFormat& ids = kiv_clipboard_row_ids();
  // The order of a copy: take the object from ReleaseProvider, fill it, then publish it with
  // SetProvider.
  KivDataObject* copied = clipboard.ReleaseProvider();
  ASSERT_NE(copied, nullptr);
  copied->SetText(0, xml, "<lyrant-exchange/>");
  copied->SetText(0, ids, "12 345 ");
  ASSERT_TRUE(clipboard.SetProvider());
  EXPECT_TRUE(kiv_clipboard_has_format(xml));
  EXPECT_FALSE(kiv_clipboard_has_format(kiv_clipboard_file_drop()));

  KivConsumerDataObject* pasted = clipboard.GetConsumer();
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(clipboard.GetConsumer(), pasted) << "cached";
  std::string text;
  ASSERT_TRUE(pasted->GetTextAll(0, ids, text));
  EXPECT_EQ(text, "12 345 ");
  clipboard.ReleaseConsumer(pasted);

  // Shut down, the copied data stays on the system clipboard for other programs.
  clipboard.Shutdown();
  EXPECT_EQ(SystemClipboardText(xml.id), "<lyrant-exchange/>");
  EXPECT_EQ(SystemClipboardText(ids.id), "12 345 ");
  // A consumer can be fetched again after Shutdown, and it reads what was left on the system
  // clipboard.
  pasted = clipboard.GetConsumer();
  ASSERT_TRUE(pasted->GetTextAll(0, xml, text));
  EXPECT_EQ(text, "<lyrant-exchange/>");
  clipboard.ReleaseConsumer(pasted);

  // New content replaces the old.
  KivDataObject* next = clipboard.ReleaseProvider();
  // Sets one format alone. That the XML is gone afterwards shows that a new copy replaces the
  // whole content and is not merged into it.
  next->SetText(0, ids, "7 ");
  ASSERT_TRUE(clipboard.SetProvider());
  pasted = clipboard.GetConsumer();
  ASSERT_TRUE(pasted->GetTextAll(0, ids, text));
  EXPECT_EQ(text, "7 ");
  EXPECT_FALSE(pasted->HasFormat(0, xml));
  clipboard.ReleaseConsumer(pasted);
}

}  // namespace
