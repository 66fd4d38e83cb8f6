#include "vek/vek_midi_bank.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "library/kiv_db_values.h"
#include "library/vek_db.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "library/vek_db_user_config.h"
#include "tests/library/library_test_support.h"
#include "vek/vek_default_program.h"
#include "vek/vek_xml_state_parser.h"

namespace {

std::tm Date(const char* iso) { return kiv_parse_iso_date(iso); }

KivDbRowPtr AddPreset(VekDb& db, const std::string& name, const std::string& source,
                      const char* modified) {
  return db.Presets().Create(1, name, "", "", "", source, Date(modified), Date(modified), 1);
}

KivDbRowPtr NodeOf(VekDb& db, const KivDbRowPtr& preset) {
  return db.Tree().GetByTypeAndItem(VekDbTree::ePreset, preset->GetId());
}

std::string Xml(const VekMidiBank& bank, bool current_only) {
  std::ostringstream out;
  bank.WriteXml(out, current_only);
  return out.str();
}

// The bank as a stored text reads it back.
VekMidiBank ReadBack(const std::string& text, VekDb* db) {
  VekXmlStateParser parser;
  EXPECT_TRUE(parser.ParseText(text.data(), text.size()));
  VekMidiBank bank(VekMidiBank::kProgramCount, db);
  if (parser.bank) bank.ApplyStored(*parser.bank);
  return bank;
}

TEST(VekMidiBank, DefaultProgramIsWrittenExactly) {
  use_central_european_time();
  VekMidiBank bank(VekMidiBank::kProgramCount, nullptr);
  bank.SetCurrentProgram(7);
  EXPECT_EQ(Xml(bank, true),
            "<vek-midi-bank current-program=\"7\">\n"
            "<vek-midi-program number=\"7\" name=\"Empty\" database-key=\"0\" "
            "database-date=\"2006-02-19T23:30:00Z\" dirty=\"false\" session-id=\"\" "
            "initialized=\"true\"></vek-midi-program>\n"
            "</vek-midi-bank>\n");
  const std::string all = Xml(bank, false);
  EXPECT_NE(all.find("<vek-midi-program number=\"128\" "), std::string::npos);
  EXPECT_EQ(all.find("<vek-midi-program number=\"129\" "), std::string::npos);
}

TEST(VekMidiBank, NumbersOutsideTheBankAreIgnored) {
  VekMidiBank bank(VekMidiBank::kProgramCount, nullptr);
  EXPECT_EQ(bank.GetProgramName(0), "Empty");
  EXPECT_EQ(bank.GetProgramName(129), "Empty");
  VekMidiProgram named;
  named.SetName("Lead");
  bank.SetProgram(0, named);
  bank.SetProgram(129, named);
  bank.SetProgramName(-1, "Lead");
  bank.SetCurrentProgram(129);
  bank.SetCurrentProgram(0);
  EXPECT_EQ(bank.GetCurrentIndex(), 0);
  for (int number = 1; number <= 128; ++number) EXPECT_EQ(bank.GetProgramName(number), "Empty");
  bank.SetProgram(128, named);
  EXPECT_EQ(bank.GetProgramName(128), "Lead");
}

TEST(VekMidiBank, EscapedDataAndNonAsciiNamesReadBackUnchanged) {
  VekMidiBank bank(VekMidiBank::kProgramCount, nullptr);
  VekMidiProgram program;
  program.Set("Caf\xE9 \"<&>'", "main_synth pm version 1\n{\n  <odd> & 'quoted'\n}\n", true, 12,
              Date("2010-05-06T07:08:09Z"), "_session", true);
  bank.SetProgram(5, program);
  bank.SetCurrentProgram(5);
  const std::string text = Xml(bank, false);
  EXPECT_NE(text.find("name=\"Caf\xC3\xA9 &quot;&lt;&amp;&gt;&apos;\""), std::string::npos);

  const VekMidiBank back = ReadBack(text, nullptr);
  EXPECT_EQ(back.GetCurrentIndex(), 4);
  const VekMidiProgram& read = *back.GetProgram(5);
  EXPECT_EQ(read.GetName(), program.GetName());
  EXPECT_EQ(read.GetData(), program.GetData());
  EXPECT_TRUE(read.IsDirty());
  EXPECT_EQ(read.GetKey(), 12);
  EXPECT_EQ(read.GetDateText(), program.GetDateText());
  EXPECT_EQ(Xml(back, false), text);
}

TEST(VekMidiBank, StoredTextWithBadNumbersKeepsTheDefaults) {
  const std::string text =
      "<vek-midi-bank current-program=\"200\">\n"
      "<vek-midi-program number=\"0\" name=\"Zero\">x</vek-midi-program>\n"
      "<vek-midi-program number=\"129\" name=\"Beyond\">x</vek-midi-program>\n"
      "<vek-midi-program number=\"-1\" name=\"Negative\">x</vek-midi-program>\n"
      "<vek-midi-program number=\"3\" name=\"Three\" initialized=\"false\"></vek-midi-program>\n"
      "</vek-midi-bank>\n";
  const VekMidiBank bank = ReadBack(text, nullptr);
  EXPECT_EQ(bank.GetCurrentIndex(), 0);
  for (int number = 1; number <= 128; ++number) {
    EXPECT_EQ(bank.GetProgramName(number), number == 3 ? "Three" : "Empty") << number;
  }
  // A program without text plays the default program; it counts as initialized.
  EXPECT_EQ(bank.GetProgram(3)->GetData(), vek_default_program_text());
  EXPECT_TRUE(bank.GetProgram(3)->IsInitialized());
}

TEST(VekMidiBank, TruncatedStoredTextUsesTheProgramsReadCompletely) {
  const std::string text =
      "<vek-midi-bank current-program=\"2\">\n"
      "<vek-midi-program number=\"1\" name=\"One\">data one</vek-midi-program>\n"
      "<vek-midi-program number=\"2\" name=\"Two\">data t";
  VekXmlStateParser parser;
  EXPECT_FALSE(parser.ParseText(text.data(), text.size()));
  ASSERT_TRUE(parser.bank);
  VekMidiBank bank(VekMidiBank::kProgramCount, nullptr);
  bank.ApplyStored(*parser.bank);
  EXPECT_EQ(bank.GetProgramName(1), "One");
  EXPECT_EQ(bank.GetProgram(1)->GetData(), "data one");
  EXPECT_EQ(bank.GetProgramName(2), "Empty");
  EXPECT_EQ(bank.GetCurrentIndex(), 1);
}

TEST(VekMidiBank, FreshLibraryTakesTheDefaultBankAndStoresItAtOnce) {
  TestLibrary library;
  VekDb& db = library.Db();
  const KivDbRowPtr lead = AddPreset(db, "Lead", "lead text", "2011-01-01T10:00:00Z");
  const KivDbRowPtr pad = AddPreset(db, "Pad", "pad text", "2012-01-01T10:00:00Z");
  const std::string bank_id = query_column(db, "SELECT id_banquemidi FROM BanqueMidi");
  db.Exec(("INSERT INTO ProgrammeMidi (id_banque, id_preset, num_programme) VALUES (" + bank_id +
           ", " + std::to_string(lead->GetId()) + ", 0), (" + bank_id + ", " +
           std::to_string(pad->GetId()) + ", 9), (" + bank_id + ", 9999, 3), (" + bank_id + ", " +
           std::to_string(pad->GetId()) + ", 128)")
              .c_str());

  VekMidiBank bank(VekMidiBank::kProgramCount, &db);
  bank.LoadFromLibrary();
  EXPECT_EQ(bank.GetProgramName(1), "Lead");
  EXPECT_EQ(bank.GetProgram(1)->GetData(), "lead text");
  EXPECT_EQ(bank.GetProgram(1)->GetKey(), lead->GetId());
  EXPECT_EQ(bank.GetProgramName(10), "Pad");
  EXPECT_EQ(bank.GetProgramName(4), "Empty");  // its preset is gone
  for (int number = 1; number <= 128; ++number) EXPECT_FALSE(bank.GetProgram(number)->IsDirty());

  std::string stored;
  db.UserConfigs().GetMidiBankText(stored);
  EXPECT_EQ(stored, Xml(bank, false));

  // The next start reads the stored text instead.
  db.Exec(("DELETE FROM ProgrammeMidi WHERE id_banque = " + bank_id).c_str());
  VekMidiBank again(VekMidiBank::kProgramCount, &db);
  again.LoadFromLibrary();
  EXPECT_EQ(Xml(again, false), stored);
}

TEST(VekMidiBank, ProgramTurnsDirtyWhenItsPresetChangedOrWent) {
  TestLibrary library;
  VekDb& db = library.Db();
  const KivDbRowPtr lead = AddPreset(db, "Lead", "lead text", "2011-01-01T10:00:00Z");
  VekMidiBank bank(VekMidiBank::kProgramCount, &db);
  bank.SetCurrentProgram(2);
  bank.AssignRowToCurrentProgram(NodeOf(db, lead));
  EXPECT_EQ(bank.GetProgramName(2), "Lead");
  EXPECT_EQ(bank.GetCurrentProgram().GetSessionId(), bank.GetSessionId());
  bank.SetCurrentProgram(2);
  EXPECT_FALSE(bank.IsCurrentProgramDirty());

  lead.As<VekDbPreset>()->SetSource("changed");  // modified now
  bank.SetCurrentProgram(1);
  bank.SetCurrentProgram(2);
  EXPECT_TRUE(bank.IsCurrentProgramDirty());

  // An empty default entry without a preset stays clean; a named one does not.
  VekMidiProgram orphan;
  orphan.SetKey(9999);
  bank.SetProgram(3, orphan);
  EXPECT_FALSE(bank.GetProgram(3)->IsDirty());
  orphan.SetName("Orphan");
  bank.SetProgram(4, orphan);
  EXPECT_TRUE(bank.GetProgram(4)->IsDirty());
}

TEST(VekMidiBank, ResetKeepsTheCurrentProgramAndSessionIds) {
  VekMidiBank bank(VekMidiBank::kProgramCount, nullptr);
  VekMidiProgram program;
  program.Set("Lead", "text", true, 3, Date("2011-01-01T10:00:00Z"), "_s", true);
  bank.SetProgram(9, program);
  bank.SetCurrentProgram(9);
  bank.GetCurrentProgram().SetSessionId("_mine");
  bank.ResetPrograms();
  EXPECT_EQ(bank.GetCurrentIndex(), 8);
  EXPECT_TRUE(bank.GetCurrentProgram().IsEmptyDefault());
  EXPECT_FALSE(bank.IsCurrentProgramDirty());
  EXPECT_EQ(bank.GetCurrentProgram().GetSessionId(), "_mine");
}

}  // namespace
