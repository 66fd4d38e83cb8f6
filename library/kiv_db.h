#pragma once
// The connection to one library database file (SQLite 3). Every engine failure becomes a
// KivDbException carrying the engine's result code and text. Values from outside always travel
// as bound parameters; SQL text given to Exec is the program's own.

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/kiv_db_values.h"

struct sqlite3;
struct sqlite3_stmt;
class KivDbRowJournal;

class KivDbException : public std::exception {
 public:
  KivDbException(int code, std::string message) : code_(code), message_(std::move(message)) {}

  const char* what() const noexcept override { return message_.c_str(); }
  int GetCode() const { return code_; }

 private:
  int code_;  // the engine's result code (1 error, 5 busy, 14 cannot open, 19 constraint, ...)
  std::string message_;
};

// A write that reached no stored row: another instance (another connection to the file) deleted
// it since it was read. Nothing was written.
class KivDbRowGone : public KivDbException {
 public:
  KivDbRowGone(const std::string& table_name, int id);
  const std::string& GetTableName() const { return table_name_; }
  int GetId() const { return id_; }

 private:
  std::string table_name_;
  int id_;
};

// Receives the rows of a query: value i is the text of result column i (null for SQL NULL),
// name i its column name. Answering false ends the query quietly with the rows seen so far.
class KivDbCallback {
 public:
  virtual ~KivDbCallback();
  virtual bool OnRow(int argc, const char* const* values, const char* const* names) = 0;
};

class KivDb {
 public:
  // Opens (or creates) the database file; the path is in the local code page. Throws
  // KivDbException with code 14 when the file cannot serve as a writable database: not a
  // database, a library of the older SQLite 2 format, or read-only; with the busy code (5) when
  // another instance kept it busy past the time-out.
  explicit KivDb(const std::string& path);
  virtual ~KivDb();
  KivDb(const KivDb&) = delete;
  KivDb& operator=(const KivDb&) = delete;

  // Runs the program's own SQL text (one or more statements).
  void Exec(const char* sql);
  // Runs one statement with its parameters ("?" in the text) bound in order.
  void Execute(const std::string& sql, const std::vector<KivDbValue>& params);
  // Runs one query with bound parameters and hands every result row to the callback. An
  // exception thrown by the callback passes on to the caller.
  void Query(const std::string& sql, const std::vector<KivDbValue>& params,
             KivDbCallback& callback);
  // The first column of the program's own statement's first row ("" for none or NULL).
  std::string QueryFirstText(const std::string& sql);

  // Whether the engine has a transaction open (units of work go through KivDbTransaction only).
  bool InTransaction() const;
  // What the cached rows of this connection's tables did inside the open units of work.
  KivDbRowJournal& RowJournal() { return *row_journal_; }

  // The key of the last inserted row (throws when it does not fit an int).
  int LastInsertRowId() const;
  // How many rows the last completed INSERT, UPDATE or DELETE reached.
  int ChangedRowCount() const;
  // Whether a table of that name exists (a look-up in the schema; engine failures throw).
  bool TableExists(const char* table_name);
  // The file's data version: it moves whenever another connection to the file (another
  // instance of the program, in this process or another) commits a change, never for this
  // connection's own changes.
  int64_t GetDataVersion();

  // Journals the file ahead of writes (a journal file beside it), so that other instances read
  // while this one writes and write while it reads. False when the engine kept another journal
  // (the file is then used as it was).
  bool UseWriteAheadJournal();
  // "wal", "delete", ...
  std::string GetJournalMode();

  const std::string& GetPath() const { return path_; }
  // How long a statement waits for another instance that holds the file before it fails
  // (KivDbException with the busy code, whose text says so).
  void SetBusyTimeout(int milliseconds);

 private:
  friend class KivDbTransaction;

  [[noreturn]] void ThrowLastError(int code) const;
  // Copies the pages that the write-ahead journal holds into the file (nothing without one).
  void CopyJournalIntoFile();
  // A prepared statement of the text: a kept one (no longer kept while in use) or a new one.
  sqlite3_stmt* TakeStatement(const std::string& sql);
  // Resets the statement and keeps it for the next use of its text.
  void ReturnStatement(const std::string& sql, sqlite3_stmt* statement);

  sqlite3* handle_ = nullptr;
  // The program's statements, prepared once: the same few texts run again and again.
  std::map<std::string, sqlite3_stmt*> statements_;
  std::string path_;
  int busy_timeout_ms_;
  int savepoint_depth_ = 0;
  std::unique_ptr<KivDbRowJournal> row_journal_;
};

// A scope of work that is stored whole or not at all: it rolls back unless Commit ran. Scopes
// nest (each one is a savepoint), so a function can open one whether or not its caller did. The
// tables' cached rows follow a rollback (KivDbRowJournal).
class KivDbTransaction {
 public:
  explicit KivDbTransaction(KivDb& db);
  ~KivDbTransaction();
  KivDbTransaction(const KivDbTransaction&) = delete;
  KivDbTransaction& operator=(const KivDbTransaction&) = delete;

  void Commit();

 private:
  KivDb& db_;
  std::string name_;
  bool done_ = false;
};
