/*
 * Checks how a library file is opened, upgraded and installed. The upgrade tests start from a file
 * holding just the shipped tables, run the upgrade in a scope that closes the database again, and
 * then examine the file over a new connection. Any message boxes shown on the way are collected,
 * so an empty list means an upgrade without complaints. The installation tests build a small
 * program folder with a shipped database and check the copy made from it, also while two threads
 * install at once. Text dumps of whole databases serve as the before and after states.
 */
#include "library/vek_db.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "library/vek_db_midi_program.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "library/vek_db_user_config.h"
#include "tests/library/library_test_support.h"
#include "tests/support/scripted_interaction.h"

namespace {

class VekDbTest : public ::testing::Test {
 protected:
  void SetUp() override { make_shipped_library(path); }

  // Answers the texts of the boxes shown meanwhile. The inner scope closes the database before
  // returning, so tests can open the same path again straight away.
  std::vector<std::string> Upgrade() {
    ScriptedInteraction boxes;
    {
      VekDb db(path);
      db.Upgrade();
      // Each step must have ended its transaction, whether it succeeded or failed.
      EXPECT_FALSE(db.InTransaction());
    }
    return boxes.Texts();
  }

  TempFolder folder;
  std::string path = folder.File("user.qdb");
};

TEST_F(VekDbTest, TheUpgradeCreatesExactlyTheListedTablesRowsAndIndexes) {
  EXPECT_TRUE(Upgrade().empty());
  KivDb db(path);
  // sqlite_sequence is left out because SQLite makes it by itself for AUTOINCREMENT columns.
  EXPECT_EQ(query_column(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                             "IN ('sqlite_sequence') ORDER BY name;"),
            "Arbre|BanqueMidi|MidiLink|Module|Patch|PatchLink|Performance|Preset|ProgrammeMidi|"
            "UserConfig");
  // The excluded names belong to indexes that SQLite creates for UNIQUE and PRIMARY KEY
  // constraints.
  EXPECT_EQ(query_column(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT "
                             "LIKE 'sqlite_autoindex%' ORDER BY name;"),
            "Arbre_TypeItem|Arbre_TypeNomMinuscule|BanqueMidi_NumBanque|Module_NomInterne|"
            "PatchLink_IdPatch|PatchLink_IdSubPatch|Performance_IdMidiLink|Performance_IdPatch|"
            "Performance_IdPreset|ProgrammeMidi_IdBanque|ProgrammeMidi_IdPreset");
  EXPECT_EQ(query_column(db, "SELECT id_banquemidi || '/' || auteur || '/' || commentaire || '/' "
                             "|| date_creation || '/' || date_modification || '/' || num_banque "
                             "FROM BanqueMidi;"),
            "1/Orvanel/The default bank./2003-05-07T02:00:00Z/2003-05-07T02:00:00Z/0");
  EXPECT_EQ(query_column(db, "SELECT count(*) FROM ProgrammeMidi;"), "0");
  // The ifnull is needed because joining a NULL with || makes the whole result NULL. The condition
  // on the id skips the shipped root.
  EXPECT_EQ(query_column(db, "SELECT parent || ',' || item || ',' || type || ',' || "
                             "ifnull(ouvert, 'NULL') || ',' || nom || ',' || nom_minuscule "
                             "FROM Arbre WHERE id > 1 ORDER BY id;"),
            "1,0,15,NULL,Performances,performances|1,0,17,NULL,HiddenPresets,hiddenpresets");
}

// The way SQLite finds the rows of a query: the details of its plan, joined by "|".
std::string query_plan(KivDb& db, const std::string& sql) {
  struct Details : KivDbCallback {
    bool OnRow(int argc, const char* const* values, const char* const*) override {
      // A row of EXPLAIN QUERY PLAN has four columns, and the last one, at index 3, is the
      // readable detail.
      if (argc > 3 && values[3]) text += (text.empty() ? "" : "|") + std::string(values[3]);
      return true;
    }
    std::string text;
  } details;
  db.Query("EXPLAIN QUERY PLAN " + sql, {}, details);
  return details.text;
}

// A library an earlier version upgraded lacks the lookup indexes: it opens as it is, and the
// upgrade adds them, so that looking an item up by kind and item or by kind and name no longer
// reads the whole tree (which made large imports take time growing with the square of their
// size).
TEST_F(VekDbTest, AnEarlierVersionsLibraryOpensAndGetsItsLookupIndexes) {
  Upgrade();
  {
    // As the earlier version left it: everything but the lookup indexes, and an item.
    KivDb db(path);
    // The item is inserted while the indexes are missing, so building them later has to take in
    // existing rows.
    db.Exec("DROP INDEX Arbre_TypeItem; DROP INDEX Arbre_TypeNomMinuscule; "
            "DROP INDEX PatchLink_IdPatch; DROP INDEX PatchLink_IdSubPatch; "
            "DROP INDEX Module_NomInterne;"
            "INSERT INTO Arbre (parent, item, type, nom, nom_minuscule) "
            "VALUES (1, 4, 7, 'Cello', 'cello');");
  }
  const std::string by_item = "SELECT * FROM Arbre WHERE type = 7 AND item = 4 ORDER BY id;";
  // No row bears this name, which does not matter: the query is only explained, not run.
  const std::string by_name =
      "SELECT * FROM Arbre WHERE type = 10 AND nom_minuscule = 'bow' ORDER BY id;";
  const std::string by_user = "SELECT * FROM PatchLink WHERE id_patch = 1 ORDER BY id_patchlink;";
  {
    VekDb db(path);
    // Opening alone adds no index; the scan shows the state before the upgrade and makes the
    // searches below meaningful.
    EXPECT_EQ(query_plan(db, by_item), "SCAN Arbre");
    ScriptedInteraction boxes;
    db.Upgrade();
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(query_plan(db, by_item),
              "SEARCH Arbre USING INDEX Arbre_TypeItem (type=? AND item=?)");
    EXPECT_EQ(query_plan(db, by_name),
              "SEARCH Arbre USING INDEX Arbre_TypeNomMinuscule (type=? AND nom_minuscule=?)");
    EXPECT_EQ(query_plan(db, by_user),
              "SEARCH PatchLink USING INDEX PatchLink_IdPatch (id_patch=?)");
    KivDbRowPtr cello = db.Tree().GetByTypeAndItem(VekDbTree::eInstrument, 4);
    ASSERT_TRUE(cello);
    EXPECT_EQ(cello.As<VekDbTree>()->GetName(), "Cello");
  }
}

TEST_F(VekDbTest, ASecondUpgradeChangesNothing) {
  Upgrade();
  // The dump covers schema and rows, so a second default bank or root node would show as well as a
  // changed table.
  const std::string after_first = dump_database(path);
  EXPECT_TRUE(Upgrade().empty());
  EXPECT_EQ(dump_database(path), after_first);
}

TEST_F(VekDbTest, OnlyTheMissingPartsAreAdded) {
  Upgrade();
  const std::string complete = dump_database(path);
  { KivDb db(path); db.Exec("DROP TABLE UserConfig;"); }
  EXPECT_TRUE(Upgrade().empty());
  // Equal although the table was made anew after the others: the dump sorts schema entries by type
  // and name, not by creation.
  EXPECT_EQ(dump_database(path), complete);
}

// A failure in the middle of a step leaves the library as it was; the later steps and writes
// go on and survive a reopen.
TEST_F(VekDbTest, AFailedUpgradeStepRollsBackAndTheRestRuns) {
  { KivDb db(path); db.Exec("CREATE INDEX BanqueMidi_NumBanque ON Arbre (nom);"); }
  // The index name the bank step needs is already taken on another table, so that step fails and
  // shows one box; the other steps show none.
  EXPECT_EQ(Upgrade(), std::vector<std::string>{
                           "Data error 1003 was encountered. Please contact Orvanel for "
                           "assistance."});
  {
    VekDb db(path);
    // An index can be created only on an existing table, so the table was already there when the
    // step failed and had to be rolled back with it.
    EXPECT_FALSE(db.TableExists("BanqueMidi"));
    EXPECT_TRUE(db.TableExists("ProgrammeMidi"));
    EXPECT_TRUE(db.TableExists("UserConfig"));
    EXPECT_TRUE(db.Tree().GetHiddenPresetsRoot());
    // This write must reach the file, which the second connection below confirms; in a transaction
    // left open it would be lost.
    db.UserConfigs().SetLastPresetText("after the failure");
  }
  VekDb reopened(path);
  std::string text;
  reopened.UserConfigs().GetLastPresetText(text);
  EXPECT_EQ(text, "after the failure");
}

TEST_F(VekDbTest, AFreshLibraryHasTheDefaultBankAndNoPrograms) {
  Upgrade();
  VekDb db(path);
  // The bank's number and its id differ: number 0 is stored under id 1, and programs are looked up
  // by the id.
  KivDbRowPtr bank = db.MidiBanks().GetByNumber(0);
  ASSERT_TRUE(bank);
  EXPECT_EQ(bank->GetId(), 1);
  EXPECT_EQ(bank.As<VekDbMidiBank>()->commentaire, "The default bank.");
  std::list<KivDbRowPtr> programs;
  db.MidiPrograms().GetByBank(bank->GetId(), programs);
  EXPECT_TRUE(programs.empty());
  EXPECT_FALSE(db.MidiBanks().GetByNumber(5));
}

TEST_F(VekDbTest, ALibraryWithoutTheShippedTablesIsRefusedAndKept) {
  const std::string empty = folder.File("empty.qdb");
  { KivDb db(empty); db.Exec("CREATE TABLE Other (v INTEGER);"); }
  const std::string before = dump_database(empty);
  // Written out as try and catch, since EXPECT_THROW would not let the code and the text of the
  // exception be checked.
  try {
    VekDb db(empty);
    FAIL() << "opened";
  } catch (const KivDbException& e) {
    EXPECT_EQ(e.GetCode(), 14);
    EXPECT_NE(std::string(e.what()).find("table Arbre is missing"), std::string::npos);
  }
  // The refusal must come before anything is written, so not even a part of the missing schema may
  // appear.
  EXPECT_EQ(dump_database(empty), before);
}

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(installation / "Database");
    make_shipped_library((installation / "Database" / "OriginalDatabase.qdb").string());
  }

  TempFolder folder;
  std::filesystem::path installation = folder.Path() / "Program";
};

TEST_F(InstallTest, InstallsIntoAMissingFolderChainAWritableCopy) {
  const std::filesystem::path shipped = installation / "Database" / "OriginalDatabase.qdb";
  // The source loses its write permission, as an installed file may have. The copy must not
  // inherit that, or the upgrade further down could not write to it.
  std::filesystem::permissions(shipped, std::filesystem::perms::owner_write |
                                            std::filesystem::perms::group_write |
                                            std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  const std::filesystem::path target = folder.Path() / "a" / "b" / "c" / "Lyrant.qdb";
  // An installation folder given with its final separator gets no second one.
  std::string with_separator = installation.string();
  with_separator += static_cast<char>(std::filesystem::path::preferred_separator);
  ASSERT_TRUE(kiv_install_database_from(with_separator, target.string()));
  // Compared before the upgrade, which changes the target but not the shipped file.
  EXPECT_EQ(dump_database(target.string()), dump_database(shipped.string()));
  VekDb db(target.string());
  db.Upgrade();
  EXPECT_TRUE(db.Tree().GetPerformancesRoot());
}

TEST_F(InstallTest, NeverOverwritesAndFailsWithoutASource) {
  const std::string target = folder.File("Lyrant.qdb");
  { std::ofstream(target) << "mine"; }
  EXPECT_FALSE(kiv_install_database_from(installation.string(), target));
  std::ifstream kept(target);
  // The existing file is not even a database, yet its content must stay as it was.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine");

  const std::string other = folder.File("Other.qdb");
  // An empty folder name and a folder that does not exist both count as no source, and neither may
  // leave a file at the target.
  EXPECT_FALSE(kiv_install_database_from("", other));
  EXPECT_FALSE(kiv_install_database_from(folder.File("nowhere"), other));
  EXPECT_FALSE(std::filesystem::exists(other));
}

// Another instance starting meanwhile sees no library or a whole one, never a part of one;
// two installations at once both leave one whole library and nothing else.
TEST_F(InstallTest, AnInstallationAppearsWhole) {
  const std::filesystem::path shipped = installation / "Database" / "OriginalDatabase.qdb";
  {
    // Adds 48 blocks of 1 MiB, so that copying takes long enough for the watcher to catch a
    // half-written target. The content after the database does not matter, as the test compares
    // sizes.
    std::ofstream grow(shipped, std::ios::binary | std::ios::app);
    const std::string block(1 << 20, '\x5a');
    for (int i = 0; i < 48; ++i) grow << block;
  }
  const auto full = std::filesystem::file_size(shipped);
  // Every round uses a new folder, so both installers start without a target and also compete in
  // creating its folder.
  for (int round = 0; round < 3; ++round) {
    const std::filesystem::path target =
        folder.Path() / ("user" + std::to_string(round)) / "Lyrant.qdb";
    // Counts the installers still at work; the watcher polls until both have counted themselves
    // out.
    std::atomic<int> installing{2};
    std::atomic<bool> partial{false};
    std::thread watcher([&] {
      while (installing > 0) {
        std::error_code error;
        // The overload with an error code reports a missing file without throwing, so "not there
        // yet" is told apart from a file of the wrong size.
        const auto size = std::filesystem::file_size(target, error);
        if (!error && size != full) partial = true;
      }
    });
    bool installed[2] = {false, false};
    std::thread other([&] {
      installed[1] = kiv_install_database_from(installation.string(), target.string());
      --installing;
    });
    installed[0] = kiv_install_database_from(installation.string(), target.string());
    --installing;
    // Joined before the results are read, since the other thread writes installed[1].
    other.join();
    watcher.join();
    EXPECT_FALSE(partial) << round;
    // Either thread may lose the race and answer false, but not both.
    EXPECT_TRUE(installed[0] || installed[1]) << round;
    EXPECT_EQ(std::filesystem::file_size(target), full);
    // The target must be the single entry in its folder, whichever thread won.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path())) {
      (void)entry;
      ++files;
    }
    EXPECT_EQ(files, 1) << "a temporary copy was left behind";
  }
}

}  // namespace
