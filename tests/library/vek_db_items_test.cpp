// The item tables: presets, patches, modules and patch links; MIDI banks and programs;
// performances, MIDI link maps and user configuration.

#include <gtest/gtest.h>

#include "library/vek_db.h"
#include "library/vek_db_midi_link.h"
#include "library/vek_db_midi_program.h"
#include "library/vek_db_module.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_patch_link.h"
#include "library/vek_db_performance.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "library/vek_db_user_config.h"
#include "tests/library/library_test_support.h"

namespace {

// Logs the row messages it knows in the order they arrive and ignores others. One instance can be
// attached to several tables, which makes the order between tables visible. An update adds its
// column names, as in "update patch source date_modification".
class Messages : public KivObserver {
 public:
  void OnMessage(const KivMsg& message) override {
    if (dynamic_cast<const TKivRowAddMsg<VekDbPreset>*>(&message)) log.push_back("add preset");
    if (dynamic_cast<const TKivRowAddMsg<VekDbTree>*>(&message)) log.push_back("add node");
    if (dynamic_cast<const TKivRowDeleteMsg<VekDbPreset>*>(&message)) log.push_back("delete preset");
    if (dynamic_cast<const TKivRowDeleteMsg<VekDbMidiProgram>*>(&message)) log.push_back("delete program");
    if (auto update = dynamic_cast<const TKivRowUpdateMsg<VekDbPatch>*>(&message)) {
      std::string names;
      for (const auto& name : update->GetColumns()) names += " " + name;
      log.push_back("update patch" + names);
    }
  }
  std::vector<std::string> log;
};

class ItemsTest : public ::testing::Test {
 protected:
  VekDb& db() { return library.Db(); }

  // The dates are fixed in 2004 and 2005, so a test can tell a modification date that was kept
  // from one that a later write renewed.
  KivDbRowPtr Patch(const std::string& name, bool subpatch, const std::string& source = "",
                    int parent = 1) {
    return db().Patches().Create(parent, name, "me", "(c)", "", source,
                                 kiv_parse_iso_date("2004-01-02T03:04:05Z"),
                                 kiv_parse_iso_date("2005-01-02T03:04:05Z"), subpatch, 0, 2, 0, 0);
  }
  // A patch id of 0 is used by tests that need a preset without a patch. The dates are the same
  // fixed ones as for patches.
  KivDbRowPtr Preset(const std::string& name, int parent, int patch_id,
                     const std::string& source = "text") {
    return db().Presets().Create(parent, name, "me", "(c)", "comment", source,
                                 kiv_parse_iso_date("2004-01-02T03:04:05Z"),
                                 kiv_parse_iso_date("2005-01-02T03:04:05Z"), patch_id);
  }
  // Answers 0 when the item has no node in the tree.
  int Node(const KivDbRowPtr& item, VekDbTree::EType kind) {
    KivDbRowPtr node = db().Tree().GetByTypeAndItem(kind, item->GetId());
    return node ? node->GetId() : 0;
  }
  // Each link reads "user>sub-patch". The order is that of the text, not of the numbers: "10>2"
  // comes before "9>2".
  std::string Links() {
    return query_column(db(), "SELECT id_patch || '>' || id_subpatch FROM PatchLink ORDER BY 1;");
  }

  TestLibrary library;
};

TEST_F(ItemsTest, CreatingAPresetStoresItsRowAndItsNode) {
  KivDbRowPtr cello = Patch("Cello", false);
  const int cello_node = Node(cello, VekDbTree::eInstrument);
  // Attached after the patch exists, since the patch's own node would otherwise add an "add node"
  // entry. One log for both tables shows that the preset's row is announced before its node.
  Messages messages;
  db().Presets().Attach(&messages);
  db().Tree().Attach(&messages);
  KivDbRowPtr preset = Preset("Soft \xC3\x89t\xC3\xA9", cello_node, cello->GetId());
  EXPECT_EQ(messages.log, (std::vector<std::string>{"add preset", "add node"}));
  KivDbRowPtr node = db().Tree().GetByTypeAndItem(VekDbTree::ePreset, preset->GetId());
  ASSERT_TRUE(node);
  EXPECT_EQ(node.As<VekDbTree>()->GetParentId(), cello_node);
  std::string name;
  preset.As<VekDbPreset>()->GetName(name);
  EXPECT_EQ(name, "Soft \xC3\x89t\xC3\xA9");
  // Read straight from the table, this also ties the preset kind to the stored number 9, and shows
  // that the accented name is stored unchanged.
  EXPECT_EQ(query_column(db(), "SELECT nom FROM Arbre WHERE type = 9;"), name);
  EXPECT_EQ(preset.As<VekDbPreset>()->id_patch, cello->GetId());
}

// A failure between the two rows of a create leaves neither; the next write succeeds and
// survives a reopen.
TEST_F(ItemsTest, AFailedTwoRowCreateLeavesTheLibraryAsItWas) {
  // The trigger refuses the tree node, the second row of the create, so the preset's row has to be
  // taken back as well.
  db().Exec("CREATE TRIGGER refuse_nodes BEFORE INSERT ON Arbre BEGIN "
            "SELECT RAISE(ABORT, 'injected failure'); END;");
  // Taken after the trigger is made, because the trigger is itself a schema entry and would show
  // up as a difference.
  const std::string before = dump_database(library.GetPath());
  EXPECT_THROW(Preset("Lost", 1, 0), KivDbException);
  // A transaction left open here would swallow the later writes, which would then be lost at the
  // reopen.
  EXPECT_FALSE(db().InTransaction());
  EXPECT_EQ(dump_database(library.GetPath()), before);
  db().Exec("DROP TRIGGER refuse_nodes;");
  // Only the id is kept: the returned row pointer is gone at the end of this statement, as Reopen
  // requires.
  const int kept = Preset("Kept", 1, 0)->GetId();
  library.Reopen();
  EXPECT_TRUE(db().Presets().GetById(kept));
  EXPECT_EQ(query_column(db(), "SELECT count(*) FROM Preset;"), "1");
}

TEST_F(ItemsTest, IncludeLinesLinkTheSubPatchesTheyName) {
  KivDbRowPtr ab = Patch("a b", true);
  KivDbRowPtr last = Patch("last", true);
  // A line of 3003 characters between two includes; the include of "x" after it must still be
  // recognised.
  const std::string long_line = "// " + std::string(3000, 'x');
  // "A_b" has to find the patch "a b", so case and the difference between underscore and space do
  // not count. It is named twice but gives one link. The include with no closing quote must not
  // swallow the line after it, which names "last".
  KivDbRowPtr user = Patch("User", false,
                           "#include \"A_b\"\n" + long_line + "\n#include \"x\"\n"
                           "#include \"A_b\"\n#include \"unclosed\n#include \"last\"");
  std::list<std::string> missing;
  // False because one name was not found; the patches that were found are linked all the same.
  EXPECT_FALSE(user.As<VekDbPatch>()->RebuildSubPatchLinks(missing));
  // The unclosed include is not reported as missing either: it counts as no include at all.
  EXPECT_EQ(missing, std::list<std::string>{"x"});
  // One link per sub-patch, also for the include on a last line without a line end.
  EXPECT_EQ(Links(), std::to_string(user->GetId()) + ">" + std::to_string(ab->GetId()) + "|" +
                         std::to_string(user->GetId()) + ">" + std::to_string(last->GetId()));
}

TEST_F(ItemsTest, DeletingAPatchRemovesItsLinksBothWays) {
  KivDbRowPtr a = Patch("A", true);
  KivDbRowPtr b = Patch("B", true);
  KivDbRowPtr c = Patch("C", false);
  // The links are c>b, b>a and c>a. Deleting b takes away c>b, where it is the sub-patch, and b>a,
  // where it is the user, so that c>a remains.
  db().PatchLinks().Create(c->GetId(), b->GetId());
  db().PatchLinks().Create(b->GetId(), a->GetId());
  db().PatchLinks().Create(b->GetId(), a->GetId());  // each pair once
  db().PatchLinks().Create(c->GetId(), a->GetId());
  EXPECT_EQ(query_column(db(), "SELECT count(*) FROM PatchLink;"), "3");
  // The id is set aside because the test lets go of its row pointer before the row is deleted.
  const int b_id = b->GetId();
  b.Reset();
  db().Patches().DeleteById(b_id);
  EXPECT_EQ(Links(), std::to_string(c->GetId()) + ">" + std::to_string(a->GetId()));
}

TEST_F(ItemsTest, DefaultsAreSetAndClearedWithoutTouchingTheDate) {
  KivDbRowPtr cello = Patch("Cello", false);
  KivDbRowPtr preset = Preset("P", Node(cello, VekDbTree::eInstrument), cello->GetId());
  VekDbPatch* patch = cello.As<VekDbPatch>();
  const std::string date = kiv_format_iso_date(patch->date_modification);
  patch->SetDefaultPreset(preset);
  // Comparing the pointers shows that the getter hands out the same row object, not a second one
  // for the same id.
  EXPECT_EQ(patch->GetDefaultPreset().Get(), preset.Get());
  // An empty pointer clears the default: it is stored as id 0, and an id of 0 reads back as an
  // empty pointer.
  patch->SetDefaultPreset(KivDbRowPtr());
  EXPECT_EQ(patch->id_preset_defaut, 0);
  EXPECT_FALSE(patch->GetDefaultPreset());
  EXPECT_FALSE(patch->GetDefaultMidiLink());
  EXPECT_EQ(kiv_format_iso_date(db().Patches().GetById(cello->GetId()).As<VekDbPatch>()
                                    ->date_modification),
            date);
}

TEST_F(ItemsTest, SettingASourceStoresItWithTheModificationDateInOneUpdate) {
  KivDbRowPtr cello = Patch("Cello", false, "old");
  Messages messages;
  db().Patches().Attach(&messages);
  cello.As<VekDbPatch>()->SetSource("new");
  // A single entry naming both columns is what proves one update; two separate writes would log
  // two entries.
  EXPECT_EQ(messages.log, std::vector<std::string>{"update patch source date_modification"});
  std::string source;
  db().Patches().GetById(cello->GetId()).As<VekDbPatch>()->GetSource(source);
  EXPECT_EQ(source, "new");
  // The fixture's date must have been replaced by the time of the change.
  EXPECT_NE(kiv_format_iso_date(cello.As<VekDbPatch>()->date_modification),
            "2005-01-02T03:04:05Z");
}

// The editor saves presets and MIDI link maps in place.
TEST_F(ItemsTest, PresetsAndMidiLinkMapsTakeANewSourceWithItsDate) {
  KivDbRowPtr preset = Preset("P", 1, 0, "old");
  KivDbRowPtr map = db().MidiLinks().Create(1, "M", "", "", "", "old",
                                            kiv_parse_iso_date("2004-01-02T03:04:05Z"),
                                            kiv_parse_iso_date("2005-01-02T03:04:05Z"), 0);
  // Both rows are handled through their common base, so the same checks cover the shared SetSource
  // for either kind.
  for (VekDbAuthoredRow* row : {static_cast<VekDbAuthoredRow*>(preset.As<VekDbPreset>()),
                                static_cast<VekDbAuthoredRow*>(map.As<VekDbMidiLink>())}) {
    row->SetSource("caf\xC3\xA9");
    EXPECT_EQ(row->source, "caf\xC3\xA9");
    EXPECT_NE(kiv_format_iso_date(row->date_modification), "2005-01-02T03:04:05Z");
  }
  // UNION ALL keeps both rows although their texts are equal; a plain UNION would merge them and
  // hide a missing one.
  EXPECT_EQ(query_column(db(), "SELECT source FROM Preset UNION ALL SELECT source FROM MidiLink;"),
            "caf\xC3\xA9|caf\xC3\xA9");
  // Dates in this ISO form sort as text in order of time, so a string comparison is enough to show
  // that the stored date moved on.
  EXPECT_EQ(query_column(db(), "SELECT count(*) FROM Preset WHERE date_modification > "
                               "'2005-01-02T03:04:05Z';"),
            "1");
}

TEST_F(ItemsTest, ACopiedPatchKeepsTextsAndDatesButNoDefaults) {
  KivDbRowPtr cello = Patch("Cello", false, "text");
  KivDbRowPtr preset = Preset("P", Node(cello, VekDbTree::eInstrument), cello->GetId());
  // The original gets a default first, otherwise the zero expected in the copy would prove
  // nothing.
  cello.As<VekDbPatch>()->SetDefaultPreset(preset);
  KivDbRowPtr copy = db().Patches().Copy(1, cello, "Copy of Cello");
  const VekDbPatch* from = cello.As<VekDbPatch>();
  const VekDbPatch* to = copy.As<VekDbPatch>();
  EXPECT_EQ(to->source, from->source);
  EXPECT_EQ(to->auteur, from->auteur);
  // The copy keeps the creation date of its original and does not take the time of copying.
  EXPECT_EQ(kiv_format_iso_date(to->date_creation), kiv_format_iso_date(from->date_creation));
  EXPECT_EQ(to->id_preset_defaut, 0);
  EXPECT_EQ(to->id_midi_link_defaut, 0);
  KivDbRowPtr node = db().Tree().GetByTypeAndItem(VekDbTree::eInstrument, copy->GetId());
  ASSERT_TRUE(node);
  // The copy gets a tree node of its own, which starts expanded and bears the new name.
  EXPECT_TRUE(node.As<VekDbTree>()->IsExpanded());
  EXPECT_EQ(node.As<VekDbTree>()->GetName(), "Copy of Cello");
}

TEST_F(ItemsTest, ModulesAreFoundByTheirExactInternalName) {
  KivDbRowPtr folder = db().Tree().CreateItem("Modules", VekDbTree::eModuleFolder, 0, 1, false);
  // The apostrophes check that names reach the SQL as values: pasted into a quoted literal, they
  // would end it early.
  db().Modules().Create(folder->GetId(), "Bow's", "string_machine's", "Strings");
  EXPECT_TRUE(db().Modules().GetByInternalName("string_machine's"));
  // A different case and, below, a mere prefix of the name must both find nothing.
  EXPECT_FALSE(db().Modules().GetByInternalName("String_Machine's"));
  EXPECT_FALSE(db().Modules().GetByInternalName("string_machine"));
}

TEST_F(ItemsTest, ProgramAssignmentsAreReadByBankAndProgramAndDeletedByPreset) {
  // Bank 1 with program 5 matches the first two rows. The third differs in the program and the
  // fourth in the bank, so a lookup that ignored either would return too many.
  db().Exec("INSERT INTO ProgrammeMidi (id_banque, id_preset, num_programme) VALUES "
            "(1, 10, 5), (1, 11, 5), (1, 10, 6), (2, 10, 5);");
  std::list<KivDbRowPtr> rows;
  db().MidiPrograms().GetByBankAndProgram(1, 5, rows);
  EXPECT_EQ(rows.size(), 2u);
  // The list still holds the two rows of the call before, so an empty result means the call clears
  // what it is given.
  db().MidiPrograms().GetByBankAndProgram(1, 7, rows);
  EXPECT_TRUE(rows.empty());
  Messages messages;
  db().MidiPrograms().Attach(&messages);
  // Removes three of the four rows, across both banks and both programs, without a delete message
  // for any of them.
  db().MidiPrograms().DeleteByPreset(10);
  EXPECT_TRUE(messages.log.empty());
  EXPECT_EQ(query_column(db(), "SELECT id_preset FROM ProgrammeMidi;"), "11");
}

TEST_F(ItemsTest, UserConfigurationRowsAreUpdatedInPlace) {
  VekDbUserConfigTable& configs = db().UserConfigs();
  // Starts with a text of its own, so the empty string must come from the call: with no stored row
  // it overwrites its argument.
  std::string text = "unset";
  configs.GetLastPresetText(text);
  EXPECT_EQ(text, "");
  configs.SetLastPresetText("first");
  configs.SetLastPresetText("second \xC3\xA9");
  configs.GetLastPresetText(text);
  EXPECT_EQ(text, "second \xC3\xA9");
  // One row after two stores: the second replaced the data of the first.
  EXPECT_EQ(query_column(db(), "SELECT id_type || ',' || id_subtype || ',' || data FROM UserConfig;"),
            "2,2,second \xC3\xA9");

  // Rows another version left with other subtypes are taken over, not collided with.
  db().Exec("DELETE FROM UserConfig; INSERT INTO UserConfig VALUES (2, 5, 'old'), (3, 7, 'x');");
  // The row (2, 5) becomes (2, 2) with the new text, and (3, 7) becomes (3, 1). The bank text is
  // set twice, so both taking over a foreign subtype and updating the row afterwards are covered.
  configs.SetLastPresetText("last");
  configs.SetMidiBankText("bank");
  configs.SetMidiBankText("bank 2");
  configs.GetMidiBankText(text);
  EXPECT_EQ(text, "bank 2");
  EXPECT_EQ(query_column(db(), "SELECT id_type || ',' || id_subtype || ',' || data FROM UserConfig "
                               "ORDER BY id_type;"),
            "2,2,last|3,1,bank 2");
}

// A configuration row is keyed by its type, so a unit that deletes a row and stores another
// gives it the same id. Rolled back, the first row is back in the file, in the cache and for
// observers: the object of the second row reads it again and nobody hears that it is gone.
TEST_F(ItemsTest, ARolledBackConfigurationRowOfTheSameKeyIsReadBack) {
  VekDbUserConfigTable& configs = db().UserConfigs();
  configs.SetLastPresetText("mine");
  struct Log : KivObserver {
    void OnMessage(const KivMsg& message) override {
      using Config = VekDbUserConfig;
      if (dynamic_cast<const TKivRowAddMsg<Config>*>(&message)) log.push_back("add");
      if (dynamic_cast<const TKivRowDeleteMsg<Config>*>(&message)) log.push_back("delete");
      if (dynamic_cast<const TKivRowUpdateMsg<Config>*>(&message)) log.push_back("update");
    }
    std::vector<std::string> log;
  } observer;
  configs.Attach(&observer);
  const int type = VekDbUserConfigTable::kLastPresetType;
  // Declared outside the block so that the row object outlives the rollback and can be examined
  // after it.
  KivDbRowPtr other;
  {
    // Nothing commits the unit, so leaving the block rolls it back.
    KivDbTransaction unit(db());
    configs.DeleteById(type);
    configs.SetLastPresetText("other");
    other = configs.GetById(type);
  }
  // The delete and the add come from inside the unit. The rollback then sends one update, since
  // for observers the row of this key still exists but its data went back from "other" to "mine".
  EXPECT_EQ(observer.log, (std::vector<std::string>{"delete", "add", "update"}));
  EXPECT_FALSE(other->IsDeleted());
  EXPECT_EQ(other.As<VekDbUserConfig>()->data, "mine");
  // The cache must hold this very object; a second one for the same key could drift away from it.
  EXPECT_EQ(configs.GetById(type).Get(), other.Get());
  std::string text;
  configs.GetLastPresetText(text);
  EXPECT_EQ(text, "mine");
}

TEST_F(ItemsTest, PerformanceIdsChangeOneColumnEach) {
  KivDbRowPtr performance =
      db().Performances().Create(1, "Gig", 1, 2, 3, "fx", "fx text", "midi", "midi text", 8, 200);
  // The preset goes from 2 to 7, while patch 1, map 3, the effect text and polyphony 8 must come
  // through unchanged.
  performance.As<VekDbPerformance>()->SetPreset(7);
  EXPECT_EQ(query_column(db(), "SELECT id_patch || ',' || id_preset || ',' || id_midilink || ',' "
                               "|| fx_preset_source || ',' || polyphony FROM Performance;"),
            "1,7,3,fx text,8");
  KivDbRowPtr node = db().Tree().GetByTypeAndItem(VekDbTree::ePerformance, performance->GetId());
  ASSERT_TRUE(node);
  EXPECT_EQ(node.As<VekDbTree>()->GetName(), "Gig");
}

TEST_F(ItemsTest, ACopiedMidiLinkMapKeepsItsAuthoredTextsUnderTheNewPatch) {
  KivDbRowPtr map = db().MidiLinks().Create(1, "Map", "me", "(c)", "note", "links",
                                            kiv_parse_iso_date("2004-01-02T03:04:05Z"),
                                            kiv_parse_iso_date("2005-01-02T03:04:05Z"), 1);
  // The patch id is stored as given: the original belongs to 1, the copy to 9, and the test
  // creates no patch 9.
  KivDbRowPtr copy = db().MidiLinks().Copy(1, map, "Map 2", 9);
  const VekDbMidiLink* to = copy.As<VekDbMidiLink>();
  EXPECT_EQ(to->auteur, "me");
  EXPECT_EQ(to->commentaire, "note");
  EXPECT_EQ(to->source, "links");
  EXPECT_EQ(kiv_format_iso_date(to->date_creation), "2004-01-02T03:04:05Z");
  // A copy does not count as a modification, so this date is also carried over.
  EXPECT_EQ(kiv_format_iso_date(to->date_modification), "2005-01-02T03:04:05Z");
  EXPECT_EQ(to->id_patch, 9);
  std::string name;
  to->GetName(name);
  EXPECT_EQ(name, "Map 2");
}

}  // namespace
