// The shipped library that the build generates: it installs on a first run, opens with no
// warning and holds what the program needs.

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#endif

#include "kiv/services/kiv_names.h"
#include "kiv/services/kiv_registry.h"
#include "kiv/platform/kiv_platform_services.h"
#include "library/vek_db.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "tests/library/library_test_support.h"
#include "tests/support/registry_cleanup.h"
#include "tests/support/scripted_interaction.h"

namespace {

// Every block of a module-state text: a header "type instance version N", a line "{", lines of a
// name and a value, nested blocks, a line "}". Answers the instance names in order.
bool read_blocks(std::istringstream& in, std::vector<std::string>& instances, int depth) {
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first, second, third, fourth, extra;
    words >> first >> second >> third >> fourth >> extra;
    if (first == "}") return depth > 0;
    if (third == "version") {
      if (fourth.empty() || !extra.empty()) return false;
      if (!std::getline(in, line) || line.find_first_not_of(' ') == std::string::npos ||
          line.substr(line.find_first_not_of(' ')) != "{") {
        return false;
      }
      instances.push_back(second);
      if (!read_blocks(in, instances, depth + 1)) return false;
    } else if (first.empty() || second.empty() || !third.empty() || depth < 2) {
      return false;  // a parameter line is a name and a value inside a module block
    }
  }
  return depth == 0;
}

class FactoryLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kiv_install_database_from(LYRANT_FACTORY_INSTALLATION, target));
  }

  TempFolder folder;
  std::string target = folder.File("User") + "/Lyrant.qdb";
};

TEST_F(FactoryLibraryTest, InstallsAndOpensWithNoWarning) {
  const std::string installed = dump_database(target);
  {
    ScriptedInteraction boxes;
    VekDb db(target);
    db.Upgrade();
    EXPECT_TRUE(boxes.boxes.empty());
  }
  EXPECT_EQ(dump_database(target), installed);  // nothing left to upgrade
}

TEST_F(FactoryLibraryTest, HoldsTheRowsTheProgramNeeds) {
  VekDb db(target);
  VekDbTreeTable& tree = db.Tree();
  KivDbRowPtr root = tree.GetRoot();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->GetId(), 1);
  EXPECT_TRUE(tree.GetModuleFolderRoot());
  EXPECT_TRUE(tree.GetPerformancesRoot());
  EXPECT_TRUE(tree.GetHiddenPresetsRoot());

  KivDbRowPtr instrument = tree.GetByTypeAndItem(VekDbTree::eInstrument, 1);
  ASSERT_TRUE(instrument);
  KivDbRowPtr patch = db.Patches().GetById(1);
  ASSERT_TRUE(patch);
  EXPECT_FALSE(patch.As<VekDbPatch>()->subpatch);

  // The imports folder lies below the instrument, so imported items show in the browser.
  std::list<KivDbRowPtr> below;
  tree.GetDescendants(instrument->GetId(), below);
  std::set<std::string> presets;
  bool imports_below = false;
  for (const KivDbRowPtr& node : below) {
    const VekDbTree* tree_node = node.As<VekDbTree>();
    if (tree_node->GetType() == VekDbTree::eImportsFolder) imports_below = true;
    if (tree_node->GetType() == VekDbTree::ePreset) presets.insert(tree_node->GetName());
  }
  EXPECT_TRUE(imports_below);
  EXPECT_TRUE(presets.count("Default"));

  KivDbRowPtr preset = patch.As<VekDbPatch>()->GetDefaultPreset();
  ASSERT_TRUE(preset);
  std::string name;
  preset.As<VekDbPreset>()->GetName(name);
  EXPECT_EQ(name, "Default");
}

TEST_F(FactoryLibraryTest, EveryPresetIsAWellFormedStateOfTheInstrument) {
  VekDb db(target);
  std::list<KivDbRowPtr> nodes;
  db.Tree().SelectWhere(KivDbCriteria::Equals("type", static_cast<int>(VekDbTree::ePreset)),
                        nodes);
  ASSERT_FALSE(nodes.empty());
  for (const KivDbRowPtr& node : nodes) {
    KivDbRowPtr preset = db.Presets().GetById(node.As<VekDbTree>()->GetItem());
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset.As<VekDbPreset>()->id_patch, 1);
    std::string source;
    preset.As<VekDbPreset>()->GetSource(source);
    std::istringstream in(source);
    std::vector<std::string> instances;
    EXPECT_TRUE(read_blocks(in, instances, 0)) << node.As<VekDbTree>()->GetName();
    // Every public module's block, in the order the instrument writes its state.
    const std::vector<std::string> expected{
        "pm",          "Clock",      "Keyboard",   "Filter_Lfo", "Portamento", "Vibrato",
        "String_And_Excitators",     "Filter_Env", "Filter",     "Soundboard", "Body",
        "Signal_Led",  "Distortion", "Eq",         "Chorus",     "Delay",      "Reverb",
        "Effects",     "Volume",     "Stereo_Out", "Recorder",   "Left_Level", "Right_Level"};
    EXPECT_EQ(instances, expected) << node.As<VekDbTree>()->GetName();
  }
}

// The first run of a product whose installation folder the registry names.
class FirstRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    product_ = "LyrantLibraryTest" + kiv_make_uuid_prefix().substr(1, 8);
    ASSERT_TRUE(registry_.Init("Lyrant", product_, "1.0", "", "", ".lxf", "lyrant-exchange-file"));
  }

  void TearDown() override { remove_test_product_keys(product_); }

  void SetInstallationPath(const std::string& folder) {
    KivRegistryKey* key = kiv_platform_registry_open(
        kKivHiveLocalMachine, registry_.ProductKeyPath(), KivRegistryAccess::CreateAll);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(kiv_platform_registry_write_text(key, "InstallationPath", folder));
    kiv_platform_registry_close(key);
  }

  std::string product_;
  KivRegistry registry_;
  TempFolder folder;
};

TEST_F(FirstRunTest, InstallsTheShippedLibraryFromTheInstallationFolder) {
  SetInstallationPath(LYRANT_FACTORY_INSTALLATION);
  const std::string target = folder.File("Orvanel") + "/Lyrant.qdb";
  ASSERT_TRUE(kiv_install_database(target));
  EXPECT_FALSE(kiv_install_database(target));  // never over the user's library
  ScriptedInteraction boxes;
  VekDb db(target);
  db.Upgrade();
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(db.Patches().GetById(1));
}

}  // namespace
