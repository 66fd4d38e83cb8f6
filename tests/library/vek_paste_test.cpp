// Paste and move inside the library: paste kinds, accepting containers, copies with their
// contents, moves, and a paste that fails part-way.

#include <gtest/gtest.h>

#include "library/vek_db.h"
#include "library/vek_db_midi_link.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_patch_link.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "library/vek_import.h"
#include "tests/library/exchange_test_support.h"
#include "tests/library/library_test_support.h"
#include "tests/support/scripted_interaction.h"

namespace {

// Every test runs the importer against its own library, filled by the fixture. GetPasteKind and
// CanPasteInto only answer questions; PasteItems, PasteUnderImportsFolder and MoveItems change the
// library, and the tests read the outcome back as tree text, by child name or from the rows. The
// count from PasteItems includes nested rows, the one from MoveItems covers just the rows passed
// in, and both give -1 when refused. The importer has to be given the database through Init before
// it is used, which the constructor does.
class PasteTest : public ::testing::Test {
 protected:
  PasteTest() {
    imports = imports_root(db());
    importer.Init(&db());
  }

  VekDb& db() { return library.Db(); }
  VekDbTreeTable& tree() { return db().Tree(); }
  KivDbRowPtr Row(int id) { return tree().GetById(id); }
  // A folder is a tree row with no item behind it, so its item number is 0.
  KivDbRowPtr Folder(const std::string& name, int parent) {
    return tree().CreateItem(name, VekDbTree::eFolder, 0, parent, false);
  }
  // Looks one level down only. Copies are found this way because their ids are not known
  // beforehand, so nested rows need one call per level.
  KivDbRowPtr Child(int parent, const std::string& name) {
    return tree().GetChildByName(parent, name);
  }

  // Members are built in this order and destroyed in reverse: the time zone is in place before any
  // row is created and outlasts the library.
  CentralEuropeanTime time_zone;
  TestLibrary library;
  // Built from the library's database, so it has to stay declared below the library.
  ExchangeFixture fixture{library.Db()};
  int imports = 0;
  VekImport importer;
  // Records the message boxes. Tests compare the whole list of texts, so one with several steps
  // empties boxes.boxes between them.
  ScriptedInteraction boxes;
};

// The kind follows from the row's own type, from the branch a folder stands in, or, for a folder
// in no such branch, from what it holds.
TEST_F(PasteTest, RowsHaveTheirPasteKinds) {
  KivDbRowPtr empty = Folder("Empty", 1);
  KivDbRowPtr loose = Folder("Loose presets", 1);
  // The only preset of this folder sits one level down, so a look at the direct children alone
  // would find just the map.
  tree().CreateItem("Inner", VekDbTree::eFolder, 0, loose->GetId(), false);
  db().Presets().Create(Child(loose->GetId(), "Inner")->GetId(), "P", "", "", "", "",
                        kiv_no_date(), kiv_no_date(), 0);
  db().MidiLinks().Create(loose->GetId(), "M", "", "", "", "", kiv_no_date(), kiv_no_date(), 0);
  // A preset beside an instrument: no single kind fits both, so the expected answer is ePasteNone.
  KivDbRowPtr mixed = Folder("Mixed", 1);
  db().Presets().Create(mixed->GetId(), "P", "", "", "", "", kiv_no_date(), kiv_no_date(), 0);
  // No patch is created for this row; its type in the tree is what makes the folder mixed.
  tree().CreateItem("I", VekDbTree::eInstrument, 99, mixed->GetId(), false);
  const struct {
    KivDbRowPtr row;
    VekPasteKind kind;
  } cases[] = {
      {Row(fixture.warm_node), ePastePreset},
      {tree().GetByTypeAndItem(VekDbTree::eMidiLink, fixture.map->GetId()), ePasteMidiLink},
      {Row(fixture.extra_folder), ePastePresetFolder},
      {Row(fixture.cello_node), ePasteInstrument},
      {Row(fixture.instruments), ePastePatchFolder},
      {Folder("Strings", fixture.instruments), ePastePatchFolder},
      {Row(fixture.bow_arm_node), ePasteSubPatch},
      {Folder("Arms", fixture.subpatches), ePasteLibraryFolder},
      {Row(fixture.module_node), ePasteModule},
      {Folder("Effects", fixture.modules), ePasteModuleFolder},
      {Row(fixture.gig_node), ePastePerformance},
      {Row(fixture.performances), ePastePerformanceFolder},
      {Folder("Gigs", fixture.performances), ePastePerformanceFolder},
      {Folder("Imported", imports), ePastePresetFolder},
      {loose, ePastePresetFolder},  // from its contents: presets and a map, also nested
      {mixed, ePasteNone},
      {empty, ePasteNone},
      {Row(imports), ePasteNone},
      {Row(1), ePasteNone},
  };
  for (const auto& c : cases) {
    // The row's name is added to the message because all cases share this one line.
    EXPECT_EQ(importer.GetPasteKind(c.row), c.kind) << c.row.As<VekDbTree>()->GetName();
  }
}

// CanPasteInto is a question to ask beforehand, not a gate inside PasteItems: a module into the
// modules folder is refused here, yet PasteItems given the same pair copies the module's preset.
TEST_F(PasteTest, ContainersTakeWhatTheyAcceptAndNeverTheRowsOwnSubtree) {
  KivDbRowPtr cello = Row(fixture.cello_node);
  KivDbRowPtr warm = Row(fixture.warm_node);
  KivDbRowPtr extra = Row(fixture.extra_folder);
  KivDbRowPtr inner = Folder("Inner", fixture.extra_folder);
  KivDbRowPtr arm = Row(fixture.bow_arm_node);
  const struct {
    // One refused row refuses the whole list: the cello alone may go into the instruments folder,
    // but not together with the preset Warm.
    std::list<KivDbRowPtr> rows;
    KivDbRowPtr container;
    // A copy may land inside the folder it was taken from, a move may not. The flag opens the
    // folders below the row, as with Extra into Inner, but not the row itself.
    bool allow_own_subtree;
    bool accepted;
  } cases[] = {
      {{warm}, cello, false, true},
      {{warm}, Row(fixture.module_node), false, true},
      {{warm}, Row(fixture.instruments), false, false},
      {{cello}, Row(fixture.instruments), false, true},
      {{cello}, Row(fixture.subpatches), false, false},
      {{arm}, cello, false, true},
      {{arm}, Row(fixture.subpatches), false, true},
      {{Row(fixture.gig_node)}, Row(fixture.performances), false, true},
      {{Row(fixture.module_node)}, Row(fixture.modules), false, false},
      {{extra}, extra, true, false},  // never into itself
      {{extra}, inner, false, false},
      {{extra}, inner, true, true},
      {{warm, cello}, Row(fixture.instruments), false, false},
      {{warm}, KivDbRowPtr(), false, false},
  };
  for (const auto& c : cases) {
    // The last case passes an empty container, which must give false, so the message checks for it
    // before asking for a name.
    EXPECT_EQ(importer.CanPasteInto(c.rows, c.container, c.allow_own_subtree), c.accepted)
        << c.rows.front().As<VekDbTree>()->GetName() << " into "
        << (c.container ? c.container.As<VekDbTree>()->GetName() : "nothing");
  }
}

TEST_F(PasteTest, AnInstrumentCopiedBesideItselfIsACopyWithItsPresetsLinkedToItsSubPatches) {
  // Six rows are created: the instrument, Warm, the second preset, Map, Extra and the Soft inside
  // Extra.
  EXPECT_EQ(importer.PasteItems({Row(fixture.cello_node)}, fixture.instruments), 6);
  // The second paste finds "Copy of" already taken beside the original, so its copy gets the
  // number 2 at the end.
  EXPECT_EQ(importer.PasteItems({Row(fixture.cello_node)}, fixture.instruments), 6);
  KivDbRowPtr copy = Child(fixture.instruments, "Copy of Cello & \"Bass\"");
  ASSERT_TRUE(copy);
  ASSERT_TRUE(Child(fixture.instruments, "Copy of Cello & \"Bass\" 2"));
  // Presets, the map and the folder come along under their own names; the sub-patch row under
  // the instrument is the one sub-patch of that name, its contents copied again inside it.
  EXPECT_EQ(tree_text(db(), copy->GetId()),
            "9 Warm\n9 Br\xC3\xAFght <2>\n12 Map\n13 Extra\n  9 Soft\n");
  // The tree row's id and the id of the patch behind it are different numbers; owners and links
  // refer to the patch.
  const int copy_id = copy.As<VekDbTree>()->GetItem();
  for (const char* name : {"Warm", "Map"}) {
    KivDbRowPtr node = Child(copy->GetId(), name);
    // Presets and maps live in separate tables, so the row's type decides where its owner is
    // looked up. Both must name the new patch, not the original cello.
    const int owner = node.As<VekDbTree>()->GetType() == VekDbTree::ePreset
                          ? db().Presets().GetById(node.As<VekDbTree>()->GetItem())
                                .As<VekDbPreset>()->id_patch
                          : db().MidiLinks().GetById(node.As<VekDbTree>()->GetItem())
                                .As<VekDbMidiLink>()->id_patch;
    EXPECT_EQ(owner, copy_id) << name;
  }
  // Soft lies in a folder, and a folder owns nothing: its owner is the nearest patch above, here
  // the copy.
  KivDbRowPtr soft = Child(Child(copy->GetId(), "Extra")->GetId(), "Soft");
  EXPECT_EQ(db().Presets().GetById(soft.As<VekDbTree>()->GetItem()).As<VekDbPreset>()->id_patch,
            copy_id);
  std::list<KivDbRowPtr> links;
  // The copy gets its own link, but to the same sub-patch as the original.
  db().PatchLinks().GetByPatch(copy_id, links);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links.front().As<VekDbPatchLink>()->id_subpatch, fixture.bow_arm->GetId());
  std::list<KivDbRowPtr> arms;
  // Searches the whole tree, so a second bow arm would be found wherever the paste had put it.
  tree().FindByTypeAndName(VekDbTree::eLibrary, "bow arm", arms);
  EXPECT_EQ(arms.size(), 1u);
  EXPECT_TRUE(boxes.boxes.empty());  // a used sub-patch that is not a child is not reported
  EXPECT_EQ(tree_text(db(), fixture.bow_arm_node), "");  // nor copied into
}

TEST_F(PasteTest, ASubPatchIsReusedAndItsContentsCopiedInsideIt) {
  // The sub-patch as a child of an instrument, with a preset of its own.
  KivDbRowPtr arm = Row(fixture.bow_arm_node);
  // Moves the row in the tree directly, without the importer, so that the later paste meets the
  // sub-patch as a child.
  arm.As<VekDbTree>()->SetParent(fixture.cello_node);
  db().Presets().Create(fixture.bow_arm_node, "Grip", "", "", "", "", kiv_no_date(),
                        kiv_no_date(), fixture.bow_arm->GetId());
  // The six rows of the plain instrument copy plus the copied Grip. The sub-patch itself is not
  // counted, since it is reused and reported in the box instead.
  EXPECT_EQ(importer.PasteItems({Row(fixture.cello_node)}, fixture.instruments), 7);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                         "Here is the list of the sub-patches not copied because they are "
                         "already in your database :\n\n- bow arm"});
  // The copy lands beside the original Grip in the same sub-patch, so the name clash gives it the
  // "Copy of" prefix.
  EXPECT_EQ(tree_text(db(), fixture.bow_arm_node), "9 Grip\n9 Copy of Grip\n");

  // A sub-patch without contents creates nothing: no empty folder is left among the imports.
  KivDbRowPtr bare = db().Patches().Create(fixture.subpatches, "bare arm", "", "", "", "",
                                           kiv_no_date(), kiv_no_date(), true, 0, 2, 0, 0);
  const std::string before = dump_database(library.GetPath());
  // The result is false because nothing was created: the sub-patch already exists and has nothing
  // inside to copy.
  EXPECT_FALSE(importer.PasteUnderImportsFolder(
      {tree().GetByTypeAndItem(VekDbTree::eLibrary, bare->GetId())}));
  EXPECT_EQ(dump_database(library.GetPath()), before);
  EXPECT_EQ(tree_text(db(), imports), "");
}

TEST_F(PasteTest, APresetBelongsToTheOwnerAboveWhereItIsPasted) {
  KivDbRowPtr viola = Row(fixture.viola_node);
  // No "Copy of" here: the prefix is added on a name clash, and the viola has no child called Warm
  // yet.
  EXPECT_EQ(importer.PasteItems({Row(fixture.warm_node)}, fixture.viola_node), 1);
  KivDbRowPtr copy = Child(fixture.viola_node, "Warm");
  EXPECT_EQ(db().Presets().GetById(copy.As<VekDbTree>()->GetItem()).As<VekDbPreset>()->id_patch,
            fixture.viola->GetId());
  // Into the imports folder: a folder named after it, the preset inside with no owner.
  EXPECT_TRUE(importer.PasteUnderImportsFolder({Row(fixture.warm_node)}));
  EXPECT_EQ(tree_text(db(), imports), "13 Copy of Warm\n  9 Warm\n");
  KivDbRowPtr pasted = Child(Child(imports, "Copy of Warm")->GetId(), "Warm");
  // Owner 0 means no patch stands above the preset, as everywhere under the imports folder.
  EXPECT_EQ(db().Presets().GetById(pasted.As<VekDbTree>()->GetItem()).As<VekDbPreset>()->id_patch,
            0);
  // With several rows there is no single name to take, so the folder is called after "Items". The
  // rows may be of different kinds.
  EXPECT_TRUE(importer.PasteUnderImportsFolder({Row(fixture.warm_node), Row(fixture.gig_node)}));
  EXPECT_TRUE(Child(imports, "Copy of Items"));
}

// The module is not duplicated, so the count is 1 for its preset alone, and the copy goes into the
// existing module rather than into the container passed in. Beside the original Rosin it needs the
// "Copy of" prefix.
TEST_F(PasteTest, AModulesPresetsAreCopiedInsideTheModule) {
  EXPECT_EQ(importer.PasteItems({Row(fixture.module_node)}, fixture.modules), 1);
  EXPECT_EQ(tree_text(db(), fixture.module_node), "9 Rosin\n9 Copy of Rosin\n");
  KivDbRowPtr copy = Child(fixture.module_node, "Copy of Rosin");
  EXPECT_EQ(db().Presets().GetById(copy.As<VekDbTree>()->GetItem()).As<VekDbPreset>()->id_patch,
            fixture.module->GetId());
}

TEST_F(PasteTest, AFolderPastedIntoItsOwnSubtreeCopiesWhatItHeld) {
  KivDbRowPtr inner = Folder("Inner", fixture.extra_folder);
  ASSERT_TRUE(importer.CanPasteInto({Row(fixture.extra_folder)}, inner, true));
  // Three rows: Extra, Soft and Inner. The target lies inside the source, so the contents must be
  // settled before the first copy is made; otherwise the copied Inner would hold the new Extra in
  // turn, without end.
  EXPECT_EQ(importer.PasteItems({Row(fixture.extra_folder)}, inner->GetId()), 3);
  EXPECT_EQ(tree_text(db(), fixture.extra_folder),
            "9 Soft\n13 Inner\n  13 Extra\n    9 Soft\n    13 Inner\n");
}

TEST_F(PasteTest, MovesFollowTheContainerRulesAndStopAtANameClash) {
  KivDbRowPtr strings = Folder("Strings", fixture.instruments);
  KivDbRowPtr cello = Row(fixture.cello_node);
  KivDbRowPtr viola = Row(fixture.viola_node);
  // A folder, not an instrument: the clash is one of names alone, whatever the types.
  tree().CreateItem("Viola", VekDbTree::eFolder, 0, strings->GetId(), false);
  // Rows move one after the other. The cello has gone into Strings by the time the viola meets its
  // namesake, and it stays there although the call returns -1.
  EXPECT_EQ(importer.MoveItems({cello, viola}, strings), -1);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                         "This container already contains an item named 'Viola'."});
  EXPECT_EQ(cello.As<VekDbTree>()->GetParentId(), strings->GetId());
  EXPECT_EQ(viola.As<VekDbTree>()->GetParentId(), fixture.instruments);

  // Onto the folder that holds it: its own name is there.
  boxes.boxes.clear();
  EXPECT_EQ(importer.MoveItems({cello}, strings), -1);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                         "This container already contains an item named 'Cello & \"Bass\"'."});

  // Nothing moves where it may not go: into its own subtree, or a kind the container refuses.
  KivDbRowPtr inner = Folder("Inner", fixture.extra_folder);
  // Both pairs fail the container rules, so unlike a name clash they are refused before anything
  // moves, with one text for either reason.
  for (const auto& move : {std::make_pair(Row(fixture.extra_folder), inner),
                           std::make_pair(Row(fixture.warm_node), Row(fixture.instruments))}) {
    boxes.boxes.clear();
    EXPECT_EQ(importer.MoveItems({move.first}, move.second), -1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"These items cannot be moved there."});
  }
  EXPECT_EQ(Row(fixture.extra_folder).As<VekDbTree>()->GetParentId(), fixture.cello_node);

  // The count is 2 although Extra brings Soft and Inner with it: its contents keep their parent
  // and need no move of their own.
  EXPECT_EQ(importer.MoveItems({Row(fixture.warm_node), Row(fixture.extra_folder)},
                               Row(fixture.viola_node)),
            2);
  EXPECT_EQ(tree_text(db(), fixture.viola_node), "9 Warm\n13 Extra\n  9 Soft\n  13 Inner\n9 Dark\n12 Viola Map\n");
}

// A paste or a move the library refuses part-way leaves the file as it was, byte for byte (its
// header included, so other instances see no change).
TEST_F(PasteTest, APasteOrMoveRefusedPartWayLeavesTheFileAsItWas) {
  // Soft is in the nested folder, so the trigger fires after other rows of the copy were inserted.
  // RAISE(ABORT) undoes the failing statement alone; the earlier rows disappear only if the paste
  // as a whole is rolled back.
  db().Exec("CREATE TRIGGER refuse BEFORE INSERT ON Preset WHEN NEW.source = 'gain=Soft' "
            "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
  // Fires for Warm alone. The move below lists Extra first, so one row has already changed its
  // parent when the refusal comes.
  db().Exec(("CREATE TRIGGER refuse_move BEFORE UPDATE OF parent ON Arbre WHEN OLD.id = " +
             std::to_string(fixture.warm_node) + " BEGIN SELECT RAISE(ABORT, 'disk full'); END;")
                .c_str());
  // Taken after the triggers exist, since creating them changes the file too.
  const std::string before = dump_database(library.GetPath());
  const std::string bytes = file_bytes(library.GetPath());
  EXPECT_EQ(importer.PasteItems({Row(fixture.cello_node)}, fixture.instruments), -1);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Could not import or paste preset."});
  EXPECT_EQ(dump_database(library.GetPath()), before);
  boxes.boxes.clear();
  EXPECT_FALSE(importer.PasteUnderImportsFolder({Row(fixture.cello_node)}));
  EXPECT_EQ(dump_database(library.GetPath()), before);
  boxes.boxes.clear();
  EXPECT_EQ(importer.MoveItems({Row(fixture.extra_folder), Row(fixture.warm_node)},
                               Row(fixture.viola_node)),
            -1);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Could not move the items.\ndisk full"});
  // One comparison for all three refused calls: two pastes and a move.
  EXPECT_TRUE(file_bytes(library.GetPath()) == bytes);
  EXPECT_EQ(Row(fixture.extra_folder).As<VekDbTree>()->GetParentId(), fixture.cello_node);
  // The preset object in memory must go back to its old owner as well, not just its row in the
  // file.
  EXPECT_EQ(fixture.soft.As<VekDbPreset>()->id_patch, fixture.cello->GetId());
  db().Exec("DROP TRIGGER refuse;");
  // With the trigger gone the same paste succeeds, so the failed calls left nothing behind that
  // blocks a new one.
  EXPECT_EQ(importer.PasteItems({Row(fixture.cello_node)}, fixture.instruments), 6);
}

// Presets and MIDI link maps belong to the patch above them. A pasted instrument's defaults are
// the copies of its defaults; a moved preset or map takes the owner it goes to, and the patch it
// leaves no longer names it as its default, so an export says the same as the tree.
TEST_F(PasteTest, PasteAndMoveKeepOwnersAndDefaultsConsistent) {
  KivDbRowPtr cello = fixture.cello;
  cello.As<VekDbPatch>()->SetDefaultMidiLink(fixture.map);
  // The default map is set before the paste, so that the copy has both a preset and a map to
  // translate into its own.
  ASSERT_EQ(importer.PasteItems({Row(fixture.cello_node)}, fixture.instruments), 6);
  KivDbRowPtr copy_node = Child(fixture.instruments, "Copy of Cello & \"Bass\"");
  KivDbRowPtr copy = db().Patches().GetById(copy_node.As<VekDbTree>()->GetItem());
  KivDbRowPtr copy_warm = copy.As<VekDbPatch>()->GetDefaultPreset();
  KivDbRowPtr copy_map = copy.As<VekDbPatch>()->GetDefaultMidiLink();
  ASSERT_TRUE(copy_warm && copy_map);
  // The default must be the Warm under the copy. Keeping the original's id would tie the new
  // instrument to a preset of the cello.
  EXPECT_EQ(copy_warm->GetId(),
            Child(copy_node->GetId(), "Warm").As<VekDbTree>()->GetItem());
  EXPECT_EQ(copy_map->GetId(), Child(copy_node->GetId(), "Map").As<VekDbTree>()->GetItem());
  EXPECT_EQ(copy_warm.As<VekDbPreset>()->id_patch, copy->GetId());

  // Warm and the folder holding Soft move to the viola; Map into a folder of the cello's own.
  KivDbRowPtr maps = Folder("Maps", fixture.cello_node);
  const KivDbRowPtr map_node = tree().GetByTypeAndItem(VekDbTree::eMidiLink, fixture.map->GetId());
  // Soft is not in the list but changes owner too, because the folder that holds it moves.
  EXPECT_EQ(importer.MoveItems({Row(fixture.warm_node), Row(fixture.extra_folder)},
                               Row(fixture.viola_node)),
            2);
  // The new folder still lies under the cello, so the map keeps its owner and stays the default,
  // while the default preset, now under the viola, is reset to 0.
  EXPECT_EQ(importer.MoveItems({map_node}, maps), 1);
  const int viola = fixture.viola->GetId();
  EXPECT_EQ(fixture.warm.As<VekDbPreset>()->id_patch, viola);
  EXPECT_EQ(fixture.soft.As<VekDbPreset>()->id_patch, viola);
  EXPECT_EQ(fixture.map.As<VekDbMidiLink>()->id_patch, cello->GetId());
  EXPECT_EQ(cello.As<VekDbPatch>()->id_preset_defaut, 0);
  EXPECT_EQ(cello.As<VekDbPatch>()->id_midi_link_defaut, fixture.map->GetId());
  // Asks the table as well, since the check above sees only the object in memory.
  EXPECT_EQ(query_column(db(), "SELECT id_preset_defaut FROM Patch WHERE id_patch = " +
                                   std::to_string(cello->GetId()) + ";"),
            "0");
  const std::string exported = export_rows(db(), {fixture.cello_node});
  EXPECT_EQ(count_of(exported, "<default-preset-id"), 0u);
  EXPECT_EQ(count_of(exported, "name=\"Warm\""), 0u);

  // Out from under every owner: no owner.
  EXPECT_EQ(importer.MoveItems({Row(fixture.warm_node)}, Folder("Loose", imports)), 1);
  EXPECT_EQ(fixture.warm.As<VekDbPreset>()->id_patch, 0);
}

}  // namespace
