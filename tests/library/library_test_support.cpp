/*
 * Supplies the library tests with database files in known states and with text views of what those
 * files hold. Two row callbacks turn query results into strings, one from the first column and one
 * from whole rows, and the query and dump helpers are built on them. The makers stack up: shipped
 * tables with the root row come first, then an upgrade through VekDb, then the folder and patch an
 * application starts with. A dump opens a connection of its own, so it shows what other
 * connections have committed.
 */
#include "tests/library/library_test_support.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "kiv/services/kiv_clock.h"
#include "library/vek_db.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_tree.h"

namespace {

class CollectColumn : public KivDbCallback {
 public:
  bool OnRow(int argc, const char* const* values, const char* const*) override {
    // The bar depends on text collected so far, not on a row count: a first row holding an empty
    // string leaves no trace, so "" then "a" gives "a".
    if (!text.empty()) text += "|";
    text += argc > 0 && values[0] ? values[0] : "NULL";
    return true;
  }
  std::string text;
};

class CollectRows : public KivDbCallback {
 public:
  bool OnRow(int argc, const char* const* values, const char* const*) override {
    for (int i = 0; i < argc; ++i) {
      text += i ? "," : "";
      text += values[i] ? values[i] : "NULL";
    }
    text += "\n";
    return true;
  }
  std::string text;
};

}  // namespace

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string query_column(KivDb& db, const std::string& sql) {
  CollectColumn collect;
  db.Query(sql, {}, collect);
  return collect.text;
}

std::string dump_database(const std::string& path) {
  KivDb db(path);
  CollectRows schema;
  db.Query("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name;", {},
           schema);
  std::string dump = schema.text;
  CollectColumn tables;
  db.Query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;", {}, tables);
  // The added bar ends the last name, so the loop meets "A|B|" as A, then B. Without tables the
  // string is "|", whose one empty name is skipped.
  std::string names = tables.text + "|";
  for (size_t start = 0, bar; (bar = names.find('|', start)) != std::string::npos;
       start = bar + 1) {
    const std::string table = names.substr(start, bar - start);
    if (table.empty()) continue;
    CollectRows rows;
    db.Query("SELECT * FROM \"" + table + "\" ORDER BY rowid;", {}, rows);
    dump += "-- " + table + "\n" + rows.text;
  }
  return dump;
}

void use_central_european_time() {
#ifdef _WIN32
  _putenv("TZ=CET-1CEST");
  _tzset();
#else
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
#endif
}

void make_shipped_library(const std::string& path) {
  KivDb db(path);
  db.Exec(kVekDbShippedTablesScript);
  db.Exec("INSERT INTO Arbre (parent, item, type, ouvert, nom, nom_minuscule) "
          "VALUES (0, 0, 1, 'T', 'Root', 'root');");
}

// The path comes from the folder, which is therefore declared first; the database, declared last,
// closes before the folder is removed.
TestLibrary::TestLibrary() : path_(folder_.File("library.qdb")) {
  make_shipped_library(path_);
  db_ = std::make_unique<VekDb>(path_);
  db_->Upgrade();
}

TestLibrary::~TestLibrary() = default;

void TestLibrary::Reopen() {
  // Closed first, because the assignment below would open the new connection while the old one
  // still existed.
  db_.reset();
  db_ = std::make_unique<VekDb>(path_);
}

void make_instrument_library(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::u8path(path).parent_path());
  make_shipped_library(path);
  VekDb db(path);
  db.Upgrade();
  db.Tree().CreateItem("Modules", VekDbTree::eModuleFolder, 0, 1, false);
  const std::tm now = kiv_local_time();
  db.Patches().Create(1, "Lyrant ZR-3", "", "", "", "", now, now, false, 0, 2, 0, 0);
}
