#include "vek/vek_xml_state_parser.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

struct Parsed {
  VekXmlStateParser parser;
  bool ok = false;
};

void Parse(Parsed& parsed, const std::string& text) {
  parsed.ok = parsed.parser.ParseText(text.data(), text.size());
}

TEST(VekXmlStateParser, HeaderDefaultsAndLooseValues) {
  Parsed a;
  Parse(a, "<vek-state version=\"3x\" omni-mode=\"yes\"/>");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.parser.version, 3);
  EXPECT_TRUE(a.parser.omni);
  EXPECT_EQ(a.parser.polyphony, 8);
  EXPECT_EQ(a.parser.midi_channel, 1);

  Parsed b;
  Parse(b, "<vek-state version=\"2\" midi-channel=\"12\" omni-mode=\"false\" polyphony=\"17\"/>");
  EXPECT_EQ(b.parser.version, 2);
  EXPECT_EQ(b.parser.midi_channel, 12);
  EXPECT_FALSE(b.parser.omni);
  EXPECT_EQ(b.parser.polyphony, 17);

  Parsed c;
  Parse(c, "<vek-state><document/></vek-state>");
  ASSERT_EQ(c.parser.documents.size(), 1u);
  EXPECT_EQ(c.parser.version, 1);
  EXPECT_EQ(c.parser.documents[0]->version, 1);
  EXPECT_TRUE(c.parser.documents[0]->player);
}

TEST(VekXmlStateParser, ReadsDocumentsPathsAndTexts) {
  Parsed p;
  Parse(p,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE vek-state SYSTEM \"vek-state.dtd\">\n"
        "<vek-state>"
        "<document state=\"builder\" version=\"2\">"
        "<patch>Instruments<separator/>Lyrant<separator/></patch>"
        "<preset>Instruments<separator/>Lyr&amp;ant<separator/>Le\xC3\xA9"
        "d<separator/>"
        "tail</preset>"
        "<midilink>A<separator/>B</midilink>"
        "<preset_name>Caf\xC3\xA9</preset_name>"
        "<preset_source>main_synth pm version 1\n{\n}\n</preset_source>"
        "<locked_data>a &lt; b</locked_data>"
        "<midilink_name>Links</midilink_name>"
        "</document>"
        "<document><patch>Other<separator/></patch></document>"
        "</vek-state>");
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.parser.documents.size(), 2u);
  const XmlDocument& d = *p.parser.documents[0];
  EXPECT_FALSE(d.player);
  EXPECT_EQ(d.version, 2);
  EXPECT_EQ(d.patch->names, (std::vector<std::string>{"Instruments", "Lyrant"}));
  // Text after the last separator is no name; library names stay UTF-8, the form the library
  // looks them up in, and texts arrive in the local code page.
  EXPECT_EQ(d.preset->names, (std::vector<std::string>{"Instruments", "Lyr&ant",
                                                       "Le\xC3\xA9"
                                                       "d"}));
  EXPECT_EQ(d.midilink->names, (std::vector<std::string>{"A"}));
  EXPECT_EQ(d.preset_name, "Caf\xE9");
  EXPECT_EQ(d.preset_source, "main_synth pm version 1\n{\n}\n");
  EXPECT_EQ(d.locked_data, "a < b");
  EXPECT_TRUE(d.has_locked_data);
  EXPECT_FALSE(d.has_midilink_source);
  EXPECT_EQ(d.midilink_name, "Links");
  EXPECT_EQ(p.parser.documents[1]->patch->names, (std::vector<std::string>{"Other"}));
}

TEST(VekXmlStateParser, ElementsOutOfPlaceAreSkippedWithTheirContent) {
  Parsed p;
  Parse(p,
        "<vek-state polyphony=\"5\">"
        "<patch>Loose<separator/></patch>"
        "<preset_name>Loose</preset_name>"
        "<separator/>"
        "<vek-midi-program number=\"2\" name=\"Loose\">x</vek-midi-program>"
        "<unknown><document><patch>Hidden<separator/></patch></document></unknown>"
        "<document>"
        "<document><preset_name>Nested</preset_name></document>"
        "<performance polyphony=\"3\"/>"
        "<vek-midi-bank current-program=\"9\"/>"
        "<preset_name>Kept</preset_name>"
        "<unknown>dropped<preset_name>Deep</preset_name></unknown>"
        "</document>"
        "<performance-name>Loose</performance-name>"
        "<vek-state version=\"3\"/>"
        "</vek-state>");
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.parser.version, 1);
  EXPECT_EQ(p.parser.polyphony, 5);
  ASSERT_EQ(p.parser.documents.size(), 1u);
  EXPECT_EQ(p.parser.documents[0]->preset_name, "Kept");
  EXPECT_FALSE(p.parser.documents[0]->patch);
  EXPECT_FALSE(p.parser.performance);
  EXPECT_FALSE(p.parser.bank);
}

TEST(VekXmlStateParser, PerformanceAndBankInsideTheState) {
  Parsed p;
  Parse(p,
        "<vek-state version=\"2\">"
        "<performance polyphony=\"6\" state=\"builder\">"
        "<performance-path>Performances<separator/>Gig<separator/></performance-path>"
        "<performance-name>Gig</performance-name>"
        "<performance-preset-data>data</performance-preset-data>"
        "</performance>"
        "<vek-midi-bank current-program=\"4\">"
        "<vek-midi-program number=\"4\" name=\"Four\" dirty=\"true\" database-key=\"12\" "
        "database-date=\"2010-05-06T07:08:09Z\" session-id=\"_s\">four</vek-midi-program>"
        "</vek-midi-bank>"
        "</vek-state>");
  ASSERT_TRUE(p.ok);
  ASSERT_TRUE(p.parser.performance);
  EXPECT_EQ(p.parser.performance->polyphony, 6);
  EXPECT_FALSE(p.parser.performance->player);
  EXPECT_EQ(p.parser.performance->path->names, (std::vector<std::string>{"Performances", "Gig"}));
  EXPECT_EQ(p.parser.performance->name, "Gig");
  EXPECT_EQ(p.parser.performance->preset_data, "data");
  ASSERT_TRUE(p.parser.bank);
  EXPECT_EQ(p.parser.bank->current_program, 4);
  EXPECT_EQ(p.parser.bank->present.count(), 1u);
  const VekMidiProgram& four = p.parser.bank->programs[3];
  EXPECT_EQ(four.GetName(), "Four");
  EXPECT_EQ(four.GetData(), "four");
  EXPECT_TRUE(four.IsDirty());
  EXPECT_EQ(four.GetKey(), 12);
  EXPECT_EQ(four.GetSessionId(), "_s");
}

TEST(VekXmlStateParser, ErrorsKeepCompletedObjectsAndResetForgetsThem) {
  Parsed p;
  Parse(p,
        "<vek-state><document><preset_name>One</preset_name></document>"
        "<document><preset_name>Two</preset_name>");
  EXPECT_FALSE(p.ok);
  ASSERT_EQ(p.parser.documents.size(), 1u);
  EXPECT_EQ(p.parser.documents[0]->preset_name, "One");
  p.parser.Reset();
  EXPECT_TRUE(p.parser.documents.empty());

  Parsed trailing;  // a zero byte ends the text, as in a chunk's plain form
  const std::string with_zero("<vek-state/>\0garbage", 20);
  Parse(trailing, with_zero);
  EXPECT_TRUE(trailing.ok);
}

TEST(VekXmlStateParser, RefusesEntitiesAndDeepNesting) {
  Parsed entities;
  Parse(entities,
        "<!DOCTYPE vek-state [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
        "<vek-state><document><preset_name>&b;</preset_name></document></vek-state>");
  EXPECT_FALSE(entities.ok);
  EXPECT_TRUE(entities.parser.documents.empty());

  std::string deep = "<vek-state>";
  for (int i = 0; i < 100; ++i) deep += "<x>";
  for (int i = 0; i < 100; ++i) deep += "</x>";
  deep += "</vek-state>";
  Parsed nested;
  Parse(nested, deep);
  EXPECT_FALSE(nested.ok);
}

TEST(VekXmlStateParser, DocumentsBeyondTheCapAreSkipped) {
  std::string text = "<vek-state>";
  for (size_t i = 0; i < VekXmlStateParser::kMaxDocuments + 5; ++i) {
    text += "<document><preset_name>" + std::to_string(i) + "</preset_name></document>";
  }
  text += "</vek-state>";
  Parsed p;
  Parse(p, text);
  EXPECT_TRUE(p.ok);
  ASSERT_EQ(p.parser.documents.size(), VekXmlStateParser::kMaxDocuments);
  EXPECT_EQ(p.parser.documents.back()->preset_name,
            std::to_string(VekXmlStateParser::kMaxDocuments - 1));
}

TEST(VekXmlStateParser, ReadsFromAStreamInPieces) {
  std::string text = "<vek-state><document><locked_data>";
  std::string data;
  for (int i = 0; i < 5000; ++i) data += "line \xC3\xA9 " + std::to_string(i) + "\n";
  text += data + "</locked_data></document></vek-state>";
  std::istringstream in(text);
  VekXmlStateParser parser;
  ASSERT_TRUE(parser.Parse(in));
  ASSERT_EQ(parser.documents.size(), 1u);
  std::string expected;
  for (int i = 0; i < 5000; ++i) expected += "line \xE9 " + std::to_string(i) + "\n";
  EXPECT_EQ(parser.documents[0]->locked_data, expected);
}

}  // namespace
