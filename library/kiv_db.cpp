#include "library/kiv_db.h"

#include <sqlite3.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_utf8_converter.h"
#include "library/kiv_db_row_journal.h"

namespace {

// Several plug-in instances share one library file: wait for a while before reporting it busy.
constexpr int kDefaultBusyTimeoutMs = 5000;

// The first bytes of a library written by SQLite 2.
constexpr char kSqlite2Header[] = "** This file contains an SQLite 2";

bool is_sqlite2_file(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char head[sizeof kSqlite2Header - 1] = {};
  const size_t read = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  return read == sizeof head && std::memcmp(head, kSqlite2Header, sizeof head) == 0;
}

// The program's statement texts are a small set; more than this means texts carry values.
constexpr size_t kMaxKeptStatements = 256;

// The text of a failure: the engine's, except where another instance kept the file busy past the
// time-out, which the engine's "database is locked" does not tell a user.
std::string failure_text(int code, const char* engine_text, int busy_timeout_ms) {
  if ((code & 0xFF) != SQLITE_BUSY) return engine_text ? engine_text : sqlite3_errstr(code);
  char waited[32];
  std::snprintf(waited, sizeof waited, "%g", busy_timeout_ms / 1000.0);
  return std::string("The library is busy: another instance of the application kept it locked "
                     "for more than ") +
         waited + " seconds. Nothing was changed; please try again.";
}

}  // namespace

KivDbCallback::~KivDbCallback() = default;

KivDbRowGone::KivDbRowGone(const std::string& table_name, int id)
    : KivDbException(SQLITE_NOTFOUND,
                     "The item is no longer in the library: another instance of the "
                     "application deleted it."),
      table_name_(table_name),
      id_(id) {}

KivDb::KivDb(const std::string& path)
    : path_(path),
      busy_timeout_ms_(kDefaultBusyTimeoutMs),
      row_journal_(std::make_unique<KivDbRowJournal>()) {
  // The engine takes file names in UTF-8.
  std::string utf8_path;
  KivUTF8Converter::Instance().AnsiToUtf8(path, utf8_path);
  if (utf8_path.empty() && !path.empty()) {
    throw KivDbException(SQLITE_CANTOPEN, "\"" + path + "\" is not a valid file name.");
  }
  const int opened = sqlite3_open_v2(utf8_path.c_str(), &handle_,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::string failure;
  int failure_code = SQLITE_CANTOPEN;
  if (opened != SQLITE_OK) {
    failure = failure_text(opened, handle_ ? sqlite3_errmsg(handle_) : "out of memory",
                           busy_timeout_ms_);
  } else {
    sqlite3_busy_timeout(handle_, busy_timeout_ms_);
    // SQLite opens lazily: read the schema now so that a file that is no database fails here.
    const int probed = sqlite3_exec(handle_, "SELECT count(*) FROM sqlite_master;", nullptr,
                                    nullptr, nullptr);
    if (probed == SQLITE_NOTADB) {
      failure = is_sqlite2_file(path)
                    ? "\"" + path + "\" is a library of an older version (SQLite 2 format), "
                      "which this version cannot read."
                    : "\"" + path + "\" is not a library database.";
    } else if (probed != SQLITE_OK) {
      failure = failure_text(probed, sqlite3_errmsg(handle_), busy_timeout_ms_);
      // Another instance kept the file: a busy file, not one that cannot serve.
      if ((probed & 0xFF) == SQLITE_BUSY) failure_code = SQLITE_BUSY;
    } else if (sqlite3_db_readonly(handle_, "main") == 1) {
      failure = "\"" + path + "\" is read-only.";
    }
  }
  if (!failure.empty()) {
    sqlite3_close(handle_);
    handle_ = nullptr;
    throw KivDbException(failure_code, failure);
  }
}

KivDb::~KivDb() {
  for (auto& entry : statements_) sqlite3_finalize(entry.second);
  sqlite3_close(handle_);
}

void KivDb::ThrowLastError(int code) const {
  throw KivDbException(code, failure_text(code, sqlite3_errmsg(handle_), busy_timeout_ms_));
}

void KivDb::Exec(const char* sql) {
  char* message = nullptr;
  const int result = sqlite3_exec(handle_, sql, nullptr, nullptr, &message);
  if (result == SQLITE_OK) return;
  std::string text = failure_text(result, message, busy_timeout_ms_);
  sqlite3_free(message);
  throw KivDbException(result, text);
}

void KivDb::Execute(const std::string& sql, const std::vector<KivDbValue>& params) {
  struct IgnoreRows : KivDbCallback {
    bool OnRow(int, const char* const*, const char* const*) override { return true; }
  } ignore;
  Query(sql, params, ignore);
}

sqlite3_stmt* KivDb::TakeStatement(const std::string& sql) {
  auto kept = statements_.find(sql);
  if (kept != statements_.end()) {
    sqlite3_stmt* statement = kept->second;
    statements_.erase(kept);
    return statement;
  }
  sqlite3_stmt* statement = nullptr;
  const int result = sqlite3_prepare_v2(handle_, sql.c_str(), static_cast<int>(sql.size() + 1),
                                        &statement, nullptr);
  if (result != SQLITE_OK) {
    sqlite3_finalize(statement);
    ThrowLastError(result);
  }
  if (!statement) throw KivDbException(SQLITE_MISUSE, "empty statement");
  return statement;
}

void KivDb::ReturnStatement(const std::string& sql, sqlite3_stmt* statement) {
  // A reset statement holds no lock and no bound text.
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  if (statements_.size() < kMaxKeptStatements && statements_.emplace(sql, statement).second) {
    return;
  }
  sqlite3_finalize(statement);  // the same text ran nested in a callback and is kept already
}

void KivDb::Query(const std::string& sql, const std::vector<KivDbValue>& params,
                  KivDbCallback& callback) {
  struct Lease {
    KivDb& db;
    const std::string& sql;
    sqlite3_stmt* statement;
    ~Lease() { db.ReturnStatement(sql, statement); }
  } lease{*this, sql, TakeStatement(sql)};
  sqlite3_stmt* raw = lease.statement;
  int result = SQLITE_OK;
  for (size_t i = 0; i < params.size(); ++i) {
    const KivDbValue& value = params[i];
    const int index = static_cast<int>(i + 1);
    switch (value.GetKind()) {
      case KivDbValue::Kind::Null:
        result = sqlite3_bind_null(raw, index);
        break;
      case KivDbValue::Kind::Integer:
        result = sqlite3_bind_int64(raw, index, value.GetInteger());
        break;
      case KivDbValue::Kind::Text:
        // Texts are C strings to the rows that read them back: store what they will read.
        result = sqlite3_bind_text(raw, index, value.GetText().c_str(), -1, SQLITE_TRANSIENT);
        break;
    }
    if (result != SQLITE_OK) ThrowLastError(result);
  }
  std::vector<const char*> values;
  std::vector<const char*> names;
  while ((result = sqlite3_step(raw)) == SQLITE_ROW) {
    // Read after the step: a kept statement is prepared again there when the schema changed,
    // which may change its columns and frees their old names.
    const int columns = sqlite3_column_count(raw);
    values.resize(columns);
    names.resize(columns);
    for (int c = 0; c < columns; ++c) {
      names[c] = sqlite3_column_name(raw, c);
      values[c] = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
    }
    if (!callback.OnRow(columns, values.data(), names.data())) return;
  }
  if (result != SQLITE_DONE) ThrowLastError(result);
}

bool KivDb::UseWriteAheadJournal() {
  try {
    // The mode is kept in the file: every connection to it uses it from then on.
    return QueryFirstText("PRAGMA journal_mode = WAL;") == "wal";
  } catch (const KivDbException& e) {
    kiv_trace(__FILE__, __LINE__, "the library keeps its journal: %s", e.what());
    return false;
  }
}

std::string KivDb::GetJournalMode() { return QueryFirstText("PRAGMA journal_mode;"); }

std::string KivDb::QueryFirstText(const std::string& sql) {
  struct First : KivDbCallback {
    std::string text;
    bool OnRow(int argc, const char* const* values, const char* const*) override {
      if (argc > 0 && values[0]) text = values[0];
      return false;
    }
  } first;
  Query(sql, {}, first);
  return first.text;
}

void KivDb::SetBusyTimeout(int milliseconds) {
  busy_timeout_ms_ = milliseconds;
  sqlite3_busy_timeout(handle_, milliseconds);
}

bool KivDb::InTransaction() const { return sqlite3_get_autocommit(handle_) == 0; }

int KivDb::LastInsertRowId() const {
  const sqlite3_int64 id = sqlite3_last_insert_rowid(handle_);
  if (id < 0 || id > INT_MAX) throw KivDbException(SQLITE_RANGE, "row id out of range");
  return static_cast<int>(id);
}

void KivDb::CopyJournalIntoFile() {
  // As far as no reader needs the older pages: a copy of the file made now (a backup) holds
  // what was stored. It waits for nobody, and what it cannot copy now is copied later.
  sqlite3_wal_checkpoint_v2(handle_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

int KivDb::ChangedRowCount() const { return sqlite3_changes(handle_); }

bool KivDb::TableExists(const char* table_name) {
  struct Found : KivDbCallback {
    bool found = false;
    bool OnRow(int, const char* const*, const char* const*) override {
      found = true;
      return false;
    }
  } found;
  Query("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?;",
        {KivDbValue::Text(table_name)}, found);
  return found.found;
}

int64_t KivDb::GetDataVersion() {
  return std::strtoll(QueryFirstText("PRAGMA data_version;").c_str(), nullptr, 10);
}

KivDbTransaction::KivDbTransaction(KivDb& db) : db_(db) {
  // After a failure such as a full disk the engine may have rolled back the enclosing units
  // already: work begun now would be stored at once, outside them.
  if (db_.savepoint_depth_ > 0 && !db_.InTransaction()) {
    throw KivDbException(SQLITE_ABORT, "the enclosing unit of work was rolled back");
  }
  name_ = "kiv_work_" + std::to_string(db_.savepoint_depth_);
  db_.RowJournal().BeginUnit();
  try {
    // The outermost unit begins as the file's writer, waiting its turn behind another
    // instance's unit. Begun as a reader, it would read first and then find the file taken,
    // which the engine answers at once with "busy", without waiting.
    db_.Execute(db_.savepoint_depth_ == 0 ? "BEGIN IMMEDIATE;" : "SAVEPOINT " + name_ + ";", {});
  } catch (...) {
    db_.RowJournal().RollBackUnit();  // nothing happened in it
    throw;
  }
  ++db_.savepoint_depth_;
}

KivDbTransaction::~KivDbTransaction() {
  if (done_) return;
  --db_.savepoint_depth_;
  // A failure such as a full disk may already have rolled the whole transaction back.
  if (db_.InTransaction()) {
    try {
      if (db_.savepoint_depth_ == 0) {
        // The outermost unit ends the transaction without a commit: releasing its savepoint
        // after the rollback would commit an empty transaction, which still rewrites the file's
        // header (other instances then see a change and read everything again), and which
        // another instance's lock refuses.
        db_.Exec("ROLLBACK;");
      } else {
        db_.Execute("ROLLBACK TO " + name_ + ";", {});
        db_.Execute("RELEASE " + name_ + ";", {});
      }
    } catch (const KivDbException& e) {
      kiv_trace(__FILE__, __LINE__, "rollback failed: %s", e.what());
    }
  }
  // Left open, the transaction would swallow all later work.
  if (db_.savepoint_depth_ == 0 && db_.InTransaction()) {
    try {
      db_.Exec("ROLLBACK;");
    } catch (const KivDbException& e) {
      kiv_trace(__FILE__, __LINE__, "rollback failed: %s", e.what());
    }
  }
  db_.RowJournal().RollBackUnit();
}

void KivDbTransaction::Commit() {
  db_.Execute(db_.savepoint_depth_ == 1 ? "COMMIT;" : "RELEASE " + name_ + ";", {});
  --db_.savepoint_depth_;
  done_ = true;
  if (db_.savepoint_depth_ == 0) db_.CopyJournalIntoFile();
  db_.RowJournal().CommitUnit();
}
