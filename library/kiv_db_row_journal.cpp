/*
 * Keeps a stack of open units of work, each holding one change record per table and row id, so
 * that cached rows can follow a rollback. KivDbTransaction opens and closes the units along with
 * the engine's own, and the tables and rows report into the innermost one. A commit folds its
 * records into the enclosing unit; a rollback hands them back to their tables.
 */
#include "library/kiv_db_row_journal.h"

#include <exception>

#include "kiv/core/kiv_diagnostics.h"
#include "library/kiv_db_table.h"

KivDbRowJournal::KivDbRowJournal() = default;
KivDbRowJournal::~KivDbRowJournal() = default;

void KivDbRowJournal::BeginUnit() { units_.emplace_back(); }

void KivDbRowJournal::CommitUnit() {
  if (units_.empty()) return;
  // Taken off the stack first: letting go of kept rows runs deletes, which open units of their
  // own.
  Unit unit = std::move(units_.back());
  units_.pop_back();
  if (!units_.empty()) MergeInto(units_.back(), unit);
}

void KivDbRowJournal::RollBackUnit() {
  if (units_.empty()) return;
  // Off the stack before the walk, so anything a restore records goes to the enclosing unit and
  // cannot grow the list being read.
  Unit unit = std::move(units_.back());
  units_.pop_back();
  // Latest first, so that observers hear of rows coming back in the order they went.
  for (auto change = unit.changes.rbegin(); change != unit.changes.rend(); ++change) {
    // Caught per record: the remaining rows still get restored, and KivDbTransaction's destructor,
    // which calls this, must not throw.
    try {
      change->table->RestoreAfterRollback(*change);
    } catch (const std::exception& e) {
      kiv_trace(__FILE__, __LINE__, "row %d of %s not restored after a rollback: %s", change->id,
                change->table->GetTableName(), e.what());
    }
  }
}

KivDbRowChange& KivDbRowJournal::Touch(KivDbTable& table, int id) {
  // Needs an open unit. The returned reference lasts only until the next new record, which may
  // move the vector; the index therefore stores positions.
  Unit& unit = units_.back();
  const auto key = std::make_pair(static_cast<const KivDbTable*>(&table), id);
  auto found = unit.index.find(key);
  if (found != unit.index.end()) return unit.changes[found->second];
  KivDbRowChange change;
  change.table = &table;
  change.id = id;
  unit.changes.push_back(std::move(change));
  unit.index.emplace(key, unit.changes.size() - 1);
  return unit.changes.back();
}

void KivDbRowJournal::SaveMarks(KivDbRowChange& change, KivDbRow& row) {
  // The first save wins: a row marked deleted and then cleared in one unit keeps was_deleted
  // false.
  if (!change.marks_saved) {
    change.marks_saved = true;
    change.was_deleted = row.deleted_;
    change.was_stored_deleted = row.stored_deleted_;
  }
  if (!change.kept) change.kept.Assign(&row);
}

void KivDbRowJournal::RowInserted(KivDbTable& table, int id) {
  if (InUnit()) Touch(table, id).inserted = true;
}

void KivDbRowJournal::RowChanging(KivDbTable& table, int id) {
  // The bare record suffices to have a rollback restore this row.
  if (InUnit()) Touch(table, id);
}

void KivDbRowJournal::MarksChanging(KivDbRow& row) {
  if (InUnit() && row.table_) SaveMarks(Touch(*row.table_, row.id_), row);
}

void KivDbRowJournal::RowAnnounced(KivDbTable& table, int id, bool present) {
  if (InUnit()) {
    Touch(table, id).told = present ? KivDbRowChange::Told::Present : KivDbRowChange::Told::Absent;
  }
}

bool KivDbRowJournal::Keep(KivDbRow& row) {
  if (!InUnit() || !row.table_) return false;
  KivDbRowChange& change = Touch(*row.table_, row.id_);
  SaveMarks(change, row);
  // False when the record already holds another object for this id.
  return change.kept.Get() == &row;
}

void KivDbRowJournal::MergeInto(Unit& parent, Unit& child) {
  for (KivDbRowChange& change : child.changes) {
    const auto key = std::make_pair(static_cast<const KivDbTable*>(change.table), change.id);
    auto found = parent.index.find(key);
    if (found == parent.index.end()) {
      parent.changes.push_back(std::move(change));
      parent.index.emplace(key, parent.changes.size() - 1);
      continue;
    }
    // The enclosing unit saw the row first: its marks are the older ones.
    KivDbRowChange& earlier = parent.changes[found->second];
    earlier.inserted = earlier.inserted || change.inserted;
    if (!earlier.marks_saved && change.marks_saved) {
      earlier.marks_saved = true;
      earlier.was_deleted = change.was_deleted;
      earlier.was_stored_deleted = change.was_stored_deleted;
    }
    // The inner unit spoke later, so Present followed by an inner Absent becomes Absent, while
    // Nothing leaves Present standing.
    if (change.told != KivDbRowChange::Told::Nothing) earlier.told = change.told;
    if (!earlier.kept) earlier.kept = change.kept;
  }
}
