// The exchange reader: element objects from documents, plain and gzip files, and what a hostile
// document cannot do.

#include "library/vek_xml_parser.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "library/vek_db_authored_row.h"
#include "library/vek_exchange_file.h"
#include "tests/library/exchange_test_support.h"
#include "tests/library/library_test_support.h"

namespace {

const char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
    "<!DOCTYPE lyrant-exchange-file SYSTEM \"lyrant-exchange-file.dtd\">\n";

// Wraps items in a complete document. The attributes can be replaced as a whole; the default gives
// format version 2 and application version 1.1.3.
std::string document(const std::string& items,
                     const std::string& root_attributes = " version=\"2\" appversionmaj=\"1\" "
                                                          "appversionmin=\"1\" appversionrev=\"3\"") {
  return std::string(kHead) + "<lyrant-exchange-file" + root_attributes + ">\n" + items +
         "</lyrant-exchange-file>\n";
}

// What was read before an error stays in the parser, so callers can look at the items even after
// false.
bool parse(VekXmlParser& parser, const std::string& text) {
  std::istringstream in(text);
  return parser.Parse(in);
}

// The temporary stream is closed at the end of the statement, so the file is complete on return.
// Binary mode keeps line ends as they are.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Returns void because the ASSERT macros need it. They leave this helper only, not the test that
// called it.
void write_gzip_file(const std::string& path, const std::string& bytes) {
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_TRUE(file);
  // gzwrite returns the number of uncompressed bytes it took, hence the comparison with the input
  // size.
  ASSERT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())),
            static_cast<int>(bytes.size()));
  // Closing writes the rest of the compressed data and the gzip trailer; before that the file is
  // incomplete.
  gzclose(file);
}

TEST(XmlParserTest, ReadsTheGoldenDocumentIntoElementObjects) {
  // Fixes the local time zone for the date check: 17:05 UTC on the first of March is 18:05 in
  // Central Europe, still on winter time.
  CentralEuropeanTime time_zone;
  VekXmlParser parser;
  ASSERT_TRUE(parse(parser, read_test_data("exchange_golden.lxf")));
  EXPECT_EQ(parser.version, 2);
  EXPECT_EQ(parser.app_version_major, 1);
  EXPECT_EQ(parser.app_version_minor, 1);
  EXPECT_EQ(parser.app_version_revision, 3);
  ASSERT_EQ(parser.patches.size(), 2u);
  ASSERT_EQ(parser.modules.size(), 1u);
  ASSERT_EQ(parser.performances.size(), 1u);
  // These lists hold the items directly under the root. Presets and folders inside an instrument
  // are found in that instrument's own lists.
  EXPECT_TRUE(parser.folders.empty() && parser.presets.empty() && parser.midi_links.empty());

  const XmlPatch& cello = *parser.patches[0];
  EXPECT_EQ(cello.name, "Cello & \"Bass\"");
  EXPECT_EQ(cello.reference_id, "Instrument 2");
  EXPECT_TRUE(cello.selected);
  EXPECT_FALSE(cello.subpatch || cello.presence_check);
  // XML turns a literal carriage return with its line feed into a plain line feed, so the \r can
  // only arrive if it was written as a character reference.
  EXPECT_EQ(cello.source, "#include \"bow_arm\"\r\nmodule cello(x)\n");
  EXPECT_EQ(cello.comment, "A note");
  EXPECT_EQ(cello.num_outputs, 2);
  EXPECT_EQ(cello.creation_date_text, "2006-03-01T17:05:09Z");
  EXPECT_EQ(cello.creation_date.tm_hour, 18);  // local time
  EXPECT_EQ(cello.default_preset, 0);           // "Preset 1" starts with no digit
  ASSERT_EQ(cello.presets.size(), 2u);
  EXPECT_EQ(cello.presets[1]->name, "Br\xC3\xAFght <2>");
  EXPECT_EQ(cello.presets[1]->creation_date.tm_year, 0);
  ASSERT_EQ(cello.folders.size(), 1u);
  EXPECT_EQ(cello.folders[0]->kind, "PresetMidiLinkFolder");
  EXPECT_EQ(cello.folders[0]->presets.size(), 1u);
  ASSERT_EQ(cello.patches.size(), 1u);
  EXPECT_TRUE(cello.patches[0]->subpatch);
  // References stay as the text of the document; matching them to items is not the parser's work.
  EXPECT_EQ(cello.used_subpatches, std::vector<std::string>{"Library 1"});

  EXPECT_EQ(parser.modules[0]->name, "string_machine");
  EXPECT_EQ(parser.modules[0]->category, "Strings");
  const XmlPerformance& gig = *parser.performances[0];
  EXPECT_EQ(gig.polyphony, 8);
  EXPECT_EQ(gig.instrument_ref, "Instrument 3");
  EXPECT_EQ(gig.midi_link_ref, "MidiLink 2");
  EXPECT_EQ(gig.fx_midi_source, "cc64=hold");
  EXPECT_TRUE(parser.patches[1]->presence_check);
  EXPECT_TRUE(parser.patches[1]->presets[0]->presence_check);
}

// A root without a version attribute counts as version 1, and missing application numbers as 0. A
// parser that was cleared and has read nothing reports version 0 instead.
TEST(XmlParserTest, RootNumbersFollowTheRootElement) {
  struct Case {
    std::string root;
    std::vector<int> numbers;  // version, major, minor, revision
  };
  const Case cases[] = {
      {"<lyrant-exchange-file appversionmaj=\"2\">", {1, 2, 0, 0}},
      {"<lyrant-exchange-file>", {1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    VekXmlParser parser;
    // Builds the end tag from the start tag: the name runs from position 1 to the first blank or
    // ">". In the first case the blank is at position 21, so 20 characters are taken.
    const std::string end = "</" + c.root.substr(1, c.root.find_first_of(" >") - 1) + ">";
    ASSERT_TRUE(parse(parser, c.root + "<preset name=\"P\"/>" + end)) << c.root;
    EXPECT_EQ((std::vector<int>{parser.version, parser.app_version_major,
                                parser.app_version_minor, parser.app_version_revision}),
              c.numbers)
        << c.root;
    EXPECT_EQ(parser.presets.size(), 1u);
  }
}

TEST(XmlParserTest, ElementsInsideItemsSetWhatTheFormatSays) {
  VekXmlParser parser;
  // In both patches the element contradicts the attribute, and the element, which comes later,
  // wins. Elements that mean something in one place are also put where they mean nothing, such as
  // is-subpatch directly under the root.
  ASSERT_TRUE(parse(parser, document(
      "<patch name=\"A\" is-subpatch=\"false\"><is-subpatch><true/></is-subpatch>"
      "<default-preset-id ref=\"17\"/><default-midilink-id ref=\"MidiLink 4\"/>"
      "<num-inputs>3</num-inputs><subpatches-used><patch-id ref=\"Library 9\"/>"
      "</subpatches-used><patch-id ref=\"Library 8\"/></patch>"
      "<patch name=\"B\" is-subpatch = \"true\"><is-subpatch><false/></is-subpatch></patch>"
      "<preset name=\"P\"><patch-id ref=\"Instrument 5\"/><patch-name>X</patch-name></preset>"
      "<is-subpatch><true/></is-subpatch>")));
  ASSERT_EQ(parser.patches.size(), 2u);
  const XmlPatch& a = *parser.patches[0];
  EXPECT_TRUE(a.subpatch);
  // A reference that is a plain number is taken as an id. "MidiLink 4" does not start with a digit
  // and gives 0.
  EXPECT_EQ(a.default_preset, 17);
  EXPECT_EQ(a.default_midi_link, 0);
  EXPECT_EQ(a.num_inputs, 3);
  // Only a patch-id inside subpatches-used counts, so "Library 8", directly under the patch, is
  // left out.
  EXPECT_EQ(a.used_subpatches, std::vector<std::string>{"Library 9"});
  EXPECT_FALSE(parser.patches[1]->subpatch);
  ASSERT_EQ(parser.presets.size(), 1u);
  // The text of patch-name must not end up in the preset's own name or source.
  EXPECT_EQ(parser.presets[0]->name, "P");
  EXPECT_EQ(parser.presets[0]->source, "");
}

TEST(XmlParserTest, ItemsOutOfPlaceAreDropped) {
  VekXmlParser parser;
  // Misplaced items are no error: parsing succeeds and the rest of the document is kept. Whatever
  // is inside a dropped item goes with it, as Q does with its folder F.
  ASSERT_TRUE(parse(parser, document(
      "<patch name=\"A\"><performance name=\"G\"/><module name=\"m\"/>"
      "<preset name=\"P\"><folder name=\"F\"><preset name=\"Q\"/></folder></preset></patch>"
      "<module name=\"m\"><patch name=\"B\"/><folder name=\"F\"/></module>")));
  ASSERT_EQ(parser.patches.size(), 1u);
  EXPECT_TRUE(parser.patches[0]->performances.empty());
  EXPECT_TRUE(parser.patches[0]->modules.empty());
  ASSERT_EQ(parser.patches[0]->presets.size(), 1u);
  EXPECT_TRUE(parser.patches[0]->presets[0]->folders.empty());
  ASSERT_EQ(parser.modules.size(), 1u);
  EXPECT_TRUE(parser.modules[0]->patches.empty());
  // A module may hold folders, so of its two children this one stays while the patch is dropped.
  EXPECT_EQ(parser.modules[0]->folders.size(), 1u);
}

TEST(XmlParserTest, ALongTextSplitAcrossPiecesArrivesWholeWithItsEntities) {
  std::string source;
  // Expat hands text over in pieces, broken at entities and line ends among others. Every line
  // here has both, so a reader keeping just the latest piece would lose nearly everything.
  for (int i = 0; i < 500; ++i) source += "line " + std::to_string(i) + " &amp; \xC3\xA9\n";
  std::string expected;
  for (int i = 0; i < 500; ++i) expected += "line " + std::to_string(i) + " & \xC3\xA9\n";
  VekXmlParser parser;
  ASSERT_TRUE(parse(parser, document("<preset name=\"P\"><source>" + source +
                                     "</source></preset>")));
  ASSERT_EQ(parser.presets.size(), 1u);
  EXPECT_EQ(parser.presets[0]->source, expected);
}

TEST(XmlParserTest, AnErrorKeepsTheItemsBeforeItAndTellsItsLine) {
  VekXmlParser parser;
  // Q is still open when the error comes, so it is not among the items; P was finished before.
  EXPECT_FALSE(parse(parser, document("<preset name=\"P\"/>\n<preset name=\"Q\">\n<oops></preset>\n")));
  ASSERT_EQ(parser.presets.size(), 1u);
  EXPECT_EQ(parser.presets[0]->name, "P");
  EXPECT_NE(parser.GetErrorCode(), 0);
  EXPECT_EQ(parser.GetErrorLine(), 6u);
  EXPECT_EQ(parser.GetErrorText(), "mismatched tag");

  // Clearing makes the parser as good as new: items, error and version all go.
  parser.Clear();
  EXPECT_TRUE(parser.presets.empty());
  EXPECT_EQ(parser.GetErrorCode(), 0);
  EXPECT_EQ(parser.version, 0);
}

TEST(XmlParserTest, HostileDocumentsAreRefused) {
  std::string deep;
  // The folders are never closed. The depth error must come first, otherwise the parser would
  // report the document as unfinished.
  for (size_t i = 0; i < VekXmlParser::kMaxDepth + 1; ++i) deep += "<folder name=\"F\">";
  std::string many;
  // One item more than allowed, each as small as an item can be, so that the count is the limit
  // reached.
  for (size_t i = 0; i < VekXmlParser::kMaxItems + 1; ++i) many += "<preset/>";
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      // Entities multiplying themselves, and entities loaded from outside.
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE lyrant-exchange-file [\n"
       "<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n"
       "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
       "]>\n<lyrant-exchange-file><preset><source>&b;&b;&b;</source></preset>"
       "</lyrant-exchange-file>",
       "entity declarations are not allowed"},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE lyrant-exchange-file [\n"
       "<!ENTITY secret SYSTEM \"file:///etc/passwd\">\n]>\n"
       "<lyrant-exchange-file><preset><source>&secret;</source></preset>"
       "</lyrant-exchange-file>",
       "entity declarations are not allowed"},
      {document(deep), "elements nested too deeply"},
      {document(many), "too many items"},
  };
  for (const auto& c : cases) {
    VekXmlParser parser;
    EXPECT_FALSE(parse(parser, c.text));
    EXPECT_EQ(parser.GetErrorText(), c.error);
    // Items read before the refusal may remain, but no entity may have put text into them.
    for (const auto& preset : parser.presets) EXPECT_EQ(preset->source, "");
  }
}

// One oversized token is refused as soon as the reader holds more of it unfinished than its
// maximum, so the rest is never read: some expat versions scan an unfinished token again each
// time a piece arrives, which takes minutes for a token of a few megabytes.
TEST(XmlParserTest, AnOversizedTokenIsRefusedBeforeTheRestIsRead) {
  // 8 MiB, far above the 262144 bytes (256 KiB) a single tag or comment may take, so stopping
  // early shows clearly in the byte count.
  const std::string huge(8 << 20, 'a');
  // One case for each place a token can grow: an attribute value, an attribute name, an element
  // name, a comment and a processing instruction.
  const std::string cases[] = {
      document("<preset name=\"" + huge + "\"/>"), document("<preset " + huge + "=\"1\"/>"),
      document("<" + huge + "/>"),                  document("<!--" + huge + "-->"),
      document("<?pi " + huge + "?>"),
  };
  for (const std::string& text : cases) {
    VekXmlParser parser;
    EXPECT_FALSE(parse(parser, text));
    // The limits for names and attribute values do not apply yet: expat reports a tag once it is
    // complete, and this one never gets that far.
    EXPECT_EQ(parser.GetErrorText(), "a tag, comment or declaration longer than 262144 bytes");
    // The token starts after the document's head and the length is checked as pieces arrive, so
    // the reader may go a little past the maximum. Two pieces are the slack allowed.
    EXPECT_LE(parser.GetBytesParsed(),
              KivXmlReader::kMaxMarkupLength + 2 * KivXmlReader::kPieceSize);
    EXPECT_TRUE(parser.presets.empty());
  }
}

// Lengths equal to the maximum pass and one byte more is refused. Each limit has its own error
// text.
TEST(XmlParserTest, NamesAttributeValuesAndTextsAreReadUpToTheirMaxima) {
  const std::string name(KivXmlReader::kMaxNameLength, 'n');
  const std::string value(KivXmlReader::kMaxAttributeLength, 'v');
  const std::string text(KivXmlReader::kMaxTextLength, 't');
  VekXmlParser parser;
  // The long name belongs to an attribute the format does not know, which is accepted and ignored.
  // Name and value together stay below the 262144 bytes for a whole tag, so that limit does not
  // interfere.
  ASSERT_TRUE(parse(parser, document("<preset name=\"" + value + "\" " + name + "=\"1\"><source>" +
                                     text + "</source></preset>")));
  ASSERT_EQ(parser.presets.size(), 1u);
  EXPECT_EQ(parser.presets[0]->name.size(), value.size());
  EXPECT_EQ(parser.presets[0]->source.size(), text.size());

  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {document("<" + name + "n/>"), "a name longer than 1024 bytes"},
      {document("<preset " + name + "n=\"1\"/>"), "a name longer than 1024 bytes"},
      {document("<preset name=\"" + value + "v\"/>"), "an attribute value longer than 65536 bytes"},
      {document("<preset name=\"P\"><source>" + text + "t</source></preset>"),
       "a text longer than 16777216 bytes"},
  };
  for (const auto& c : cases) {
    VekXmlParser refused;
    EXPECT_FALSE(parse(refused, c.text));
    EXPECT_EQ(refused.GetErrorText(), c.error);
    // This holds for the too long text as well: its preset was open but not finished, so it is not
    // listed.
    EXPECT_TRUE(refused.presets.empty());
  }
}

// What only looks like an exchange document is refused: another root element, or a reference to
// an entity nobody declared (a document naming an external DTD would have it dropped silently,
// from a text or from a name).
TEST(XmlParserTest, DocumentsOfAnotherKindAndUndeclaredEntitiesAreRefused) {
  // A document in UTF-16 (little-endian, with its byte order mark) of ASCII text.
  const auto utf16 = [](const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    // Each ASCII character becomes two bytes, the low one first. The zero is appended as a char,
    // because a string literal "\0" would count as empty and add nothing.
    for (char c : ascii) bytes += std::string(1, c) + '\0';
    return bytes;
  };
  // The first document has the right DOCTYPE but another root, so it is the root element that
  // decides. The UTF-16 one must give the same message as the UTF-8 ones, although its raw bytes
  // do not contain the entity's name in that form.
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {std::string(kHead) + "<html><body><preset name=\"Evil\"/></body></html>",
       "its root element is <html>, not <lyrant-exchange-file>"},
      {document("<preset name=\"Ev&bogus;il\"/>"), "the entity &bogus; is not declared"},
      {document("<preset name=\"P\"><source>a&bogus;b</source></preset>"),
       "the entity &bogus; is not declared"},
      {utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<!DOCTYPE lyrant-exchange-file SYSTEM "
             "\"x.dtd\">\n<lyrant-exchange-file><preset name=\"Ev&bogus;il\"/>"
             "</lyrant-exchange-file>"),
       "the entity &bogus; is not declared"},
      // Without an external DTD expat refuses it itself.
      {"<lyrant-exchange-file><preset name=\"Ev&bogus;il\"/></lyrant-exchange-file>",
       "undefined entity"},
  };
  for (const auto& c : cases) {
    VekXmlParser parser;
    EXPECT_FALSE(parse(parser, c.text)) << c.error;
    EXPECT_EQ(parser.GetErrorText(), c.error);
    // The presets with an undeclared entity in the name or the text must not appear at all, not
    // even shortened.
    EXPECT_TRUE(parser.presets.empty());
  }
  // The predefined entities and character references stand for their characters.
  VekXmlParser parser;
  ASSERT_TRUE(
      parse(parser, document("<preset name=\"&amp;&lt;&gt;&apos;&quot;&#233;&#x263A;\"/>")));
  ASSERT_EQ(parser.presets.size(), 1u);
  // The two numeric references, one decimal and one hexadecimal, arrive as UTF-8: 233 becomes the
  // two bytes C3 A9, and 263A the three bytes E2 98 BA.
  EXPECT_EQ(parser.presets[0]->name, "&<>'\"\xC3\xA9\xE2\x98\xBA");
}

// Names and texts keep every character, also those no ANSI code page has.
TEST(XmlParserTest, NamesAndTextsArriveAsTheyAreWritten) {
  // The last name begins with a four-byte UTF-8 sequence, a character that does not fit into 16
  // bits.
  const std::string names[] = {"\xCE\xA9mega", "\xCE\xA3mega", "\xE6\x97\xA5\xE6\x9C\xAC",
                               "\xF0\x9F\x8E\xBB violin"};
  std::string items;
  for (const std::string& name : names) {
    // The same name goes through an attribute and through two element texts, since the parser
    // receives these by different ways.
    items += "<preset name=\"" + name + "\"><source>gain=" + name + "</source><author>" + name +
             "</author></preset>";
  }
  VekXmlParser parser;
  ASSERT_TRUE(parse(parser, document(items)));
  ASSERT_EQ(parser.presets.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(parser.presets[i]->name, names[i]);
    EXPECT_EQ(parser.presets[i]->source, "gain=" + names[i]);
    EXPECT_EQ(parser.presets[i]->author, names[i]);
  }
}

// The names are swapped on purpose: plain text in a file ending in .gz and gzip data in one
// without. The content must decide how a file is read.
TEST(ExchangeFileTest, PlainAndGzipFilesReadAlikeWhateverTheirNames) {
  TempFolder folder;
  const std::string text = read_test_data("exchange_golden.lxf");
  write_file(folder.File("plain.lxf.gz"), text);
  write_gzip_file(folder.File("packed.lxf"), text);
  for (const char* name : {"plain.lxf.gz", "packed.lxf"}) {
    std::string read;
    EXPECT_EQ(vek_read_exchange_file(folder.File(name), read), VekExchangeRead::kRead) << name;
    EXPECT_EQ(read, text) << name;
  }
}

TEST(ExchangeFileTest, UnreadableFilesAreRefused) {
  TempFolder folder;
  const std::string text = read_test_data("exchange_golden.lxf");
  write_gzip_file(folder.File("whole.lxf.gz"), text);
  std::ifstream in(folder.File("whole.lxf.gz"), std::ios::binary);
  // The extra parentheses around the first iterator keep this from being read as the declaration
  // of a function.
  std::string packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Half of the file: it still starts as valid gzip data, but ends before the stream does.
  write_file(folder.File("cut.lxf.gz"), packed.substr(0, packed.size() / 2));
  std::string corrupt = packed;
  // The fixed gzip header takes the first 10 bytes. Changing bytes 20 to 59 leaves it intact, so
  // the file is still recognised as gzip and fails in its compressed data.
  for (size_t i = 20; i < 60; ++i) corrupt[i] = static_cast<char>(~corrupt[i]);
  write_file(folder.File("corrupt.lxf.gz"), corrupt);

  // Starts with old content to show that a failed read empties the string rather than leaving it
  // as it was.
  std::string read = "old";
  EXPECT_EQ(vek_read_exchange_file(folder.File("missing.lxf"), read), VekExchangeRead::kCannotRead);
  EXPECT_EQ(read, "");
  EXPECT_EQ(vek_read_exchange_file(folder.File("cut.lxf.gz"), read), VekExchangeRead::kDamaged);
  EXPECT_EQ(vek_read_exchange_file(folder.File("corrupt.lxf.gz"), read),
            VekExchangeRead::kDamaged);
  EXPECT_EQ(read, "");
}

TEST(ExchangeFileTest, AHugeFileAndADecompressionBombAreRefusedAtTheCap) {
  TempFolder folder;
  // A plain file of 100 MiB, and 65 MiB of blanks packed into a few hundred kilobytes.
  {
    // The inner block closes the file before it is read. Written in blocks of 1 MiB, it never
    // needs to be in memory as a whole.
    std::ofstream out(folder.File("huge.lxf"), std::ios::binary);
    const std::string block(1 << 20, ' ');
    for (int i = 0; i < 100; ++i) out << block;
  }
  {
    // The 9 asks for the strongest compression.
    gzFile file = gzopen(folder.File("bomb.lxf.gz").c_str(), "wb9");
    ASSERT_TRUE(file);
    const std::string block(1 << 20, ' ');
    for (int i = 0; i < 65; ++i) gzwrite(file, block.data(), static_cast<unsigned>(block.size()));
    gzclose(file);
  }
  // Under 1 MiB on disk for 65 MiB of content: the size of the file tells nothing, so the cap has
  // to count the bytes that come out of the decompression.
  EXPECT_LT(std::filesystem::file_size(folder.File("bomb.lxf.gz")), 1u << 20);
  for (const char* name : {"huge.lxf", "bomb.lxf.gz"}) {
    std::string read;
    EXPECT_EQ(vek_read_exchange_file(folder.File(name), read), VekExchangeRead::kTooLarge) << name;
    // Nothing of the part read up to the cap is handed over.
    EXPECT_TRUE(read.empty()) << name;
  }
  // A document just below the cap is read.
  std::string read;
  // The third argument replaces the default cap. 100 MiB under a cap of 101 MiB is read in full,
  // and the blanks do not matter, since this function does not parse.
  EXPECT_EQ(vek_read_exchange_file(folder.File("huge.lxf"), read, 101u << 20),
            VekExchangeRead::kRead);
  EXPECT_EQ(read.size(), 100u << 20);
}

// The document is parsed as the file decompresses: a reader that gives up on an oversized token
// leaves the megabytes after it packed.
TEST(ExchangeFileTest, AReaderThatGivesUpStopsTheDecompression) {
  TempFolder folder;
  const std::string text = document("<preset name=\"" + std::string(8 << 20, 'A') + "\"/>");
  write_gzip_file(folder.File("bomb.lxf.gz"), text);
  // The parser pulls from this stream piece by piece, so when it stops asking, decompression stops
  // as well.
  VekExchangeFileStream in(folder.File("bomb.lxf.gz"));
  VekXmlParser parser;
  EXPECT_FALSE(parser.Parse(in));
  EXPECT_EQ(parser.GetErrorText(), "a tag, comment or declaration longer than 262144 bytes");
  EXPECT_EQ(in.Status(), VekExchangeRead::kRead);  // nothing wrong with the file itself
  // A stream can be ahead of its parser, so four pieces of slack are allowed here. The bound is
  // still far below the 8 MiB of the attribute.
  EXPECT_LE(in.BytesRead(), KivXmlReader::kMaxMarkupLength + 4 * KivXmlReader::kPieceSize);
}

#ifndef _WIN32
TEST(ExchangeFileTest, DocumentsOfTheWriterAreWellFormedForXmllint) {
  TempFolder folder;
  TestLibrary library;
  ExchangeFixture fixture(library.Db());
  // Texts that XML cannot carry as they are: control characters, a carriage return, bytes that
  // are no UTF-8, quotes, markup.
  VekDbAuthoredRow& warm = *fixture.warm.As<VekDbAuthoredRow>();
  // The bytes at the end are broken UTF-8 in three ways: FF, which never occurs in it, C3 without
  // its second byte, and a three-byte sequence cut off after two.
  warm.commentaire = "\x01\x02\r\n<&>'\"\x1F\xFF\xC3(\xE2\x82";
  // Stores the changed field in the database, so that object and row agree before the export.
  warm.UpdateColumn("commentaire");
  const std::string exported =
      export_rows(library.Db(), {fixture.cello_node, fixture.module_node, fixture.gig_node});
  write_file(folder.File("export.lxf"), exported);
  for (const std::string& path :
       {folder.File("export.lxf"), std::string(LYRANT_LIBRARY_TEST_DATA) + "/exchange_golden.lxf"}) {
    // The path is in single quotes for the shell, so blanks in it do no harm. --noout suppresses
    // the printed document, --nonet forbids fetching anything from the network, and exit code 0
    // means well-formed.
    EXPECT_EQ(std::system((std::string(LYRANT_XMLLINT) + " --noout --nonet '" + path + "'").c_str()),
              0)
        << path;
  }
  VekXmlParser parser;
  // The program's own reader must accept the same export, not just xmllint.
  EXPECT_TRUE(parse(parser, exported));
}
#endif

}  // namespace
