// The application object's start-up and shutdown: the first run on a fresh user folder, the
// factory restore, the module folder's registration, start-up failures, the shutdown order, and
// two instances of one process sharing the library file.

#include "vek/vek.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "kiv/services/kiv_registry.h"
#include "kiv/platform/kiv_platform_services.h"
#include "library/vek_db.h"
#include "library/vek_db_install.h"
#include "library/vek_db_module.h"
#include "library/vek_db_tree.h"
#include "library/vek_db_user_config.h"
#include "tests/support/scripted_interaction.h"
#include "tests/vek/headless_vek.h"
#include "vek/vek_library_file.h"
#include "vek/vek_messages.h"

namespace {

class VekTest : public ::testing::Test {
 protected:
  // Starts an instance with a document and renders one block through its port.
  static void StartAndPlay(HeadlessVek& vek) {
    ASSERT_TRUE(vek.Start());
    vek.AddTestDocument();
    std::vector<float> left(256), right(256);
    EXPECT_EQ(vek.Render(256, left.data(), right.data()), 1);
    EXPECT_EQ(left[255], 1.0f);
  }

  std::string LastPresetText(HeadlessVek& vek) {
    std::string text;
    vek.GetDatabase()->UserConfigs().GetLastPresetText(text);
    return text;
  }

  TestRegistry registry;
  ScriptedInteraction boxes;
};

TEST_F(VekTest, FirstRunInstallsTheLibraryPlaysAndShutsDown) {
  const std::string path = registry.UserLibraryPath();
  ASSERT_FALSE(vek_file_exists(path));
  HeadlessVek vek;
  StartAndPlay(vek);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(vek_file_exists(path));
  VekDbTreeTable& tree = vek.GetDatabase()->Tree();
  KivDbRowPtr modules = tree.GetModuleFolderRoot();
  ASSERT_TRUE(modules);
  EXPECT_GT(tree.CountChildren(modules->GetId()), 0);  // the repository's categories
  EXPECT_TRUE(tree.GetByTypeAndItem(VekDbTree::eInstrument, 1));
  EXPECT_TRUE(vek_library_in_use(path));

  TestDocument* document = static_cast<TestDocument*>(vek.GetCurrentDocument());
  vek.Shutdown();
  EXPECT_FALSE(vek_library_in_use(path));
  EXPECT_EQ(vek.GetDatabase(), nullptr);
  EXPECT_EQ(vek.GetCurrentDocument(), nullptr);
  (void)document;  // deleted by the shutdown
}

TEST_F(VekTest, DocumentsCloseWhileTheLibraryPortsAndMidiContextStillExist) {
  HeadlessVek vek;
  ASSERT_TRUE(vek.Start());
  bool closed_with_everything = false;
  struct Watched : TestDocument {
    Watched(Vek* vek, bool* out) : TestDocument(vek), out_(out) {}
    ~Watched() override { *out_ = closed && closed_with_everything; }
    bool* out_;
  };
  vek.AddTestDocument(std::make_unique<Watched>(&vek, &closed_with_everything));
  vek.Shutdown();
  EXPECT_TRUE(closed_with_everything);
}

TEST_F(VekTest, AnEmptyLibraryPathStopsTheStart) {
  ASSERT_TRUE(registry.InitIdentityAs("", "LyrantTestNoName"));
  HeadlessVek vek;
  EXPECT_FALSE(vek.Start());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Can't open database:  runtime error");
  EXPECT_EQ(boxes.boxes[0].icon, KivBoxIcon::Error);
  EXPECT_EQ(vek.GetDatabase(), nullptr);
  vek.Shutdown();
}

TEST_F(VekTest, StartFailuresOfThePortsAreReported) {
  struct Case {
    const char* name;
    bool enumerates;
    std::vector<HeadlessDevice> devices;
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {"the factory does not initialise", false, {{"A"}}, {"Object initialization error.\n"}},
      {"no output port opens",
       true,
       {{"A", -1}},
       {"Audio port opening error.\n", "No audio port found.\n",
        "Object initialization error.\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.boxes.clear();
    HeadlessVek vek(true, 44100, c.devices);
    vek.factory_enumerates = c.enumerates;
    EXPECT_FALSE(vek.Start());
    ASSERT_EQ(boxes.boxes.size(), c.texts.size());
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(boxes.boxes[i].text, c.texts[i]);
    vek.Shutdown();
    EXPECT_FALSE(vek_file_exists(registry.UserLibraryPath()));
  }
}

TEST_F(VekTest, AFileThatIsNoLibraryStopsTheStartAndIsKept) {
  const std::string path = registry.UserLibraryPath();
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  { std::ofstream(path, std::ios::binary) << "not a library at all, but the user's file"; }
  HeadlessVek vek;
  EXPECT_FALSE(vek.Start());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text.rfind("Can't open database:  ", 0), 0u);
  EXPECT_EQ(vek.GetDatabase(), nullptr);
  EXPECT_FALSE(vek_library_in_use(path));
  vek.Shutdown();
  std::ifstream kept(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "not a library at all, but the user's file");
}

TEST_F(VekTest, TheFactoryRestoreKeepsTheOldLibraryAsABackup) {
  const std::string path = registry.UserLibraryPath();
  {
    HeadlessVek first;
    ASSERT_TRUE(first.Start());
    first.GetDatabase()->UserConfigs().SetLastPresetText("mine");
    first.Shutdown();
  }
  VekRegistry::SetRestoreFactory(true);
  HeadlessVek vek;
  ASSERT_TRUE(vek.Start());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  const std::string& text = boxes.boxes[0].text;
  const std::string prefix =
      "The factory library was restored.\n\nA backup of your old library was saved in ";
  ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
  const std::string backup =
      text.substr(prefix.size(), text.find(".\n\nRefer") - prefix.size());
  EXPECT_EQ(backup.rfind(path + " - ", 0), 0u) << backup;
  EXPECT_TRUE(vek_file_exists(backup));
  EXPECT_EQ(LastPresetText(vek), "");  // the shipped library, new
  bool restore = true;
  VekRegistry::GetRestoreFactory(restore);
  EXPECT_FALSE(restore);
  vek.Shutdown();
  VekDb old(backup);
  std::string kept;
  old.UserConfigs().GetLastPresetText(kept);
  EXPECT_EQ(kept, "mine");
}

TEST_F(VekTest, AFactoryRestoreWhileAnotherInstanceUsesTheLibraryKeepsIt) {
  HeadlessVek other;
  ASSERT_TRUE(other.Start());
  other.GetDatabase()->UserConfigs().SetLastPresetText("shared");
  VekRegistry::SetRestoreFactory(true);
  HeadlessVek vek;
  ASSERT_TRUE(vek.Start());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            "The factory library was not restored.\n\nMake sure that there is only one instance "
            "of Lyrant ZR-3 running and try again.");
  EXPECT_EQ(LastPresetText(vek), "shared");
  bool restore = true;
  VekRegistry::GetRestoreFactory(restore);
  EXPECT_FALSE(restore);
  vek.Shutdown();
  other.Shutdown();
}

TEST_F(VekTest, AFactoryRestoreThatCannotInstallKeepsTheLibrary) {
  // An installation of its own, whose shipped library goes missing after the first run.
  std::string shipped_folder;
  ASSERT_TRUE(registry.ReadValue(kKivHiveLocalMachine, "InstallationPath", shipped_folder));
  std::string data_folder;
  ASSERT_TRUE(kiv_app_data_folder(data_folder));
  const std::filesystem::path installation = std::filesystem::path(data_folder) / "Installation";
  const std::filesystem::path shipped = installation / "Database" / "OriginalDatabase.qdb";
  std::filesystem::create_directories(shipped.parent_path());
  std::filesystem::copy_file(
      std::filesystem::path(shipped_folder) / "Database" / "OriginalDatabase.qdb", shipped);
  KivRegistryKey* key = kiv_platform_registry_open(kKivHiveLocalMachine, registry.ProductKeyPath(),
                                                   KivRegistryAccess::CreateAll);
  ASSERT_TRUE(key);
  kiv_platform_registry_write_text(key, "InstallationPath", installation.string());
  kiv_platform_registry_close(key);
  {
    HeadlessVek first;
    ASSERT_TRUE(first.Start());
    first.GetDatabase()->UserConfigs().SetLastPresetText("mine");
    first.Shutdown();
  }
  std::filesystem::remove(shipped);

  VekRegistry::SetRestoreFactory(true);
  HeadlessVek vek;
  ASSERT_TRUE(vek.Start());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text.rfind("The factory library was not restored.", 0), 0u)
      << boxes.boxes[0].text;
  EXPECT_EQ(LastPresetText(vek), "mine");
  vek.Shutdown();
}

TEST(VekLibraryBackup, TheBackupNameCarriesTheTime) {
  std::tm time{};
  time.tm_year = 2006 - 1900;
  time.tm_mon = 1;
  time.tm_mday = 19;
  time.tm_wday = 0;
  time.tm_hour = 23;
  time.tm_min = 30;
  time.tm_sec = 0;
  EXPECT_EQ(vek_library_backup_name("C:\\x\\Lyrant.qdb", time),
            "C:\\x\\Lyrant.qdb - Sun Feb 19 23h30m00 2006");
  time.tm_mday = 5;
  time.tm_hour = 7;
  EXPECT_EQ(vek_library_backup_name("a", time), "a - Sun Feb  5 07h30m00 2006");
}

t_module* no_module(const char*) { return nullptr; }

TEST_F(VekTest, TheModuleFolderIsRegisteredAgainWhileShiftAndControlAreHeld) {
  {
    HeadlessVek first;
    ASSERT_TRUE(first.Start());
    VekDbTreeTable& tree = first.GetDatabase()->Tree();
    tree.CreateItem("Stale", VekDbTree::eFolder, 0, tree.GetModuleFolderRoot()->GetId(), false);
    first.Shutdown();
  }
  HeadlessVek vek;
  CTypeRepository& repository = vek.GetTypeRepository();
  CCategory* skipped = repository.AddCategory("Default");
  skipped->AddModuleType("default_type")->SetCreator(&no_module);
  CCategory* test = repository.AddCategory("Test");
  CModuleType* made = test->AddModuleType("made");
  made->SetNames("Made", "", "");
  made->SetCreator(&no_module);
  test->AddModuleType("flagged")->SetFlag(2);
  CModuleType* hidden = test->AddModuleType("hidden");
  hidden->SetCreator(&no_module);
  hidden->SetFlag(10);
  test->AddModuleType("plain");  // neither a creator nor a flag
  test->AddCategory("Sub")->AddModuleType("deep")->SetFlag(1);
  vek.registration_keys_down = true;
  ASSERT_TRUE(vek.Start());

  VekDb& db = *vek.GetDatabase();
  VekDbTreeTable& tree = db.Tree();
  const int modules = tree.GetModuleFolderRoot()->GetId();
  EXPECT_FALSE(tree.GetChildByName(modules, "Stale"));
  EXPECT_FALSE(tree.GetChildByName(modules, "Default"));
  KivDbRowPtr folder = tree.GetChildByName(modules, "Test");
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder.As<VekDbTree>()->GetType(), VekDbTree::eFolder);
  std::list<KivDbRowPtr> children;
  tree.GetChildren(folder->GetId(), children);
  std::vector<std::string> names;
  for (const KivDbRowPtr& child : children) names.push_back(child.As<VekDbTree>()->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"Made", "flagged", "Sub"}));
  KivDbRowPtr made_row = db.Modules().GetByInternalName("made");
  ASSERT_TRUE(made_row);
  EXPECT_EQ(made_row.As<VekDbModule>()->categorie, "Test");
  EXPECT_FALSE(db.Modules().GetByInternalName("hidden"));
  EXPECT_FALSE(db.Modules().GetByInternalName("default_type"));
  KivDbRowPtr sub = tree.GetChildByName(folder->GetId(), "Sub");
  ASSERT_TRUE(sub);
  EXPECT_EQ(tree.CountChildren(sub->GetId()), 1);
  vek.Shutdown();
}

TEST_F(VekTest, TheStandaloneFormKeepsItsMidiChannel) {
  {
    HeadlessVek standalone(false);
    ASSERT_TRUE(standalone.Start());
    EXPECT_FALSE(standalone.IsPlugIn());
    standalone.OnMessage(KivMidiChannelChangedMsg(5));
    standalone.Shutdown();
  }
  int channel = 0;
  kiv_get_midi_channel(channel);
  EXPECT_EQ(channel, 5);
  bool omni = true;
  kiv_get_omni_mode(omni);
  EXPECT_FALSE(omni);
  // The plug-in forms listen to every channel whatever the standalone stored.
  HeadlessVek plug_in(true);
  ASSERT_TRUE(plug_in.Start());
  EXPECT_EQ(plug_in.GetMidiChannel(), 5);
  EXPECT_TRUE(plug_in.GetOmni());
  plug_in.Shutdown();
}

TEST_F(VekTest, TwoInstancesShareTheLibraryFile) {
  HeadlessVek first;
  HeadlessVek second;
  StartAndPlay(first);
  StartAndPlay(second);
  EXPECT_TRUE(boxes.boxes.empty());

  first.GetDatabase()->UserConfigs().SetLastPresetText("from the first");
  EXPECT_EQ(LastPresetText(second), "from the first");

  // A node the second holds is read again after the first renamed it.
  VekDbTreeTable& first_tree = first.GetDatabase()->Tree();
  KivDbRowPtr node = first_tree.CreateItem("Shared", VekDbTree::eFolder, 0,
                                           first_tree.GetRoot()->GetId(), false);
  VekDbTreeTable& second_tree = second.GetDatabase()->Tree();
  KivDbRowPtr seen = second_tree.GetById(node->GetId());
  ASSERT_TRUE(seen);
  node.As<VekDbTree>()->Rename("Renamed");
  EXPECT_EQ(second_tree.GetById(node->GetId()).As<VekDbTree>()->GetName(), "Renamed");
  node = KivDbRowPtr();
  seen = KivDbRowPtr();

  first.Shutdown();
  std::vector<float> left(64), right(64);
  EXPECT_EQ(second.Render(64, left.data(), right.data()), 1);
  second.GetDatabase()->UserConfigs().SetLastPresetText("from the second");
  second.Shutdown();

  HeadlessVek third;
  ASSERT_TRUE(third.Start());
  EXPECT_EQ(LastPresetText(third), "from the second");
  third.Shutdown();
}

TEST(VekIdentity, TheProductIdentityIsFixed) {
  struct ProductRegistry : PrepatchedRegistry, VekRegistry {};
  ProductRegistry registry;
  ASSERT_TRUE(registry.InitIdentity());
  EXPECT_EQ(kiv_app_name(), "Lyrant");
  EXPECT_EQ(kiv_registry_product_key(), "LyrantZR3");
  EXPECT_EQ(registry.ProductKeyPath(), "software\\Orvanel\\LyrantZR3\\1.0");
  int instrument = 0;
  VekRegistry::GetDefaultInstrument(instrument);
  EXPECT_EQ(instrument, 1);
}

}  // namespace
