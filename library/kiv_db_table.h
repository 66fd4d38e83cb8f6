#pragma once
// The base of every library table: it knows its SQL table, its key column and its column
// descriptors, builds every statement itself (values bound as parameters) and turns result rows
// into cached row objects.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "library/kiv_db.h"
#include "library/kiv_db_column.h"
#include "library/kiv_db_criteria.h"
#include "library/kiv_db_row.h"

class KivDbTable;
struct KivDbRowChange;

// Collects the rows of a select.
class KivRowAccumulator {
 public:
  virtual ~KivRowAccumulator();
  virtual size_t Count() const = 0;
  // Appends the row; builds (and caches) a new row object from (table, id) when row is null.
  virtual void AddRow(KivDbTable* table, int id, KivDbRow*& row) = 0;
};

class KivDbTable {
 public:
  // While set, rows marked deleted are left out of every select that runs a statement.
  bool hide_deleted = true;

  KivDbTable(KivDb* db, const char* table_name, const char* key_column);
  virtual void DeleteById(int id);
  virtual void DeleteAll();
  virtual ~KivDbTable();
  virtual void UpdateColumn(KivDbRow& row, const char* name);
  virtual void UpdateColumns2(KivDbRow& row, const char* first, const char* second);
  virtual void UpdateColumns3(KivDbRow& row, const char* first, const char* second,
                              const char* third);
  virtual void UpdateColumns4(KivDbRow& row, const char* first, const char* second,
                              const char* third, const char* fourth);
  // Called just before a row's stored form is deleted.
  virtual void OnDeleteRecord(int id);
  // The accumulators' factory: a row object of the table's row class read from the database.
  virtual KivDbRow* NewRow(int id) = 0;

  KivDbTable(const KivDbTable&) = delete;
  KivDbTable& operator=(const KivDbTable&) = delete;

  void AddColumn(KivDbColumn* column);
  bool Exists();

  // Rows are returned in the order of their keys (the order in which they were stored).
  void SelectWhere(const KivDbCriteria& criteria, KivRowAccumulator& rows);
  bool SelectFirstWhere(const KivDbCriteria& criteria, KivRowAccumulator& rows);
  // Counts stored rows, including rows marked deleted whose deletion is still pending.
  int CountWhere(const KivDbCriteria& criteria);
  // A live cached row (not marked deleted) answers at once unless another connection changed
  // the file since it was read; otherwise the row is read (and the cached row refreshed).
  bool SelectById(int id, KivRowAccumulator& rows);
  // Stores a new row (the key is assigned by the engine unless it is a described column) and
  // reads it back into the accumulator.
  void InsertRow(const KivDbRow& row, KivRowAccumulator& rows);
  // Deletes the selected rows: rows nobody holds at once, held rows when they are released (and
  // not before the outermost unit of work has ended).
  void DeleteWhere(const KivDbCriteria& criteria);
  // As DeleteById, and the stored row goes at once even while the row is held (the held object
  // stays marked deleted). Used where a new row is about to take the old one's unique name.
  void DeleteByIdNow(int id);
  // The stored form of a row marked deleted goes now; the object stays marked.
  void DeleteStoredRow(KivDbRow& row);
  // Deletes one stored row now (OnDeleteRecord first), as one unit of work.
  void DeleteRecord(int id);

  // Puts one row right after the unit of work that changed it rolled back (KivDbRowJournal).
  void RestoreAfterRollback(const KivDbRowChange& change);
  // Keeps a row marked deleted that its last holder let go while a unit of work is open.
  bool KeepUntilWorkEnds(KivDbRow& row);
  // Carries out the deletions still pending on held rows and cuts every held row off the table
  // (called by the owner while all its tables exist, and again by the destructor).
  void DetachRows();

  // Whether a result row may be read (a usable key, AcceptsRow); a refusal not seen before is
  // reported once the statement has run.
  bool AcceptResultRow(int argc, const char* const* names, const char* const* values);
  KivDbRow* FindCachedRow(int id, bool skip_deleted) const;
  int FindKeyValue(int argc, const char* const* names, const char* const* values) const;
  void FillRow(KivDbRow& row, int argc, const char* const* names,
               const char* const* values) const;
  void CacheRow(KivDbRow* row);
  void UncacheRow(int id);

  KivDb* GetDb() const { return db_; }
  const char* GetTableName() const { return table_name_; }
  size_t GetCachedRowCount() const { return cache_.size(); }

 protected:
  void UpdateColumns(KivDbRow& row, const std::vector<const char*>& names);

  // Whether a stored row can be read into a row object. A refused row is left out of every
  // query and every delete; the first time a row is refused, the text is shown as a warning.
  virtual bool AcceptsRow(int argc, const char* const* names, const char* const* values,
                          std::string* refusal) const;
  // Tells observers that the row is there again (present) or gone: after a rollback, or when a
  // write finds it gone.
  virtual void AnnounceRestored(const KivDbRowPtr& row, bool present);
  // Tells observers, after a rollback read a row back, which columns changed and from what.
  virtual void AnnounceReloaded(KivDbRow& row, const std::vector<const char*>& columns,
                                const std::vector<KivDbValue>& old_values);
  // Notes, inside a unit of work, that observers were told the row is there or gone.
  void RecordAnnounced(int id, bool present);

 private:
  struct NameLess {
    bool operator()(const char* a, const char* b) const;
  };

  // Whether the row's key can name one row object (a refusal text when not).
  bool HasUsableKey(int argc, const char* const* names, const char* const* values,
                    std::string* refusal) const;
  std::string WhereClause(const KivDbCriteria& criteria, std::vector<KivDbValue>* params) const;
  const KivDbColumn& DescribedColumn(const char* name) const;
  void Select(const KivDbCriteria& criteria, KivRowAccumulator& rows, size_t limit);
  // Reads a cached row again from the file, whatever its marks; false when it is not there.
  // Notes the columns whose values changed, with their values before.
  bool ReloadRow(KivDbRow& row, std::vector<const char*>* changed,
                 std::vector<KivDbValue>* old_values);
  // Takes a row out of the cache for good: it stays marked deleted and changes nothing.
  void Detach(KivDbRow& row);
  // A write that reached no stored row: observers hear that the row is gone, it is cut off, and
  // KivDbRowGone is thrown.
  [[noreturn]] void ForgetGoneRow(KivDbRow& row);
  // A write outside a unit of work failed: the row reads its stored values again (cut off when
  // they cannot be read), and observers hear what changed back.
  void TakeBackStoredValues(KivDbRow& row);
  void ReportRefusedRows();

  KivDb* db_;
  const char* table_name_;
  const char* key_column_;
  std::map<int, KivDbRow*> cache_;
  std::map<const char*, KivDbColumn*, NameLess> columns_;
  std::set<int> refused_ids_;
  std::vector<std::string> unreported_refusals_;
};
