#pragma once
// Helpers of the library tests: a temporary folder removed at the end, and a dump of a
// database's schema and rows to compare states.

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "library/kiv_db.h"
#include "library/vek_db_schema.h"
#include "tests/support/temp_folder.h"

// Every schema entry and every row of every table, as text (for before/after comparisons).
std::string dump_database(const std::string& path);

// The bytes of a file as they are on disk (a library that must not have changed at all, its
// header included).
std::string file_bytes(const std::string& path);

// Runs one query and answers the first column of its rows joined by "|" ("NULL" for NULL).
std::string query_column(KivDb& db, const std::string& sql);

// Fixes the process's time zone (Central European Time with summer time) for date tests.
void use_central_european_time();

// Creates a library file holding the six shipped tables and the tree's root row (id 1), as an
// older library that the upgrade has not seen yet.
void make_shipped_library(const std::string& path);

// A user's library at the path (its folder made as needed), upgraded, with a module folder and
// the instrument's patch: what an application needs to start where no shipped library exists.
void make_instrument_library(const std::string& path);

class VekDb;

// An upgraded library in a temporary folder, open, with the shipped root (id 1).
class TestLibrary {
 public:
  TestLibrary();
  ~TestLibrary();

  VekDb& Db() { return *db_; }
  // Closes and opens the library again (every row must have been released).
  void Reopen();
  const std::string& GetPath() const { return path_; }

 private:
  TempFolder folder_;
  std::string path_;
  std::unique_ptr<VekDb> db_;
};
