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

class TreeMessages : public KivObserver {
 public:
  void OnMessage(const KivMsg& message) override {
    if (auto rename = dynamic_cast<const VekDbRenameMsg*>(&message)) {
      log.push_back("rename " + rename->old_name + ">" + rename->new_name + " " +
                    rename->old_name_utf8 + ">" + rename->new_name_utf8);
    } else if (auto moved = dynamic_cast<const VekDbParentChangedMsg*>(&message)) {
      log.push_back("parent " + std::to_string(moved->old_parent) + ">" +
                    std::to_string(moved->new_parent));
    } else if (auto update = dynamic_cast<const TKivRowUpdateMsg<VekDbTree>*>(&message)) {
      std::string names;
      for (const auto& name : update->GetColumns()) names += " " + name;
      log.push_back("update" + names);
    } else if (dynamic_cast<const TKivRowDeleteMsg<VekDbPreset>*>(&message)) {
      log.push_back("delete preset");
    }
  }
  std::vector<std::string> log;
};

class TreeTest : public ::testing::Test {
 protected:
  VekDb& db() { return library.Db(); }
  VekDbTreeTable& tree() { return db().Tree(); }

  KivDbRowPtr Folder(const std::string& name, int parent = 1,
                     VekDbTree::EType kind = VekDbTree::eFolder) {
    return tree().CreateItem(name, kind, 0, parent, false, false);
  }
  KivDbRowPtr Patch(const std::string& name, bool subpatch, int parent,
                    const std::string& source = "") {
    return db().Patches().Create(parent, name, "", "", "", source, kiv_no_date(), kiv_no_date(),
                                 subpatch, 0, 2, 0, 0, false);
  }
  KivDbRowPtr NodeOf(const KivDbRowPtr& item, VekDbTree::EType kind) {
    return tree().GetByTypeAndItem(kind, item->GetId());
  }
  std::vector<std::string> Names(const std::list<KivDbRowPtr>& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row.As<VekDbTree>()->GetName());
    return names;
  }

  TestLibrary library;
};

TEST_F(TreeTest, UniqueNamesCountUpFromTheBaseName) {
  KivDbRowPtr folder = Folder("Strings");
  const int id = folder->GetId();
  struct Case {
    const char* name;
    bool always;
    const char* expected;
  } cases[] = {{"Free", false, "Free"}, {"Free", true, "Free 2"}, {"bow", false, "bow 4"}};
  for (const char* name : {"Bow", "Bow 2", "Bow 3"}) Folder(name, id);
  for (const Case& c : cases) {
    std::string name = c.name;
    tree().MakeUniqueName(name, id, c.always, false);
    EXPECT_EQ(name, c.expected) << c.name;
  }
  std::string utf8 = "Bow";
  tree().MakeUniqueName(utf8, id, false, true);
  EXPECT_EQ(utf8, "Bow 4");
}

TEST_F(TreeTest, NamesAreComparedFoldedUnderCodePage1252) {
  KivDbRowPtr folder = Folder("\xC9TUDE");  // ÉTUDE
  VekDbTree* node = folder.As<VekDbTree>();
  EXPECT_TRUE(node->HasName("\xE9tude"));  // étude
  EXPECT_FALSE(node->HasName("Etude"));
  EXPECT_TRUE(tree().GetChildByName(1, "\xE9TUDE"));
  EXPECT_FALSE(tree().GetChildByName(1, "etude"));
  EXPECT_THROW(Folder("\xE9tude"), KivDbException);  // the live sibling keeps its name
  EXPECT_TRUE(Folder("Etude"));
}

TEST_F(TreeTest, RenamingSendsBothFormsOfBothNames) {
  KivDbRowPtr folder = Folder("Etude");
  TreeMessages messages;
  tree().Attach(&messages);
  folder.As<VekDbTree>()->Rename("\xC9TUDE");
  EXPECT_EQ(messages.log, (std::vector<std::string>{
                              "update nom nom_minuscule",
                              "rename Etude>\xC9TUDE Etude>\xC3\x89TUDE"}));
  EXPECT_EQ(query_column(db(), "SELECT nom_minuscule FROM Arbre WHERE nom = 'Etude' OR nom_minuscule "
                               "= '\xC3\xA9tude';"),
            "\xC3\xA9tude");
}

TEST_F(TreeTest, RenamingASubPatchRewritesTheTextsThatUseIt) {
  KivDbRowPtr sub = Patch("Soft Bow", true, 1, "module soft_bow(in, out)\n{\n}");
  KivDbRowPtr user = Patch("Cello", false, 1,
                           "#include \"soft_bow\"\n"
                           "  soft_bow\tbow1\n"
                           "type=soft_bow\n"
                           "type=soft_bow2\n"
                           " #include \"soft_bow\"");
  db().PatchLinks().Create(user->GetId(), sub->GetId());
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
  db().MidiLinks().Create(cello_node, "a", "", "", "", "", kiv_no_date(), kiv_no_date(),
                          cello->GetId(), false);
  KivDbRowPtr modules = Folder("Modules", 1, VekDbTree::eModuleFolder);
  db().Modules().Create(modules->GetId(), "Bow", "string_machine", "", false);
  Patch("Other Sub", true, Folder("Subs")->GetId());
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
    ScriptedInteraction boxes;
    EXPECT_EQ(c.container->ValidateChildName(c.name, c.kind, false), c.message == nullptr)
        << c.name;
    if (c.message) {
      ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
      EXPECT_EQ(boxes.boxes[0].text, c.message);
      EXPECT_EQ(boxes.boxes[0].caption, "Warning");
    } else {
      EXPECT_TRUE(boxes.boxes.empty()) << c.name;
    }
    ScriptedInteraction quiet;
    c.container->ValidateChildName(c.name, c.kind, true);
    EXPECT_TRUE(quiet.boxes.empty());
  }
}

// A confirmed replacement deletes the old preset only once the new one is stored under its name.
TEST_F(TreeTest, AReplacedPresetGoesOnlyWhenTheNewOneIsStored) {
  KivDbRowPtr cello = Patch("Cello", false, 1);
  KivDbRowPtr node = NodeOf(cello, VekDbTree::eInstrument);
  VekDbTree* instrument = node.As<VekDbTree>();
  const int old_id = db().Presets().Create(node->GetId(), "Warm", "", "", "", "old", kiv_no_date(),
                                           kiv_no_date(), cello->GetId(), false)->GetId();
  {
    ScriptedInteraction boxes;
    boxes.Answer(KivAnswer::No);
    EXPECT_FALSE(instrument->ValidateChildName("warm", VekDbTree::ePreset, false));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "There is already a preset named \"warm\" in \"Cello\".\nDo you want to replace it?");
  }
  ScriptedInteraction boxes;
  boxes.Answer(KivAnswer::Yes);
  ASSERT_TRUE(instrument->ValidateChildName("Warm", VekDbTree::ePreset, false));
  EXPECT_TRUE(db().Presets().GetById(old_id));  // still there

  // A save that fails keeps the old preset.
  db().Exec("CREATE TRIGGER refuse BEFORE INSERT ON Preset BEGIN SELECT RAISE(ABORT, 'x'); END;");
  EXPECT_THROW(db().Presets().Create(node->GetId(), "Warm", "", "", "", "new", kiv_no_date(),
                                     kiv_no_date(), cello->GetId(), false),
               KivDbException);
  EXPECT_TRUE(db().Presets().GetById(old_id));
  db().Exec("DROP TRIGGER refuse;");

  TreeMessages messages;
  db().Presets().Attach(&messages);
  KivDbRowPtr fresh = db().Presets().Create(node->GetId(), "Warm", "", "", "", "new",
                                            kiv_no_date(), kiv_no_date(), cello->GetId(), false);
  EXPECT_EQ(messages.log, std::vector<std::string>{"delete preset"});
  EXPECT_FALSE(db().Presets().GetById(old_id));
  std::list<KivDbRowPtr> children;
  tree().GetChildren(node->GetId(), children);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children.front().As<VekDbTree>()->GetItem(), fresh->GetId());
  EXPECT_EQ(query_column(db(), "SELECT source FROM Preset;"), "new");
}

TEST_F(TreeTest, RenamingOntoAReplacedPresetTakesItsPlace) {
  KivDbRowPtr cello = Patch("Cello", false, 1);
  KivDbRowPtr node = NodeOf(cello, VekDbTree::eInstrument);
  const auto preset = [&](const char* name) {
    return db().Presets().Create(node->GetId(), name, "", "", "", name, kiv_no_date(),
                                 kiv_no_date(), cello->GetId(), false);
  };
  const int a = preset("A")->GetId();
  KivDbRowPtr b_node = NodeOf(preset("B"), VekDbTree::ePreset);
  ScriptedInteraction boxes;
  boxes.Answer(KivAnswer::Yes);
  boxes.Answer(KivAnswer::Yes);
  // Renaming a preset to another case of its own name replaces nothing.
  ASSERT_TRUE(node.As<VekDbTree>()->ValidateChildName("b", VekDbTree::ePreset, false));
  b_node.As<VekDbTree>()->Rename("b");
  ASSERT_TRUE(node.As<VekDbTree>()->ValidateChildName("a", VekDbTree::ePreset, false));
  b_node.As<VekDbTree>()->Rename("a");
  EXPECT_FALSE(db().Presets().GetById(a));
  EXPECT_EQ(query_column(db(), "SELECT source FROM Preset;"), "B");
  EXPECT_EQ(query_column(db(), "SELECT nom FROM Arbre WHERE type = 9;"), "a");
}

TEST_F(TreeTest, AHiddenPresetsReplacementAsksAboutAnEffectStagePreset) {
  KivDbRowPtr hidden = tree().GetHiddenPresetsRoot();
  db().Presets().Create(hidden->GetId(), "Hall", "", "", "", "", kiv_no_date(), kiv_no_date(), 0,
                        false);
  ScriptedInteraction boxes;
  boxes.Answer(KivAnswer::No);
  hidden.As<VekDbTree>()->ValidateChildName("Hall", VekDbTree::ePreset, false);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            "There is already an effect stage preset named \"Hall\".\nDo you want to replace it?");
}

TEST_F(TreeTest, PathsAndOwnerNames) {
  KivDbRowPtr strings = Folder("Strings & <Co>");
  KivDbRowPtr cello = Patch("Cello", false, strings->GetId());
  KivDbRowPtr cello_node = NodeOf(cello, VekDbTree::eInstrument);
  KivDbRowPtr preset = db().Presets().Create(cello_node->GetId(), "P", "", "", "", "",
                                             kiv_no_date(), kiv_no_date(), cello->GetId(), false);
  KivDbRowPtr preset_node = NodeOf(preset, VekDbTree::ePreset);
  std::ostringstream path;
  preset_node.As<VekDbTree>()->WritePath(path);
  EXPECT_EQ(path.str(),
            "Strings &amp; &lt;Co&gt;<separator/>Cello<separator/>P<separator/>");
  std::ostringstream root_path;
  tree().GetRoot().As<VekDbTree>()->WritePath(root_path);
  EXPECT_EQ(root_path.str(), "");
  EXPECT_EQ(VekDbTree::GetOwnerName(preset_node), "Cello");
  EXPECT_EQ(VekDbTree::GetOwnerName(strings), "Unknown");
  EXPECT_EQ(VekDbTree::GetOwnerName(KivDbRowPtr()), "Unknown");
}

TEST_F(TreeTest, MovingAnnouncesOnlyARealChange) {
  KivDbRowPtr a = Folder("A");
  KivDbRowPtr b = Folder("B");
  TreeMessages messages;
  tree().Attach(&messages);
  b.As<VekDbTree>()->SetParent(1);
  EXPECT_TRUE(messages.log.empty());
  b.As<VekDbTree>()->SetParent(a->GetId());
  EXPECT_EQ(messages.log, (std::vector<std::string>{
                              "update parent", "parent 1>" + std::to_string(a->GetId())}));
}

TEST_F(TreeTest, ADeletedSiblingIsBroughtBackForANewItemOfItsName) {
  KivDbRowPtr held = Folder("Old");
  const int id = held->GetId();
  tree().DeleteById(id);
  EXPECT_TRUE(held->IsDeleted());
  KivDbRowPtr revived = tree().CreateItem("old", VekDbTree::ePreset, 42, 1, true, false);
  ASSERT_TRUE(revived);
  EXPECT_EQ(revived.Get(), held.Get());
  EXPECT_FALSE(held->IsDeleted());
  EXPECT_EQ(held.As<VekDbTree>()->GetType(), VekDbTree::ePreset);
  EXPECT_EQ(held.As<VekDbTree>()->GetItem(), 42);
  EXPECT_TRUE(held.As<VekDbTree>()->IsExpanded());
  held.Reset();
  revived.Reset();
  EXPECT_TRUE(tree().GetById(id));  // its deletion was called off
}

TEST_F(TreeTest, AFailedRevivalLeavesTheDeletedSiblingAsItWas) {
  KivDbRowPtr held = Folder("Old");
  const int id = held->GetId();
  tree().DeleteById(id);
  db().Exec("CREATE TRIGGER refuse_items BEFORE UPDATE OF item ON Arbre BEGIN "
            "SELECT RAISE(ABORT, 'injected failure'); END;");
  EXPECT_THROW(tree().CreateItem("old", VekDbTree::ePreset, 42, 1, true, false),
               KivDbException);
  db().Exec("DROP TRIGGER refuse_items;");
  EXPECT_FALSE(db().InTransaction());
  EXPECT_TRUE(held->IsDeleted());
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
  EXPECT_EQ(Names(all), (std::vector<std::string>{"Performances", "HiddenPresets", "A", "B",
                                                  "A1", "A2", "A11", "B1"}));

  // A damaged library: A's parent is its own grandchild.
  db().Exec(("UPDATE Arbre SET parent = " + std::to_string(a1->GetId()) +
             " WHERE id = " + std::to_string(a->GetId()) + ";").c_str());
  a.Reset();
  a1.Reset();
  KivDbRowPtr a11 = tree().GetFirstWhere(KivDbCriteria::Equals("nom", std::string("A11")));
  std::ostringstream path;
  a11.As<VekDbTree>()->WritePath(path);
  EXPECT_EQ(path.str(), "A<separator/>A1<separator/>A11<separator/>");
  EXPECT_EQ(VekDbTree::GetOwnerName(a11), "Unknown");
  EXPECT_FALSE(a11.As<VekDbTree>()->IsInModuleFolder());
  const int cycle_member = a11.As<VekDbTree>()->GetParentId();
  tree().GetDescendants(cycle_member, all);
  EXPECT_EQ(all.size(), 3u);
  all.clear();
  a11.Reset();
  tree().DeleteSubtree(cycle_member);  // the cycle is below itself: all of it goes, once
  EXPECT_EQ(query_column(db(), "SELECT nom FROM Arbre WHERE nom LIKE 'A%' ORDER BY nom;"), "");
  EXPECT_EQ(query_column(db(), "SELECT nom FROM Arbre WHERE nom LIKE 'B%' ORDER BY nom;"), "B|B1");
}

TEST_F(TreeTest, KindsTellContainersAndEditableNodes) {
  KivDbRowPtr modules = Folder("Modules", 1, VekDbTree::eModuleFolder);
  KivDbRowPtr in_modules = Folder("Sub", modules->GetId());
  KivDbRowPtr user = Folder("User");
  EXPECT_TRUE(in_modules.As<VekDbTree>()->IsInModuleFolder());
  EXPECT_FALSE(in_modules.As<VekDbTree>()->IsEditable());
  EXPECT_TRUE(user.As<VekDbTree>()->IsEditable());
  user.As<VekDbTree>()->SetLocked(true);
  EXPECT_FALSE(user.As<VekDbTree>()->IsEditable());
  const std::set<int> containers{1, 2, 3, 4, 5, 6, 7, 8, 10, 13, 15, 17};
  for (int kind = 1; kind <= 17; ++kind) {
    VekDbTree node(&tree(), "n", static_cast<VekDbTree::EType>(kind), 0, 1, false, false);
    EXPECT_EQ(node.IsContainer(), containers.count(kind) > 0) << kind;
  }
}

}  // namespace
