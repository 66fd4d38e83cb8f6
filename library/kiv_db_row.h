#pragma once
// Row objects of the library tables. A row read from the database is registered in its table by
// id while anybody holds it, so two queries for the same row give the same object. A row deleted
// while held is only marked: queries stop returning it at once, and its stored row is deleted
// when the last reference goes (once the outermost unit of work has ended, see
// KivDbRowJournal). A row whose stored form a rolled-back unit undid leaves its table's cache:
// it stays marked deleted and can change nothing.

class KivDbTable;

class KivDbRow {
 public:
  // A row read from the database: enters the table's row cache.
  KivDbRow(KivDbTable* table, int id);
  // A new row object that has not been stored (id 0, not cached).
  explicit KivDbRow(KivDbTable* table);
  virtual ~KivDbRow();
  KivDbRow(const KivDbRow&) = delete;
  KivDbRow& operator=(const KivDbRow&) = delete;

  // Marks the row deleted; an unreferenced row is destroyed (and its stored row deleted) at once.
  // Inside a unit of work both are undone if the unit rolls back.
  virtual void MarkDeleted();
  virtual void ClearDeleted();

  int GetId() const { return id_; }
  bool IsDeleted() const { return deleted_; }
  KivDbTable* GetTable() const { return table_; }

  // Stores the named members through the table (which tells its observers).
  void UpdateColumn(const char* name);
  void UpdateColumns2(const char* first, const char* second);

 private:
  friend class KivDbRowPtr;
  friend class KivDbTable;
  friend class KivDbRowJournal;

  void AddRef() { ++ref_count_; }
  void Release();

  KivDbTable* table_;  // null once the table is gone
  int id_;
  int ref_count_ = 0;
  bool deleted_ = false;
  bool stored_deleted_ = false;  // the stored row is gone already, or was never stored
  // The file's data version when the row was last read by id (-1: not read that way yet).
  long long read_version_ = -1;
};

// A counted reference to a row (or null). Dropping the last reference destroys the row.
class KivDbRowPtr {
 public:
  KivDbRowPtr() = default;
  explicit KivDbRowPtr(KivDbRow* row) { Assign(row); }
  KivDbRowPtr(const KivDbRowPtr& other) { Assign(other.row_); }
  KivDbRowPtr& operator=(const KivDbRowPtr& other) {
    Assign(other.row_);
    return *this;
  }
  ~KivDbRowPtr() { Reset(); }

  // Takes the reference on the new row before releasing the old one, so assigning the row the
  // pointer already holds changes nothing.
  void Assign(KivDbRow* row);
  void Reset() { Assign(nullptr); }

  KivDbRow* Get() const { return row_; }
  KivDbRow* operator->() const { return row_; }
  explicit operator bool() const { return row_ != nullptr; }
  // The row as its own class (every row of a table is of that table's row class).
  template <class Row>
  Row* As() const {
    return static_cast<Row*>(row_);
  }

 private:
  KivDbRow* row_ = nullptr;
};
