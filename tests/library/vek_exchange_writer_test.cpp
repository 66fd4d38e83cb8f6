// The exchange writer: the exact document for a fixture library, and the selection rules.

#include "library/vek_exchange_writer.h"

#include <gtest/gtest.h>

#include <sstream>

#include "library/vek_db.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_patch_link.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "library/vek_exchange_format.h"
#include "library/vek_xml_parser.h"
#include "tests/library/exchange_test_support.h"
#include "tests/library/library_test_support.h"

namespace {

// Sets up a library with known contents for each test. The tests export chosen rows to a string
// and then look for elements, count them or compare the whole document.
class ExchangeWriterTest : public ::testing::Test {
 protected:
  VekDb& db() { return library.Db(); }
  // Builds the reference of a record as the document writes it, from its kind and id, so the tests
  // need not spell out the format.
  std::string Ref(VekDbTree::EType kind, const KivDbRowPtr& record) {
    return vek_format_item_ref(kind, record->GetId());
  }

  // Members are constructed in the order they are declared. The time zone is thus in place before
  // the library is filled and lasts until after it is closed.
  CentralEuropeanTime time_zone;
  TestLibrary library;
  // Takes the database of the library above, so it has to stay below it in this class.
  ExchangeFixture fixture{library.Db()};
};

TEST_F(ExchangeWriterTest, WritesTheFixtureExactlyAsTheGoldenFile) {
  // An instrument, a module and a performance whose instrument, preset and map follow as
  // dependencies; names with entities, a text with a carriage return and a control character,
  // a preset without a creation date.
  const std::string document =
      export_rows(db(), {fixture.cello_node, fixture.module_node, fixture.gig_node});
  // Compares the whole text, white space and order included. A deliberate change of the format
  // needs a new golden file.
  EXPECT_EQ(document, read_test_data("exchange_golden.lxf"));
}

TEST_F(ExchangeWriterTest, AnItemUnderASelectedItemIsWrittenOnceInsideIt) {
  TestExchangeItem cello(db().Tree().GetById(fixture.cello_node), true);
  TestExchangeItem warm(db().Tree().GetById(fixture.warm_node), true, &cello);
  // The preset is passed before its instrument, yet it must appear inside it. The parent pointer
  // of the item decides its place, not the order of the list.
  const std::string document = export_items(db(), {&warm, &cello});
  EXPECT_EQ(count_of(document, "<preset name=\"Warm\""), 1u);
  EXPECT_LT(document.find("<patch name="), document.find("<preset name=\"Warm\""));
  // The uneven spaces in this text are part of the document as written. The preset was chosen
  // directly, so it is marked as selected and not as something to look for on import.
  EXPECT_NE(document.find("name=\"Warm\" id=\"" + Ref(VekDbTree::ePreset, fixture.warm) +
                          "\" check-presence-on-import = \"false\"  is-selected = \"true\">"),
            std::string::npos);
}

TEST_F(ExchangeWriterTest, WithoutSubItemsOnlySelectedRowsAndTheFoldersLeadingToThemAreWritten) {
  const int deeper = db().Tree()
                         .CreateItem("Deeper", VekDbTree::eFolder, 0, fixture.extra_folder,
                                     false)
                         ->GetId();
  KivDbRowPtr deep = db().Presets().Create(deeper, "Deep", "", "", "", "x", kiv_no_date(),
                                           kiv_no_date(), fixture.cello->GetId());
  const int deep_node = db().Tree().GetByTypeAndItem(VekDbTree::ePreset, deep->GetId())->GetId();

  // The chain is Cello, Extra, Deeper, Deep. The two folders between are not selected, and they
  // are known to the writer just through the parent pointers.
  TestExchangeItem cello(db().Tree().GetById(fixture.cello_node), true);
  TestExchangeItem extra(db().Tree().GetById(fixture.extra_folder), false, &cello);
  TestExchangeItem deeper_item(db().Tree().GetById(deeper), false, &extra);
  TestExchangeItem deep_item(db().Tree().GetById(deep_node), true, &deeper_item);
  const std::string document = export_items(db(), {&cello, &deep_item}, false);
  // Cello is selected, but its own presets are not, so Deep is the one preset written. The folders
  // on the way to it are written too, so that it keeps its place.
  EXPECT_EQ(count_of(document, "<preset "), 1u);
  EXPECT_NE(document.find("<folder name=\"Extra\""), std::string::npos);
  EXPECT_NE(document.find("<folder name=\"Deeper\""), std::string::npos);
  EXPECT_NE(document.find("<preset name=\"Deep\""), std::string::npos);
  EXPECT_EQ(document.find("<midilink "), std::string::npos);

  // With sub-items every preset of the instrument comes along.
  const std::string all = export_rows(db(), {fixture.cello_node});
  // The four are Deep and the three that the fixture has already placed under the instrument.
  EXPECT_EQ(count_of(all, "<preset "), 4u);
}

TEST_F(ExchangeWriterTest, APerformanceRefersToAnInstrumentWrittenBeforeByItsOwnReference) {
  const std::string document = export_rows(db(), {fixture.viola_node, fixture.gig_node});
  const std::string viola = Ref(VekDbTree::eInstrument, fixture.viola);
  // The performance uses the viola, which is already in the document as a selected item. The
  // reference points at that copy, so no second one is added as a dependency.
  EXPECT_NE(document.find("<instrument-id>" + viola + "</instrument-id>"), std::string::npos);
  EXPECT_EQ(count_of(document, "<patch "), 1u);  // no dependency copy after the performance
  EXPECT_EQ(count_of(document, "check-presence-on-import = \"true\""), 0u);
  EXPECT_NE(document.find("<preset-id>" + Ref(VekDbTree::ePreset, fixture.dark) + "</preset-id>"),
            std::string::npos);
}

TEST_F(ExchangeWriterTest, ASubPatchUsedByTwoInstrumentsIsWrittenOnce) {
  KivDbRowPtr bass = db().Patches().Create(fixture.instruments, "Bass", "", "", "",
                                           "#include \"bow_arm\"\n", kiv_no_date(),
                                           kiv_no_date(), false, 0, 2, 0, 0);
  std::list<std::string> missing;
  // Creates the links from the include lines in the text. The file name bow_arm stands for the
  // sub-patch named "bow arm"; names that match none are collected in the list.
  bass.As<VekDbPatch>()->RebuildSubPatchLinks(missing);
  const int bass_node = db().Tree().GetByTypeAndItem(VekDbTree::eInstrument, bass->GetId())->GetId();
  const std::string document = export_rows(db(), {fixture.cello_node, bass_node});
  EXPECT_EQ(count_of(document, "<patch name=\"bow arm\""), 1u);
  // One reference for each instrument, both to the single copy. The closing quote is left out of
  // the search text because more of the reference may follow.
  EXPECT_EQ(count_of(document, "<patch-id ref=\"" + Ref(VekDbTree::eLibrary, fixture.bow_arm)),
            2u);
}

TEST_F(ExchangeWriterTest, CyclesOfUseAndOfFoldersEnd) {
  // Two sub-patches that use each other, and two folders that are each other's parent.
  KivDbRowPtr other = db().Patches().Create(fixture.subpatches, "other arm", "", "", "", "",
                                            kiv_no_date(), kiv_no_date(), true, 0, 2, 0, 0);
  // Links are made directly in both directions. A writer that followed uses without remembering
  // what it has written would not come to an end.
  db().PatchLinks().Create(fixture.bow_arm->GetId(), other->GetId());
  db().PatchLinks().Create(other->GetId(), fixture.bow_arm->GetId());
  KivDbRowPtr a = db().Tree().CreateItem("A", VekDbTree::eFolder, 0, 1, false);
  KivDbRowPtr b = db().Tree().CreateItem("B", VekDbTree::eFolder, 0, a->GetId(), false);
  // A now lies in B and B in A, so neither can be reached from the root any more. Both walks,
  // upwards for the kind and downwards for the contents, have to stop by themselves.
  a.As<VekDbTree>()->SetParent(b->GetId());

  const std::string document =
      export_rows(db(), {fixture.bow_arm_node, a->GetId(), fixture.cello_node}, false);
  EXPECT_EQ(count_of(document, "<patch name=\"bow arm\""), 1u);
  EXPECT_EQ(count_of(document, "<patch name=\"other arm\""), 1u);
  EXPECT_EQ(count_of(document, "<folder name=\"A\""), 1u);
  EXPECT_EQ(VekExchangeWriter::GetFolderKindName(a), "Unknown");
}

TEST_F(ExchangeWriterTest, FolderKindNamesFollowTheFirstRowAboveThatIsNoUserFolder) {
  VekDbTreeTable& tree = db().Tree();
  // Makes a folder below the given row and asks for its kind. The parent's id goes into the name,
  // which keeps the folders apart.
  const auto kind_below = [&](int parent) {
    return VekExchangeWriter::GetFolderKindName(
        tree.CreateItem("F" + std::to_string(parent), VekDbTree::eFolder, 0, parent, false));
  };
  EXPECT_EQ(kind_below(fixture.instruments), "PatchFolder");
  EXPECT_EQ(kind_below(fixture.modules), "ModuleFolder");
  EXPECT_EQ(kind_below(fixture.subpatches), "LibraryFolder");
  EXPECT_EQ(kind_below(fixture.cello_node), "PresetMidiLinkFolder");
  // This row is itself a user folder, so the search goes one step further up, to the instrument,
  // and gives the same answer as for a folder directly inside it.
  EXPECT_EQ(kind_below(fixture.extra_folder), "PresetMidiLinkFolder");
  EXPECT_EQ(kind_below(fixture.performances), "PerformanceFolder");
  EXPECT_EQ(kind_below(1), "Unknown");
  // The search begins with the row it is given. The instruments folder answers for itself and does
  // not go on to the root, which would give "Unknown".
  EXPECT_EQ(VekExchangeWriter::GetFolderKindName(tree.GetById(fixture.instruments)),
            "PatchFolder");
}

TEST_F(ExchangeWriterTest, APresetWithoutAnOwnerAboveItNamesItsOwnerUnknown) {
  KivDbRowPtr loose = db().Presets().Create(1, "Loose", "", "", "", "", kiv_no_date(),
                                            kiv_no_date(), 0);
  const int node = db().Tree().GetByTypeAndItem(VekDbTree::ePreset, loose->GetId())->GetId();
  const std::string document = export_rows(db(), {node});
  EXPECT_NE(document.find("<patch-name>Unknown</patch-name>"), std::string::npos);
  // A missing date gives an empty element. The element itself is still written, so a reader finds
  // it in its usual place.
  EXPECT_NE(document.find("<creation-date></creation-date>"), std::string::npos);
}

// What the writer writes the reader reads back. The tree keeps every branch within its depth, so
// that the deepest branch, an instrument at the bottom carrying a sub-patch from the bottom of
// another, fits what the reader takes; a deeper tree, which an older version could store, fails
// the write rather than give a document nobody can read.
TEST_F(ExchangeWriterTest, TheDeepestTreeIsWrittenSoThatItReadsBack) {
  VekDbTreeTable& tree = db().Tree();
  const int bottom = VekDbTreeTable::kMaxDepth;
  KivDbTransaction unit(db());  // one commit for the hundreds of rows
  // Adds one folder inside another until the wanted level is reached and returns the last. A
  // parent already at that level comes back unchanged.
  const auto folders_down_to = [&](int parent, int level) {
    while (tree.LevelOf(parent) < level) {
      parent = tree.CreateItem("F", VekDbTree::eFolder, 0, parent, false)->GetId();
    }
    return parent;
  };
  const auto patch_in = [&](int parent, const char* name, bool subpatch) {
    return db().Patches().Create(parent, name, "", "", "", "", kiv_no_date(), kiv_no_date(),
                                 subpatch, 0, 2, 0, 0);
  };
  const auto node_of = [&](const KivDbRowPtr& patch, VekDbTree::EType kind) {
    return tree.GetByTypeAndItem(kind, patch->GetId())->GetId();
  };
  // The last folder is at bottom - 3, Deep at bottom - 2, the folder Lowest at bottom - 1 and the
  // preset in it exactly at the bottom.
  KivDbRowPtr deep = patch_in(folders_down_to(fixture.instruments, bottom - 3), "Deep", false);
  // One level lower than Deep, because nothing but a preset goes below it: the sub-patch is at
  // bottom - 1 and its preset Grip at the bottom.
  KivDbRowPtr arm = patch_in(folders_down_to(fixture.subpatches, bottom - 2), "deep arm", true);
  const int deep_node = node_of(deep, VekDbTree::eInstrument);
  const int arm_node = node_of(arm, VekDbTree::eLibrary);
  db().Presets().Create(arm_node, "Grip", "", "", "", "", kiv_no_date(), kiv_no_date(),
                        arm->GetId());
  deep.As<VekDbPatch>()->AddSubPatchLink(arm);
  const int lowest = tree.CreateItem("Lowest", VekDbTree::eFolder, 0, deep_node, false)->GetId();
  KivDbRowPtr preset = db().Presets().Create(lowest, "Bottom", "", "", "", "", kiv_no_date(),
                                             kiv_no_date(), deep->GetId());
  const int preset_node = tree.GetByTypeAndItem(VekDbTree::ePreset, preset->GetId())->GetId();
  EXPECT_EQ(tree.LevelOf(preset_node), bottom);

  // Nothing is made or moved deeper.
  unit.Commit();
  EXPECT_THROW(tree.CreateItem("Deeper", VekDbTree::eFolder, 0, preset_node, false),
               KivDbException);
  KivDbRowPtr extra = tree.GetById(fixture.extra_folder);  // with a preset in it
  // Moved there, the folder would just fit at the bottom, but its preset would be one level too
  // deep. The check has to measure the whole branch, not the moved node alone.
  EXPECT_THROW(extra.As<VekDbTree>()->SetParent(lowest), KivDbException);
  EXPECT_EQ(extra.As<VekDbTree>()->GetParentId(), fixture.cello_node);

  const std::string document = export_rows(db(), {fixture.instruments});
  EXPECT_EQ(count_of(document, "<preset name=\"Bottom\""), 1u);
  EXPECT_EQ(count_of(document, "<preset name=\"Grip\""), 1u);  // inside Deep's sub-patches
  VekXmlParser parser;
  std::istringstream in(document);
  // The parser has a depth limit of its own. Deep near the bottom, with the branch of its
  // sub-patch written inside it, comes closest to that limit.
  EXPECT_TRUE(parser.Parse(in)) << parser.GetErrorText();

  // A chain of 300 folders stored directly.
  KivDbTransaction old_rows(db());
  // Plain SQL goes past CreateItem and its depth check, which is the way to get such a chain into
  // the file at all.
  db().Exec("INSERT INTO Arbre (parent, item, type, nom, nom_minuscule) "
            "VALUES (1, 0, 13, 'Old', 'old');");
  const int old_top = db().LastInsertRowId();
  // Every new row becomes the parent of the next, so the 300 rows form a single chain below the
  // first folder.
  for (int parent = old_top, level = 0; level < 300; ++level) {
    db().Execute("INSERT INTO Arbre (parent, item, type, nom, nom_minuscule) "
                 "VALUES (?, 0, 13, 'L', 'l');",
                 {KivDbValue::Integer(parent)});
    parent = db().LastInsertRowId();
  }
  old_rows.Commit();
  TestExchangeItem top(tree.GetById(old_top), true);
  std::ostringstream out;
  TestExchangeWriter writer(true);
  writer.Write(db(), {&top}, out);
  // The writer reports the failure through the state of the stream. A caller must check the stream
  // after writing before it keeps the document.
  EXPECT_TRUE(out.fail());
}

TEST_F(ExchangeWriterTest, RowsWhoseRecordIsGoneAreLeftOut) {
  // The node names a preset record that does not exist. Such a row is skipped, and the document
  // around it is still completed down to its closing tag.
  const int orphan =
      db().Tree().CreateItem("Orphan", VekDbTree::ePreset, 9999, 1, false)->GetId();
  const std::string document = export_rows(db(), {orphan});
  EXPECT_EQ(document.find("Orphan"), std::string::npos);
  EXPECT_NE(document.find("</lyrant-exchange-file>\n"), std::string::npos);
}

}  // namespace
