#include "library/kiv_db_table.h"

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_text_encoding.h"
#include "library/kiv_db_row_journal.h"

KivDbColumn::~KivDbColumn() = default;
KivRowAccumulator::~KivRowAccumulator() = default;

KivDbCriteria& KivDbCriteria::Join(bool any, const char* column, KivDbValue value) {
  if (terms_.size() > 1 && any != any_) {
    throw std::logic_error("criteria mix AND and OR");
  }
  any_ = any;
  terms_.push_back(Term{column, std::move(value)});
  return *this;
}

// ---- rows

KivDbRow::KivDbRow(KivDbTable* table, int id) : table_(table), id_(id) { table_->CacheRow(this); }

KivDbRow::KivDbRow(KivDbTable* table) : table_(table), id_(0) {}

KivDbRow::~KivDbRow() {
  if (!table_ || id_ == 0) return;
  if (table_->FindCachedRow(id_, false) == this) table_->UncacheRow(id_);
  if (!deleted_ || stored_deleted_) return;
  // The deletion was deferred while the row was held. A failure has no caller to reach here:
  // the stored row then stays (nothing is lost) and shows again in later queries.
  try {
    table_->DeleteRecord(id_);
  } catch (const std::exception& e) {
    kiv_trace(__FILE__, __LINE__, "deferred delete of %s %d failed: %s", table_->GetTableName(),
              id_, e.what());
  }
}

void KivDbRow::MarkDeleted() {
  if (table_) table_->GetDb()->RowJournal().MarksChanging(*this);
  deleted_ = true;
  if (ref_count_ == 0) delete this;
}

void KivDbRow::ClearDeleted() {
  if (table_) table_->GetDb()->RowJournal().MarksChanging(*this);
  deleted_ = false;
}

void KivDbRow::Release() {
  if (--ref_count_ > 0) return;
  // A deletion waits for the outermost unit of work: the row stays cached (and hidden) till then.
  if (deleted_ && !stored_deleted_ && table_ && table_->KeepUntilWorkEnds(*this)) return;
  delete this;
}

namespace {

KivDbTable& table_of(KivDbRow& row) {
  if (!row.GetTable()) throw KivDbException(SQLITE_MISUSE, "the row's table is gone");
  return *row.GetTable();
}

}  // namespace

void KivDbRow::UpdateColumn(const char* name) { table_of(*this).UpdateColumn(*this, name); }

void KivDbRow::UpdateColumns2(const char* first, const char* second) {
  table_of(*this).UpdateColumns2(*this, first, second);
}

void KivDbRowPtr::Assign(KivDbRow* row) {
  if (row) row->AddRef();
  KivDbRow* old = row_;
  row_ = row;
  if (old) old->Release();
}

// ---- statements

namespace {

constexpr size_t kNoLimit = static_cast<size_t>(-1);

class GetRowsCallback : public KivDbCallback {
 public:
  GetRowsCallback(KivDbTable* table, KivRowAccumulator& rows, size_t limit)
      : table_(table), rows_(rows), limit_(limit) {}

  bool OnRow(int argc, const char* const* values, const char* const* names) override {
    if (rows_.Count() >= limit_) return false;
    if (!table_->AcceptResultRow(argc, names, values)) return true;
    const int id = table_->FindKeyValue(argc, names, values);
    KivDbRow* row = table_->FindCachedRow(id, false);
    if (row && row->IsDeleted() && table_->hide_deleted) return true;
    rows_.AddRow(table_, id, row);
    // Every query that returns a live row refreshes it from the database.
    table_->FillRow(*row, argc, names, values);
    return true;
  }

 private:
  KivDbTable* table_;
  KivRowAccumulator& rows_;
  size_t limit_;
};

class CollectIdsCallback : public KivDbCallback {
 public:
  explicit CollectIdsCallback(KivDbTable* table) : table_(table) {}

  bool OnRow(int argc, const char* const* values, const char* const* names) override {
    if (table_->AcceptResultRow(argc, names, values)) {
      ids.push_back(table_->FindKeyValue(argc, names, values));
    }
    return true;
  }

  std::vector<int> ids;

 private:
  KivDbTable* table_;
};

class CountRowsCallback : public KivDbCallback {
 public:
  bool OnRow(int argc, const char* const* values, const char* const*) override {
    count = argc > 0 && values[0] ? kiv_atoi(values[0]) : 0;
    return false;
  }
  int count = 0;
};

// Reads one row into a row object that exists already.
class ReloadRowCallback : public KivDbCallback {
 public:
  ReloadRowCallback(KivDbTable* table, KivDbRow& row) : table_(table), row_(row) {}

  bool OnRow(int argc, const char* const* values, const char* const* names) override {
    found = table_->AcceptResultRow(argc, names, values);
    if (found) table_->FillRow(row_, argc, names, values);
    return false;
  }

  bool found = false;

 private:
  KivDbTable* table_;
  KivDbRow& row_;
};

class FirstRowAccumulator : public KivRowAccumulator {
 public:
  size_t Count() const override { return row ? 1 : 0; }
  void AddRow(KivDbTable* table, int id, KivDbRow*& found) override {
    if (!found) found = table->NewRow(id);
    row.Assign(found);
  }
  KivDbRowPtr row;
};

bool same_value(const KivDbValue& a, const KivDbValue& b) {
  return a.GetKind() == b.GetKind() && a.GetInteger() == b.GetInteger() &&
         a.GetText() == b.GetText();
}

}  // namespace

bool KivDbTable::NameLess::operator()(const char* a, const char* b) const {
  return std::strcmp(a, b) < 0;
}

KivDbTable::KivDbTable(KivDb* db, const char* table_name, const char* key_column)
    : db_(db), table_name_(table_name), key_column_(key_column) {}

KivDbTable::~KivDbTable() {
  DetachRows();
  columns_.clear();
}

void KivDbTable::DetachRows() {
  // Rows should be released before their table; one still held must not reach it later, and a
  // deletion pending on it is not dropped.
  while (!cache_.empty()) {
    KivDbRow* row = cache_.begin()->second;
    cache_.erase(cache_.begin());
    if (row->deleted_ && !row->stored_deleted_) {
      try {
        DeleteRecord(row->id_);
      } catch (const std::exception& e) {
        kiv_trace(__FILE__, __LINE__, "deferred delete of %s %d failed: %s", table_name_, row->id_,
                  e.what());
      }
      row->stored_deleted_ = true;
    }
    row->table_ = nullptr;
  }
}

void KivDbTable::AddColumn(KivDbColumn* column) { columns_[column->GetName()] = column; }

bool KivDbTable::Exists() { return db_->TableExists(table_name_); }

const KivDbColumn& KivDbTable::DescribedColumn(const char* name) const {
  auto found = columns_.find(name);
  if (found == columns_.end()) {
    throw KivDbException(SQLITE_MISUSE,
                         std::string("no column ") + name + " in table " + table_name_);
  }
  return *found->second;
}

std::string KivDbTable::WhereClause(const KivDbCriteria& criteria,
                                    std::vector<KivDbValue>* params) const {
  std::string clause;
  for (const KivDbCriteria::Term& term : criteria.GetTerms()) {
    // Only the table's own column names ever reach the statement text.
    const char* column = std::strcmp(term.column, key_column_) == 0
                             ? key_column_
                             : DescribedColumn(term.column).GetName();
    clause += clause.empty() ? " WHERE " : (criteria.IsDisjunction() ? " OR " : " AND ");
    clause += column;
    clause += " = ?";
    params->push_back(term.value);
  }
  return clause;
}

void KivDbTable::Select(const KivDbCriteria& criteria, KivRowAccumulator& rows, size_t limit) {
  std::vector<KivDbValue> params;
  std::string sql = std::string("SELECT * FROM ") + table_name_ + WhereClause(criteria, &params) +
                    " ORDER BY " + key_column_ + ";";
  GetRowsCallback callback(this, rows, limit);
  db_->Query(sql, params, callback);
  ReportRefusedRows();
}

void KivDbTable::SelectWhere(const KivDbCriteria& criteria, KivRowAccumulator& rows) {
  Select(criteria, rows, kNoLimit);
}

bool KivDbTable::SelectFirstWhere(const KivDbCriteria& criteria, KivRowAccumulator& rows) {
  Select(criteria, rows, 1);
  return rows.Count() > 0;
}

int KivDbTable::CountWhere(const KivDbCriteria& criteria) {
  std::vector<KivDbValue> params;
  std::string sql =
      std::string("SELECT COUNT(*) FROM ") + table_name_ + WhereClause(criteria, &params) + ";";
  CountRowsCallback callback;
  db_->Query(sql, params, callback);
  return callback.count;
}

bool KivDbTable::SelectById(int id, KivRowAccumulator& rows) {
  // Another instance may have changed the file since the row was read: the cached row answers
  // only while the file's data version is the one it was read at. The cache never answers with
  // a marked row; the statement follows the hide-deleted flag.
  KivDbRow* row = FindCachedRow(id, true);
  long long version = -1;
  try {
    version = db_->GetDataVersion();
  } catch (const KivDbException&) {
    if (!row) throw;
    version = row->read_version_;  // the file is busy: the cached row is the best answer
  }
  if (row && row->read_version_ == version) {
    rows.AddRow(this, id, row);
    return true;
  }
  if (!SelectFirstWhere(KivDbCriteria::Equals(key_column_, id), rows)) return false;
  if (KivDbRow* read = FindCachedRow(id, true)) read->read_version_ = version;
  return true;
}

void KivDbTable::InsertRow(const KivDbRow& row, KivRowAccumulator& rows) {
  std::string names;
  std::string marks;
  std::vector<KivDbValue> params;
  for (const auto& entry : columns_) {
    if (!names.empty()) {
      names += ", ";
      marks += ", ";
    }
    names += entry.first;
    marks += "?";
    params.push_back(entry.second->Bind(row));
  }
  db_->Execute(std::string("INSERT INTO ") + table_name_ + " (" + names + ") VALUES (" + marks +
                   ");",
               params);
  const int id = db_->LastInsertRowId();
  db_->RowJournal().RowInserted(*this, id);
  SelectById(id, rows);
}

void KivDbTable::UpdateColumns(KivDbRow& row, const std::vector<const char*>& names) {
  // A row no longer in the cache is no longer stored: its id may name another row by now.
  if (FindCachedRow(row.GetId(), false) != &row) {
    throw KivDbException(SQLITE_MISUSE, std::string("a row of ") + table_name_ +
                                            " that is no longer stored cannot be changed");
  }
  db_->RowJournal().RowChanging(*this, row.GetId());
  std::string sql = std::string("UPDATE ") + table_name_ + " SET ";
  std::vector<KivDbValue> params;
  for (size_t i = 0; i < names.size(); ++i) {
    const KivDbColumn& column = DescribedColumn(names[i]);
    if (i > 0) sql += ", ";
    sql += column.GetName();
    sql += " = ?";
    params.push_back(column.Bind(row));
  }
  sql += std::string(" WHERE ") + key_column_ + " = ?;";
  params.push_back(KivDbValue::Integer(row.GetId()));
  try {
    db_->Execute(sql, params);
  } catch (...) {
    // Alone, the statement was its own unit, and nothing rolls the row back: it would keep
    // values the file does not hold (another instance kept the file busy, say).
    if (!db_->RowJournal().InUnit()) TakeBackStoredValues(row);
    throw;
  }
  if (db_->ChangedRowCount() == 0) ForgetGoneRow(row);
}

void KivDbTable::TakeBackStoredValues(KivDbRow& row) {
  KivDbRowChange change;
  change.table = this;
  change.id = row.GetId();
  change.told = KivDbRowChange::Told::Present;  // gone meanwhile: observers hear it
  try {
    RestoreAfterRollback(change);
  } catch (const std::exception& e) {
    kiv_trace(__FILE__, __LINE__, "%s %d was not read again: %s", table_name_, change.id,
              e.what());
  }
}

void KivDbTable::ForgetGoneRow(KivDbRow& row) {
  // Another instance deleted the stored row since it was read, and nothing was written.
  // Observers hear that the row is gone (a document forgets it, a browser drops it), as they do
  // of a deletion here; then the row is cut off, so that it changes nothing any more.
  const int id = row.GetId();
  KivDbRowPtr gone(&row);
  RecordAnnounced(id, false);
  try {
    AnnounceRestored(gone, false);
  } catch (...) {
    Detach(row);
    throw;
  }
  Detach(row);
  throw KivDbRowGone(table_name_, id);
}

void KivDbTable::UpdateColumn(KivDbRow& row, const char* name) { UpdateColumns(row, {name}); }

void KivDbTable::UpdateColumns2(KivDbRow& row, const char* first, const char* second) {
  UpdateColumns(row, {first, second});
}

void KivDbTable::UpdateColumns3(KivDbRow& row, const char* first, const char* second,
                                const char* third) {
  UpdateColumns(row, {first, second, third});
}

void KivDbTable::UpdateColumns4(KivDbRow& row, const char* first, const char* second,
                                const char* third, const char* fourth) {
  UpdateColumns(row, {first, second, third, fourth});
}

void KivDbTable::OnDeleteRecord(int) {}

void KivDbTable::DeleteWhere(const KivDbCriteria& criteria) {
  std::vector<KivDbValue> params;
  std::string sql = std::string("SELECT * FROM ") + table_name_ + WhereClause(criteria, &params) +
                    " ORDER BY " + key_column_ + ";";
  CollectIdsCallback callback(this);
  db_->Query(sql, params, callback);
  ReportRefusedRows();

  KivDbTransaction transaction(*db_);
  for (int id : callback.ids) {
    KivDbRow* row = FindCachedRow(id, false);
    if (!row) {
      DeleteRecord(id);
    } else if (!row->IsDeleted()) {
      row->MarkDeleted();
    }
    // A row already marked is deleted once, when its last holder lets it go.
  }
  transaction.Commit();
}

void KivDbTable::DeleteById(int id) { DeleteWhere(KivDbCriteria::Equals(key_column_, id)); }

void KivDbTable::DeleteAll() { DeleteWhere(KivDbCriteria::All()); }

void KivDbTable::DeleteByIdNow(int id) {
  KivDbTransaction transaction(*db_);
  DeleteById(id);
  if (KivDbRow* row = FindCachedRow(id, false)) DeleteStoredRow(*row);
  transaction.Commit();
}

void KivDbTable::DeleteStoredRow(KivDbRow& row) {
  if (!row.deleted_ || row.stored_deleted_) return;
  KivDbTransaction transaction(*db_);
  db_->RowJournal().MarksChanging(row);
  DeleteRecord(row.id_);
  row.stored_deleted_ = true;
  transaction.Commit();
}

void KivDbTable::DeleteRecord(int id) {
  KivDbTransaction transaction(*db_);
  OnDeleteRecord(id);
  db_->Execute(std::string("DELETE FROM ") + table_name_ + " WHERE " + key_column_ + " = ?;",
               {KivDbValue::Integer(id)});
  transaction.Commit();
}

// ---- rollbacks

bool KivDbTable::KeepUntilWorkEnds(KivDbRow& row) { return db_->RowJournal().Keep(row); }

void KivDbTable::RecordAnnounced(int id, bool present) {
  db_->RowJournal().RowAnnounced(*this, id, present);
}

void KivDbTable::RestoreAfterRollback(const KivDbRowChange& change) {
  // The file decides what is true now. A row the unit stored is usually gone again, but where
  // keys are given it may be the id of a row the unit had deleted, which is back.
  KivDbRowPtr row(FindCachedRow(change.id, false));
  bool stored = false;
  if (row) {
    if (change.marks_saved) {
      row->deleted_ = change.was_deleted;
      row->stored_deleted_ = change.was_stored_deleted;
    }
    std::vector<const char*> changed;
    std::vector<KivDbValue> old_values;
    try {
      stored = ReloadRow(*row.Get(), &changed, &old_values);
    } catch (...) {
      Detach(*row.Get());  // what it holds is unknown: it must change nothing
      throw;
    }
    // Out of the cache before observers hear of it: whatever they look up finds it gone. A row
    // read back is announced outside the guard: an observer's exception leaves it as read.
    if (!stored) Detach(*row.Get());
    if (!changed.empty()) AnnounceReloaded(*row.Get(), changed, old_values);
  } else if (change.told != KivDbRowChange::Told::Nothing) {
    stored = CountWhere(KivDbCriteria::Equals(key_column_, change.id)) > 0;
  }
  if (change.told == KivDbRowChange::Told::Present && !stored) {
    if (!row) {
      // Nobody holds the row: a stand-in of its id, cut off the table, names it.
      row.Assign(NewRow(change.id));
      Detach(*row.Get());
    }
    AnnounceRestored(row, false);
  } else if (change.told == KivDbRowChange::Told::Absent && stored) {
    // Observers were told the row is gone; it is back (a new object if nobody held it).
    FirstRowAccumulator back;
    if (SelectById(change.id, back)) AnnounceRestored(back.row, true);
  }
}

bool KivDbTable::ReloadRow(KivDbRow& row, std::vector<const char*>* changed,
                           std::vector<KivDbValue>* old_values) {
  std::vector<KivDbValue> before;
  for (const auto& entry : columns_) before.push_back(entry.second->Bind(row));
  ReloadRowCallback callback(this, row);
  db_->Query(std::string("SELECT * FROM ") + table_name_ + " WHERE " + key_column_ + " = ?;",
             {KivDbValue::Integer(row.GetId())}, callback);
  ReportRefusedRows();
  if (!callback.found) return false;
  size_t i = 0;
  for (const auto& entry : columns_) {
    if (!same_value(before[i], entry.second->Bind(row))) {
      changed->push_back(entry.first);
      old_values->push_back(before[i]);
    }
    ++i;
  }
  return true;
}

void KivDbTable::Detach(KivDbRow& row) {
  if (FindCachedRow(row.id_, false) == &row) UncacheRow(row.id_);
  row.deleted_ = true;
  row.stored_deleted_ = true;
}

void KivDbTable::AnnounceRestored(const KivDbRowPtr&, bool) {}

void KivDbTable::AnnounceReloaded(KivDbRow&, const std::vector<const char*>&,
                                  const std::vector<KivDbValue>&) {}

// ---- refused rows

bool KivDbTable::AcceptsRow(int, const char* const*, const char* const*, std::string*) const {
  return true;
}

bool KivDbTable::HasUsableKey(int argc, const char* const* names, const char* const* values,
                               std::string* refusal) const {
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(names[i], key_column_) != 0) continue;
    // Id 0 is a row object's "not stored", and ids beyond int would share one cached object:
    // such a row (only a damaged or foreign file holds one) is never read or written.
    const char* text = values[i] ? values[i] : "0";
    errno = 0;
    const long long key = std::strtoll(text, nullptr, 10);
    if (errno != ERANGE && key != 0 && key >= INT_MIN && key <= INT_MAX) return true;
    *refusal = std::string("The library holds a row of ") + table_name_ + " with the key " +
               text + ", which is left out.";
    return false;
  }
  return true;
}

bool KivDbTable::AcceptResultRow(int argc, const char* const* names,
                                 const char* const* values) {
  std::string refusal;
  if (HasUsableKey(argc, names, values, &refusal) && AcceptsRow(argc, names, values, &refusal)) {
    return true;
  }
  if (refused_ids_.insert(FindKeyValue(argc, names, values)).second) {
    unreported_refusals_.push_back(refusal);
  }
  return false;
}

void KivDbTable::ReportRefusedRows() {
  // Shown once the statement is done, never from inside it.
  std::vector<std::string> refusals;
  refusals.swap(unreported_refusals_);
  for (const std::string& refusal : refusals) {
    kiv_warning_text(nullptr, __FILE__, __LINE__, refusal.c_str());
  }
}

KivDbRow* KivDbTable::FindCachedRow(int id, bool skip_deleted) const {
  auto found = cache_.find(id);
  if (found == cache_.end()) return nullptr;
  if (skip_deleted && found->second->IsDeleted()) return nullptr;
  return found->second;
}

int KivDbTable::FindKeyValue(int argc, const char* const* names,
                             const char* const* values) const {
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(names[i], key_column_) == 0) return values[i] ? kiv_atoi(values[i]) : 0;
  }
  return 0;
}

void KivDbTable::FillRow(KivDbRow& row, int argc, const char* const* names,
                         const char* const* values) const {
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(names[i], key_column_) == 0) continue;
    auto found = columns_.find(names[i]);
    if (found != columns_.end()) found->second->Parse(row, values[i]);
  }
}

void KivDbTable::CacheRow(KivDbRow* row) { cache_[row->GetId()] = row; }

void KivDbTable::UncacheRow(int id) { cache_.erase(id); }
