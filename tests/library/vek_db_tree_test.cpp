/*
 * Exercises the library tree against a real database and compares names, messages, dialog texts
 * and stored rows exactly. Helpers in the fixture build folders and patches in a fresh library,
 * and results are often checked twice, through the row objects in memory and by SQL on the file,
 * because the two can drift apart. Several tests depend on held rows: a row deleted while a
 * KivDbRowPtr still refers to it is marked deleted, and its deletion is completed when the last
 * reference goes. The Reset calls before a query are therefore part of what is tested. Failures
 * are injected with SQL triggers or a thrown exception, after which memory and file must agree
 * again.
 */
#include "library/vek_db_tree.h"

#include <gtest/gtest.h>

#include <sstream>

#include "library/vek_db.h"
#include "library/vek_db_midi_link.h"
#include "library/vek_db_module.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_patch_link.h"
#include "library/vek_db_preset.h"
#include "tests/library/library_test_support.h"
#include "tests/support/scripted_interaction.h"

namespace {

// Turns messages into short texts so that a test can compare a whole sequence at once, order
// included. Attach it after the set-up, or the rows created there enter the log too.
class TreeMessages : public KivObserver {
 public:
  // The first cast that fits decides the text. A message that fits none of them leaves no entry,
  // so an exact log proves nothing about message types not listed here.
  void OnMessage(const KivMsg& message) override {
    if (auto rename = dynamic_cast<const VekDbRenameMsg*>(&message)) {
      log.push_back("rename " + rename->old_name + ">" + rename->new_name);
    } else if (auto moved = dynamic_cast<const VekDbParentChangedMsg*>(&message)) {
      log.push_back("parent " + std::to_string(moved->old_parent) + ">" +
                    std::to_string(moved->new_parent));
    } else if (auto update = dynamic_cast<const TKivRowUpdateMsg<VekDbTree>*>(&message)) {
      // Every column name brings its own leading space, so an update of nom and nom_minuscule is
      // logged as "update nom nom_minuscule".
      std::string names;
      for (const auto& name : update->GetColumns()) names += " " + name;
      log.push_back("update" + names);
    } else if (dynamic_cast<const TKivRowDeleteMsg<VekDbPreset>*>(&message)) {
      log.push_back("delete preset");
    } else if (auto add = dynamic_cast<const TKivRowAddMsg<VekDbTree>*>(&message)) {
      log.push_back("add " + std::to_string(add->GetRow()->GetId()));
    } else if (auto del = dynamic_cast<const TKivRowDeleteMsg<VekDbTree>*>(&message)) {
      // A delete message may carry no row. It is logged as "delete null" instead of reading an id
      // through a null pointer.
      log.push_back(del->GetRow() ? "delete " + std::to_string(del->GetRow()->GetId())
                                  : std::string("delete null"));
    }
  }
  std::vector<std::string> log;
};

class TreeTest : public ::testing::Test {
 protected:
  VekDb& db() { return library.Db(); }
  VekDbTreeTable& tree() { return db().Tree(); }

  // By default makes a collapsed folder directly under the root, whose id is 1. The item is 0
  // because a folder has no record of its own in another table.
  KivDbRowPtr Folder(const std::string& name, int parent = 1,
                     VekDbTree::EType kind = VekDbTree::eFolder) {
    return tree().CreateItem(name, kind, 0, parent, false);
  }
  // Creates the patch record together with its tree node. The subpatch flag settles the node's
  // kind: true gives an eLibrary node, false an eInstrument node, and NodeOf must be asked for the
  // matching one.
  KivDbRowPtr Patch(const std::string& name, bool subpatch, int parent,
                    const std::string& source = "") {
    return db().Patches().Create(parent, name, "", "", "", source, kiv_no_date(), kiv_no_date(),
                                 subpatch, 0, 2, 0, 0);
  }
  // The kind is needed besides the id, because patches and presets are numbered in separate tables
  // and the same id can occur in both.
  KivDbRowPtr NodeOf(const KivDbRowPtr& item, VekDbTree::EType kind) {
    return tree().GetByTypeAndItem(kind, item->GetId());
  }
  // Keeps the order of the list, so a comparison with the result also checks the order in which
  // the tree returned its rows.
  std::vector<std::string> Names(const std::list<KivDbRowPtr>& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row.As<VekDbTree>()->GetName());
    return names;
  }

  // The test framework constructs the fixture anew for each test, so no test sees rows left by
  // another.
  TestLibrary library;
};

// With Bow, Bow 2 and Bow 3 taken, "bow" becomes "bow 4": taken names are compared without regard
// to case, but the result keeps the case that was asked for.
TEST_F(TreeTest, UniqueNamesCountUpFromTheBaseName) {
  KivDbRowPtr folder = Folder("Strings");
  const int id = folder->GetId();
  struct Case {
    const char* name;
    // Asks for a number even when the bare name is free, which is why "Free" then becomes "Free 2"
    // with no sibling of that name.
    bool always;
    const char* expected;
  } cases[] = {{"Free", false, "Free"}, {"Free", true, "Free 2"}, {"bow", false, "bow 4"}};
  for (const char* name : {"Bow", "Bow 2", "Bow 3"}) Folder(name, id);
  for (const Case& c : cases) {
    // MakeUniqueName changes its argument in place, so it gets a copy and the table keeps the name
    // for the failure text.
    std::string name = c.name;
    tree().MakeUniqueName(name, id, c.always);
    EXPECT_EQ(name, c.expected) << c.name;
  }
}

// Names fold as the code page's letters do; a character the code page lacks keeps its own form,
// so two names that only it tells apart are two names.
TEST_F(TreeTest, NamesAreComparedFoldedLikeCodePage1252) {
  KivDbRowPtr folder = Folder("\xC3\x89TUDE");  // ÉTUDE
  VekDbTree* node = folder.As<VekDbTree>();
  EXPECT_TRUE(node->HasName("\xC3\xA9tude"));  // étude
  // Folding changes case but keeps accents: É matches é, not E. That is also why "Etude" can be
  // created beside it below.
  EXPECT_FALSE(node->HasName("Etude"));
  EXPECT_TRUE(tree().GetChildByName(1, "\xC3\xA9TUDE"));
  EXPECT_FALSE(tree().GetChildByName(1, "etude"));
  EXPECT_THROW(Folder("\xC3\xA9tude"), KivDbException);  // the live sibling keeps its name
  EXPECT_TRUE(Folder("Etude"));
  // The code page has neither Ω nor Σ. Replacing both with one substitute character would make
  // these two names equal, and the second create would fail on a taken name.
  EXPECT_TRUE(Folder("\xCE\xA9mega"));  // Ωmega
  EXPECT_TRUE(Folder("\xCE\xA3mega"));  // Σmega
  EXPECT_FALSE(tree().GetChildByName(1, "\xCF\x89mega"));  // ωmega
  // The Latin letters around Σ still fold, so MEGA finds mega, while Σ has to match itself. The
  // name returned also shows that Ωmega was not taken for it.
  EXPECT_EQ(tree().GetChildByName(1, "\xCE\xA3MEGA").As<VekDbTree>()->GetName(),
            "\xCE\xA3mega");
}

TEST_F(TreeTest, RenamingSendsBothNames) {
  KivDbRowPtr folder = Folder("Etude");
  TreeMessages messages;
  tree().Attach(&messages);
  folder.As<VekDbTree>()->Rename("\xC3\x89TUDE");
  // The row update is announced before the rename, so an observer that reacts to the rename
  // message finds the node already changed.
  EXPECT_EQ(messages.log, (std::vector<std::string>{"update nom nom_minuscule",
                                                    "rename Etude>\xC3\x89TUDE"}));
  // The condition accepts the old name or the new folded one. A single value in the answer shows
  // that the old row was changed and not joined by a second one.
  EXPECT_EQ(query_column(db(), "SELECT nom_minuscule FROM Arbre WHERE nom = 'Etude' OR nom_minuscule "
                               "= '\xC3\xA9tude';"),
            "\xC3\xA9tude");
}

// Only the letter case changes: the node keeps the new name, in memory and in the file.
TEST_F(TreeTest, ARenameOfTheLetterCaseAloneIsStored) {
  // Both spellings fold to "lead", so the folded column stays the same. A rename that compared
  // folded names to detect a change would store nothing here.
  KivDbRowPtr folder = Folder("Lead");
  folder.As<VekDbTree>()->Rename("lead");
  EXPECT_EQ(folder.As<VekDbTree>()->GetName(), "lead");
  EXPECT_EQ(query_column(db(), "SELECT nom FROM Arbre WHERE id = " +
                                   std::to_string(folder->GetId()) + ";"),
            "lead");
}

// The name in the texts is derived from the node's name: "Soft Bow" becomes soft_bow, lower case
// with an underscore for the space. Whole occurrences in an include, a declaration and a type=
// line are rewritten. The longer name soft_bow2 stays, and so does the include that starts with a
// space. Both texts also gain the line end they lacked.
TEST_F(TreeTest, RenamingASubPatchRewritesTheTextsThatUseIt) {
  KivDbRowPtr sub = Patch("Soft Bow", true, 1, "module soft_bow(in, out)\n{\n}");
  KivDbRowPtr user = Patch("Cello", false, 1,
                           "#include \"soft_bow\"\n"
                           "  soft_bow\tbow1\n"
                           "type=soft_bow\n"
                           "type=soft_bow2\n"
                           " #include \"soft_bow\"");
  // Records that Cello uses Soft Bow. The rename has to reach the text of this user as well as the
  // sub-patch's own module line.
  db().PatchLinks().Create(user->GetId(), sub->GetId());
  // The rename goes to the tree node, yet the patch records change with it. Setting the node's
  // name by another route would leave the texts pointing at a module that no longer exists.
  NodeOf(sub, VekDbTree::eLibrary).As<VekDbTree>()->Rename("Hard Bow");
  EXPECT_EQ(db().Patches().GetById(sub->GetId()).As<VekDbPatch>()->source,
            "module hard_bow(in, out)\n{\n}\n");
  EXPECT_EQ(db().Patches().GetById(user->GetId()).As<VekDbPatch>()->source,
            "#include \"hard_bow\"\n"
            "  hard_bow\tbow1\n"
            "type=hard_bow\n"
            "type=soft_bow2\n"
            " #include \"soft_bow\"\n");
}

TEST_F(TreeTest, ValidationGivesTheExactTexts) {
  KivDbRowPtr cello = Patch("Cello", false, 1);
  const int cello_node = NodeOf(cello, VekDbTree::eInstrument)->GetId();
  // A MIDI link named "a" under the instrument takes the name "A" for a preset too, since siblings
  // of different kinds share one set of names. As it is no preset, the check refuses and offers no
  // replacement.
  db().MidiLinks().Create(cello_node, "a", "", "", "", "", kiv_no_date(), kiv_no_date(),
                          cello->GetId());
  KivDbRowPtr modules = Folder("Modules", 1, VekDbTree::eModuleFolder);
  // The module makes string_machine a reserved name. "String Machine" is refused for an instrument
  // because it turns into the same word once lower-cased and joined by an underscore.
  db().Modules().Create(modules->GetId(), "Bow", "string_machine", "");
  // Lies in a folder of its own while the check below runs on the root. Sub-patch names must
  // therefore be unique across the library, not just among siblings.
  Patch("Other Sub", true, Folder("Subs")->GetId());
  // The row pointers stay in variables because the table below uses plain pointers into them.
  // Letting a holder go earlier could leave such a pointer dangling.
  KivDbRowPtr instrument_node = NodeOf(cello, VekDbTree::eInstrument);
  KivDbRowPtr root_node = tree().GetRoot();
  VekDbTree* instrument = instrument_node.As<VekDbTree>();
  VekDbTree* root = root_node.As<VekDbTree>();

  struct Case {
    VekDbTree* container;
    const char* name;
    VekDbTree::EType kind;
    const char* message;  // null: valid
  } cases[] = {
      {instrument, "A", VekDbTree::ePreset,
       "There is already an item named \"A\" in \"Cello\".\nPlease choose another name."},
      {root, "module", VekDbTree::eInstrument,
       "module is a reserved name. Please choose another name for your instrument."},
      {root, "String Machine", VekDbTree::eInstrument,
       "String Machine is a reserved name. Please choose another name for your instrument."},
      {root, "My_Sub", VekDbTree::eLibrary,
       "A sub-patch name must begin with a letter or a space and can only contain "
       "non-accented letters, numbers and spaces."},
      {root, "2ab", VekDbTree::eLibrary,
       "A sub-patch name must begin with a letter or a space and can only contain "
       "non-accented letters, numbers and spaces."},
      {root, "other sub", VekDbTree::eLibrary,
       "Another sub-patch is called \"other sub\". Sub-patch names must be unique.\n"
       "Please choose another name."},
      {root, "My Sub", VekDbTree::eLibrary, nullptr},
      {root, "Violin", VekDbTree::eInstrument, nullptr},
  };
  for (const Case& c : cases) {
    // A new script for each case starts with no boxes, so the count below belongs to this name
    // alone.
    ScriptedInteraction boxes;
    VekDbReplacement replacement;
    EXPECT_EQ(c.container->ValidateChildName(c.name, c.kind, false, &replacement), c.message == nullptr)
        << c.name;
    if (c.message) {
      ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
      EXPECT_EQ(boxes.boxes[0].text, c.message);
      EXPECT_EQ(boxes.boxes[0].caption, "Warning");
    } else {
      EXPECT_TRUE(boxes.boxes.empty()) << c.name;
    }
    // With true as the third argument the same check must decide without showing a box, for
    // refused names as well as valid ones.
    ScriptedInteraction quiet;
    c.container->ValidateChildName(c.name, c.kind, true, &replacement);
    EXPECT_TRUE(quiet.boxes.empty());
  }
}

// A confirmed replacement deletes the old preset only once the new one is stored under its name,
// by the store the confirmation was given for.
TEST_F(TreeTest, AReplacedPresetGoesOnlyWhenTheNewOneIsStored) {
  KivDbRowPtr cello = Patch("Cello", false, 1);
  KivDbRowPtr node = NodeOf(cello, VekDbTree::eInstrument);
  VekDbTree* instrument = node.As<VekDbTree>();
  // Keeps the id and lets the row pointer go at once. A held row would put off the deletion, and
  // the later lookups by id could not tell whether the preset had really gone.
  const int old_id = db().Presets().Create(node->GetId(), "Warm", "", "", "", "old", kiv_no_date(),
                                           kiv_no_date(), cello->GetId())->GetId();
  VekDbReplacement replacement;
  {
    ScriptedInteraction boxes;
    boxes.Answer(KivAnswer::No);
    EXPECT_FALSE(instrument->ValidateChildName("warm", VekDbTree::ePreset, false, &replacement));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "There is already a preset named \"warm\" in \"Cello\".\nDo you want to replace it?");
    // After the answer No the replacement still names no node, so a caller that passed it on
    // regardless would delete nothing.
    EXPECT_EQ(replacement.node_id, 0);
  }
  ScriptedInteraction boxes;
  for (int i = 0; i < 3; ++i) boxes.Answer(KivAnswer::Yes);
  // Answering Yes fills in the replacement and does no more. The deletion is left to the store
  // that receives it.
  ASSERT_TRUE(instrument->ValidateChildName("Warm", VekDbTree::ePreset, false, &replacement));
  EXPECT_TRUE(db().Presets().GetById(old_id));  // still there

  // A save that fails keeps the old preset.
  const auto store = [&](const char* name, const VekDbReplacement& confirmed) {
    return db().Presets().Create(node->GetId(), name, "", "", "", "new", kiv_no_date(),
                                 kiv_no_date(), cello->GetId(), confirmed);
  };
  // Makes the insert fail after the user has agreed to the replacement. Had the old preset been
  // deleted first and not restored, the user would be left with neither.
  db().Exec("CREATE TRIGGER refuse BEFORE INSERT ON Preset BEGIN SELECT RAISE(ABORT, 'x'); END;");
  EXPECT_THROW(store("Warm", replacement), KivDbException);
  db().Exec("DROP TRIGGER refuse;");
  EXPECT_TRUE(db().Presets().GetById(old_id));

  // An abandoned save: the confirmation was given for it, not for the next store of the name,
  // which replaces nothing without one of its own; nor for a store of another name.
  EXPECT_THROW(store("Warm", VekDbReplacement()), KivDbException);
  // The replacement names the node of "Warm", but this store is for "Cool". The names differ, so
  // the confirmation has no effect and "Warm" survives.
  store("Cool", replacement);
  EXPECT_TRUE(db().Presets().GetById(old_id));

  TreeMessages messages;
  db().Presets().Attach(&messages);
  KivDbRowPtr fresh = store("Warm", replacement);
  // The observer is attached to the presets, not the tree, so the entry tells of the old record's
  // deletion. That message comes once, during the store that succeeds.
  EXPECT_EQ(messages.log, std::vector<std::string>{"delete preset"});
  EXPECT_FALSE(db().Presets().GetById(old_id));
  std::list<KivDbRowPtr> children;
  tree().GetChildren(node->GetId(), children);
  // The children are now "Cool" and the new "Warm". The new node comes last, which shows that it
  // was added as a node of its own.
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children.back().As<VekDbTree>()->GetItem(), fresh->GetId());
  EXPECT_EQ(query_column(db(), "SELECT source FROM Preset ORDER BY id_preset;"), "new|new");
  // A caller with no store to carry a replacement out is told the name is taken.
  boxes.boxes.clear();
  // With a null replacement there is nowhere to record a consent, so the box states the conflict
  // and asks no question.
  EXPECT_FALSE(instrument->ValidateChildName("Warm", VekDbTree::ePreset, false, nullptr));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            "There is already an item named \"Warm\" in \"Cello\".\nPlease choose another name.");
}

TEST_F(TreeTest, RenamingOntoAReplacedPresetTakesItsPlace) {
  KivDbRowPtr cello = Patch("Cello", false, 1);
  KivDbRowPtr node = NodeOf(cello, VekDbTree::eInstrument);
  // Stores the name as the source text too. The name changes later but the source does not, so it
  // tells which of the two records survived.
  const auto preset = [&](const char* name) {
    return db().Presets().Create(node->GetId(), name, "", "", "", name, kiv_no_date(),
                                 kiv_no_date(), cello->GetId());
  };
  const int a = preset("A")->GetId();
  KivDbRowPtr b_node = NodeOf(preset("B"), VekDbTree::ePreset);
  ScriptedInteraction boxes;
  // Two answers are queued, one for each check below, because a check on the container does not
  // know which node is about to be renamed.
  boxes.Answer(KivAnswer::Yes);
  boxes.Answer(KivAnswer::Yes);
  // Renaming a preset to another case of its own name replaces nothing.
  VekDbReplacement replacement;
  ASSERT_TRUE(node.As<VekDbTree>()->ValidateChildName("b", VekDbTree::ePreset, false, &replacement));
  // The check was not told that B itself is being renamed, so the replacement can point at B. The
  // rename must not delete the very node it works on.
  b_node.As<VekDbTree>()->Rename("b", replacement);
  ASSERT_TRUE(node.As<VekDbTree>()->ValidateChildName("a", VekDbTree::ePreset, false, &replacement));
  b_node.As<VekDbTree>()->Rename("a", replacement);
  EXPECT_FALSE(db().Presets().GetById(a));
  // The record left is the one made as "B", now named "a". Had the rename removed the wrong
  // preset, "A" would stand here.
  EXPECT_EQ(query_column(db(), "SELECT source FROM Preset;"), "B");
  EXPECT_EQ(query_column(db(), "SELECT nom FROM Arbre WHERE type = 9;"), "a");
}

// Under the hidden root the question speaks of an effect stage preset and leaves out the
// container's name, unlike the question for a preset of an instrument.
TEST_F(TreeTest, AHiddenPresetsReplacementAsksAboutAnEffectStagePreset) {
  KivDbRowPtr hidden = tree().GetHiddenPresetsRoot();
  db().Presets().Create(hidden->GetId(), "Hall", "", "", "", "", kiv_no_date(), kiv_no_date(), 0);
  ScriptedInteraction boxes;
  boxes.Answer(KivAnswer::No);
  VekDbReplacement replacement;
  hidden.As<VekDbTree>()->ValidateChildName("Hall", VekDbTree::ePreset, false, &replacement);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            "There is already an effect stage preset named \"Hall\".\nDo you want to replace it?");
}

TEST_F(TreeTest, PathsAndOwnerNames) {
  // The name holds the characters that XML reserves, because WritePath produces markup and has to
  // escape names while leaving its own separator elements intact.
  KivDbRowPtr strings = Folder("Strings & <Co>");
  KivDbRowPtr cello = Patch("Cello", false, strings->GetId());
  KivDbRowPtr cello_node = NodeOf(cello, VekDbTree::eInstrument);
  KivDbRowPtr preset = db().Presets().Create(cello_node->GetId(), "P", "", "", "", "",
                                             kiv_no_date(), kiv_no_date(), cello->GetId());
  KivDbRowPtr preset_node = NodeOf(preset, VekDbTree::ePreset);
  std::ostringstream path;
  // The path runs from the top down, leaves out the root, and puts a separator after every name,
  // the last included. For the root itself it is therefore empty.
  preset_node.As<VekDbTree>()->WritePath(path);
  EXPECT_EQ(path.str(),
            "Strings &amp; &lt;Co&gt;<separator/>Cello<separator/>P<separator/>");
  std::ostringstream root_path;
  tree().GetRoot().As<VekDbTree>()->WritePath(root_path);
  EXPECT_EQ(root_path.str(), "");
  // The owner is found by walking up from the row. A folder with no instrument above it and a null
  // row both give "Unknown", so callers need no check of their own.
  EXPECT_EQ(VekDbTree::GetOwnerName(preset_node), "Cello");
  EXPECT_EQ(VekDbTree::GetOwnerName(strings), "Unknown");
  EXPECT_EQ(VekDbTree::GetOwnerName(KivDbRowPtr()), "Unknown");
}

TEST_F(TreeTest, MovingAnnouncesOnlyARealChange) {
  KivDbRowPtr a = Folder("A");
  KivDbRowPtr b = Folder("B");
  TreeMessages messages;
  tree().Attach(&messages);
  // B already lies under the root. Setting the same parent again must stay silent, or observers
  // would rebuild for nothing.
  b.As<VekDbTree>()->SetParent(1);
  EXPECT_TRUE(messages.log.empty());
  b.As<VekDbTree>()->SetParent(a->GetId());
  EXPECT_EQ(messages.log, (std::vector<std::string>{
                              "update parent", "parent 1>" + std::to_string(a->GetId())}));
}

TEST_F(TreeTest, ADeletedSiblingIsBroughtBackForANewItemOfItsName) {
  KivDbRowPtr held = Folder("Old");
  const int id = held->GetId();
  // The row is still held, so it is marked deleted while its deletion waits for the last
  // reference.
  tree().DeleteById(id);
  EXPECT_TRUE(held->IsDeleted());
  // "old" folds to the same name as the deleted "Old" under the same parent. Instead of adding a
  // second row, the tree takes the waiting one back and gives it the new kind, item and expanded
  // state.
  KivDbRowPtr revived = tree().CreateItem("old", VekDbTree::ePreset, 42, 1, true);
  ASSERT_TRUE(revived);
  // Compares the objects themselves, not just ids: whoever held the deleted row now sees it alive
  // again, with its new contents.
  EXPECT_EQ(revived.Get(), held.Get());
  EXPECT_FALSE(held->IsDeleted());
  EXPECT_EQ(held.As<VekDbTree>()->GetType(), VekDbTree::ePreset);
  EXPECT_EQ(held.As<VekDbTree>()->GetItem(), 42);
  EXPECT_TRUE(held.As<VekDbTree>()->IsExpanded());
  // Both references must go before the lookup. If the old deletion were still waiting, the last
  // release would carry it out and remove the revived row.
  held.Reset();
  revived.Reset();
  EXPECT_TRUE(tree().GetById(id));  // its deletion was called off
}

TEST_F(TreeTest, AFailedRevivalLeavesTheDeletedSiblingAsItWas) {
  KivDbRowPtr held = Folder("Old");
  const int id = held->GetId();
  tree().DeleteById(id);
  // Fires when the item column is written, so the revival breaks off while it is under way and has
  // something to undo.
  db().Exec("CREATE TRIGGER refuse_items BEFORE UPDATE OF item ON Arbre BEGIN "
            "SELECT RAISE(ABORT, 'injected failure'); END;");
  EXPECT_THROW(tree().CreateItem("old", VekDbTree::ePreset, 42, 1, true),
               KivDbException);
  db().Exec("DROP TRIGGER refuse_items;");
  // The failed call must close its own transaction. One left open would swallow the writes that
  // follow into a unit nobody commits.
  EXPECT_FALSE(db().InTransaction());
  EXPECT_TRUE(held->IsDeleted());
  // Kind and item in memory must be the old ones too, since the object was to receive new values
  // that the file refused.
  EXPECT_EQ(held.As<VekDbTree>()->GetType(), VekDbTree::eFolder);
  EXPECT_EQ(held.As<VekDbTree>()->GetItem(), 0);
  held.Reset();
  EXPECT_FALSE(tree().GetById(id));  // its deletion still runs when it is let go
}

TEST_F(TreeTest, DescendantsComeInOrderAndWalksSurviveParentCycles) {
  KivDbRowPtr a = Folder("A");
  KivDbRowPtr b = Folder("B");
  KivDbRowPtr a1 = Folder("A1", a->GetId());
  Folder("A2", a->GetId());
  Folder("A11", a1->GetId());
  Folder("B1", b->GetId());
  std::list<KivDbRowPtr> all;
  tree().GetDescendants(1, all);
  // Children of one node are listed together, then the descendants of each child in turn. After A
  // and B come A1 and A2, then A11 from below A1, and B1 comes last. This is not level by level,
  // where B1 would precede A11.
  EXPECT_EQ(Names(all), (std::vector<std::string>{"Performances", "HiddenPresets", "A", "B",
                                                  "A1", "A2", "A11", "B1"}));

  // A damaged library: A's parent is its own grandchild.
  db().Exec(("UPDATE Arbre SET parent = " + std::to_string(a1->GetId()) +
             " WHERE id = " + std::to_string(a->GetId()) + ";").c_str());
  // The SQL above went past the row objects, which still carry the old parent. Letting them go
  // makes the walks below read the damaged rows from the file.
  a.Reset();
  a1.Reset();
  KivDbRowPtr a11 = tree().GetFirstWhere(KivDbCriteria::Equals("nom", std::string("A11")));
  std::ostringstream path;
  // Going up from A11 gives A1, then A, then A1 again. The walk stops at the first repeat, so each
  // name appears once and the call returns.
  a11.As<VekDbTree>()->WritePath(path);
  EXPECT_EQ(path.str(), "A<separator/>A1<separator/>A11<separator/>");
  EXPECT_EQ(VekDbTree::GetOwnerName(a11), "Unknown");
  EXPECT_FALSE(a11.As<VekDbTree>()->IsInModuleFolder());
  const int cycle_member = a11.As<VekDbTree>()->GetParentId();
  tree().GetDescendants(cycle_member, all);
  // Below A1 lie A11, A and, through A, A2. A1 itself is not listed although the cycle leads back
  // to it. The eight rows from before are gone, so the call replaces the list's contents.
  EXPECT_EQ(all.size(), 3u);
  all.clear();
  // Rows held here or in the list would be marked but not yet removed from the file, and the query
  // below would still find them.
  a11.Reset();
  tree().DeleteSubtree(cycle_member);  // the cycle is below itself: all of it goes, once
  EXPECT_EQ(query_column(db(), "SELECT nom FROM Arbre WHERE nom LIKE 'A%' ORDER BY nom;"), "");
  EXPECT_EQ(query_column(db(), "SELECT nom FROM Arbre WHERE nom LIKE 'B%' ORDER BY nom;"), "B|B1");
}

TEST_F(TreeTest, KindsTellContainersAndEditableNodes) {
  KivDbRowPtr modules = Folder("Modules", 1, VekDbTree::eModuleFolder);
  // An ordinary folder, yet not editable, because the module folder above it decides. A kind check
  // on the node alone would miss this.
  KivDbRowPtr in_modules = Folder("Sub", modules->GetId());
  KivDbRowPtr user = Folder("User");
  EXPECT_TRUE(in_modules.As<VekDbTree>()->IsInModuleFolder());
  EXPECT_FALSE(in_modules.As<VekDbTree>()->IsEditable());
  EXPECT_TRUE(user.As<VekDbTree>()->IsEditable());
  user.As<VekDbTree>()->SetLocked(true);
  EXPECT_FALSE(user.As<VekDbTree>()->IsEditable());
  const std::set<int> containers{1, 2, 3, 4, 5, 6, 7, 8, 10, 13, 15, 17};
  for (int kind = 1; kind <= 17; ++kind) {
    // Builds a bare node for each kind through the constructor, which also covers kinds that the
    // helpers of this fixture do not create.
    VekDbTree node(&tree(), "n", static_cast<VekDbTree::EType>(kind), 0, 1, false);
    EXPECT_EQ(node.IsContainer(), containers.count(kind) > 0) << kind;
  }
}

// The check of a name and the unique index agree about a node deleted while held: its name is
// free for a rename and a move, and the held node stays deleted.
TEST_F(TreeTest, ANameHeldByADeletedNodeIsFreeForRenamesAndMoves) {
  KivDbRowPtr folder = Folder("Folder");
  KivDbRowPtr gone_here = Folder("Old");
  KivDbRowPtr gone_there = Folder("Old", folder->GetId());
  // Both rows are still held, so their deletions wait. Each goes on occupying its place while its
  // name, at the root and in the folder, is wanted by the live node.
  tree().DeleteById(gone_here->GetId());
  tree().DeleteById(gone_there->GetId());
  KivDbRowPtr root = tree().GetRoot();
  KivDbRowPtr renamed = Folder("New");
  ScriptedInteraction boxes;
  VekDbReplacement none;
  ASSERT_TRUE(root.As<VekDbTree>()->ValidateChildName("old", VekDbTree::eFolder, false, &none));
  renamed.As<VekDbTree>()->Rename("old", none);
  ASSERT_TRUE(folder.As<VekDbTree>()->ValidateChildName("old", VekDbTree::eFolder, false, &none));
  renamed.As<VekDbTree>()->SetParent(folder->GetId());
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(gone_here->IsDeleted());
  EXPECT_TRUE(gone_there->IsDeleted());
  // The waiting deletions run now. They must remove their own rows and leave the live "old" alone,
  // which has meanwhile stood under both parents.
  gone_here.Reset();
  gone_there.Reset();
  EXPECT_EQ(query_column(db(), "SELECT nom FROM Arbre WHERE nom_minuscule = 'old';"), "old");
  EXPECT_EQ(renamed.As<VekDbTree>()->GetParentId(), folder->GetId());
}

// A kind the tree does not know is never read into a node: such a node is left out of every
// query, with one warning, and a delete of its siblings leaves it alone.
TEST_F(TreeTest, NodesOfUnknownKindsAreSkippedWithAWarning) {
  KivDbRowPtr folder = Folder("Folder");
  const std::string parent = std::to_string(folder->GetId());
  // The third kind is 2 to the power of 32 plus 13. Cut to 32 bits it would become 13, a known
  // kind, so the range must be checked before the value is narrowed.
  db().Exec(("INSERT INTO Arbre (parent, item, type, nom, nom_minuscule) VALUES (" + parent +
             ", 0, 99, 'Future', 'future'), (" + parent +
             ", 0, 13, 'Known', 'known'), (" + parent +
             ", 0, 4294967309, 'Wrapped', 'wrapped');").c_str());
  ScriptedInteraction boxes;
  std::list<KivDbRowPtr> children;
  tree().GetChildren(folder->GetId(), children);
  EXPECT_EQ(Names(children), std::vector<std::string>{"Known"});
  tree().GetDescendants(1, children);
  EXPECT_FALSE(tree().GetChildByName(folder->GetId(), "Future"));
  // Three queries have passed over these rows by now, yet each of the two unknown nodes is
  // reported once.
  ASSERT_EQ(boxes.boxes.size(), 2u);  // once per node
  EXPECT_EQ(boxes.boxes[0].text,
            "The library holds an item of an unknown kind (99), which is left out.");
  // The number in this text is the largest 32-bit integer: a kind too big for an int is shown as
  // that limit, not as the wrapped value 13.
  EXPECT_EQ(boxes.boxes[1].text,
            "The library holds an item of an unknown kind (2147483647), which is left out.");
  children.clear();
  tree().DeleteSubtree(folder->GetId());
  EXPECT_EQ(query_column(db(), "SELECT nom FROM Arbre WHERE parent = " + parent + " ORDER BY id;"),
            "Future|Wrapped");
}

// ---- units of work that roll back

// A subtree delete that fails part-way takes nothing with it, not even a node that the browser
// held and lets go afterwards.
TEST_F(TreeTest, AFailedSubtreeDeleteKeepsAHeldLeaf) {
  KivDbRowPtr folder = Folder("Folder");
  KivDbRowPtr first = Folder("First", folder->GetId());
  KivDbRowPtr leaf = Folder("Leaf", first->GetId());
  KivDbRowPtr second = Folder("Second", folder->GetId());
  Folder("Blocker", second->GetId());
  // Refuses the deletion of one node deep in the second branch, so the failure can strike after
  // work on the first branch has been done.
  db().Exec("CREATE TRIGGER refuse BEFORE DELETE ON Arbre WHEN old.nom = 'Blocker' BEGIN "
            "SELECT RAISE(ABORT, 'injected failure'); END;");
  // Taken after the trigger is created, so that the trigger appears in both dumps and any
  // difference comes from the delete.
  const std::string before = dump_database(library.GetPath());
  EXPECT_THROW(tree().DeleteSubtree(folder->GetId()), KivDbException);
  EXPECT_FALSE(leaf->IsDeleted());
  // If the failed delete had left a waiting deletion on the leaf, this release would carry it out
  // and the dumps would differ.
  leaf.Reset();
  first.Reset();
  EXPECT_EQ(dump_database(library.GetPath()), before);
}

// An import that fails as a whole leaves nothing of itself in the cache, the file or the views
// of observers: its rows are gone, rows it changed are as stored, and the next items get their
// own objects although the engine hands out the same ids again.
TEST_F(TreeTest, AFailedImportLeavesTheCacheAsTheFile) {
  KivDbRowPtr sub = Patch("Soft Bow", true, 1, "module soft_bow(in, out)\n");
  KivDbRowPtr user = Patch("Cello", false, 1, "#include \"soft_bow\"\n");
  db().PatchLinks().Create(user->GetId(), sub->GetId());
  KivDbRowPtr sub_node = NodeOf(sub, VekDbTree::eLibrary);
  KivDbRowPtr folder = Folder("Folder");
  KivDbRowPtr cello = NodeOf(user, VekDbTree::eInstrument);
  const std::string before = dump_database(library.GetPath());
  TreeMessages messages;
  tree().Attach(&messages);
  // Declared outside the try block so that both rows are still held after the rollback, where
  // their state is checked.
  KivDbRowPtr imported;
  KivDbRowPtr imported_node;
  try {
    // The exception leaves this block before any commit, so the destructor of the transaction
    // rolls everything back, in the file and in the held rows.
    KivDbTransaction import(db());
    imported = db().Presets().Create(cello->GetId(), "Imported A", "", "", "", "text",
                                     kiv_no_date(), kiv_no_date(), user->GetId());
    imported_node = NodeOf(imported, VekDbTree::ePreset);
    // Changes more than one row: the node gets a new name, and the texts of the sub-patch and of
    // Cello are rewritten. The rollback has to restore them all.
    sub_node.As<VekDbTree>()->Rename("Hard Bow");
    folder.As<VekDbTree>()->SetParent(cello->GetId());
    throw KivDbException(1, "the file ends too soon");
  } catch (const KivDbException&) {
  }
  EXPECT_EQ(dump_database(library.GetPath()), before);
  EXPECT_EQ(sub_node.As<VekDbTree>()->GetName(), "Soft Bow");
  // Read through the pointers held since before the import, so the objects themselves must have
  // been put back, not merely the rows in the file.
  EXPECT_EQ(user.As<VekDbPatch>()->source, "#include \"soft_bow\"\n");
  EXPECT_EQ(sub.As<VekDbPatch>()->source, "module soft_bow(in, out)\n");
  EXPECT_EQ(folder.As<VekDbTree>()->GetParentId(), 1);
  EXPECT_TRUE(imported->IsDeleted());
  EXPECT_TRUE(imported_node->IsDeleted());
  // The first six entries are the import. The rest undo it in reverse order: the folder moves
  // back, the name is restored, and the added node is reported as deleted. Observers can follow
  // these as ordinary changes without knowing about the rollback.
  EXPECT_EQ(messages.log,
            (std::vector<std::string>{
                "add " + std::to_string(imported_node->GetId()), "update nom nom_minuscule",
                "rename Soft Bow>Hard Bow", "update parent",
                "parent 1>" + std::to_string(cello->GetId()), "update parent",
                "parent " + std::to_string(cello->GetId()) + ">1", "update nom nom_minuscule",
                "rename Hard Bow>Soft Bow",
                "delete " + std::to_string(imported_node->GetId())}));

  KivDbRowPtr fresh = db().Presets().Create(cello->GetId(), "New B", "", "", "", "b",
                                            kiv_no_date(), kiv_no_date(), user->GetId());
  // The id was freed by the rollback and is given out again while the dead row with that id is
  // still held. A cache that found the old object by its id would return "Imported A" here.
  EXPECT_EQ(fresh->GetId(), imported->GetId());
  std::string name;
  db().Presets().GetById(fresh->GetId()).As<VekDbPreset>()->GetName(name);
  EXPECT_EQ(name, "New B");
  EXPECT_EQ(db().Presets().GetById(fresh->GetId()).As<VekDbPreset>()->source, "b");
}

}  // namespace
