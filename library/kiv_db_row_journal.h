#pragma once
// What the cached rows of one connection went through inside its open units of work
// (KivDbTransaction), so that the row cache follows the file when a unit rolls back:
// - a row that the unit stored leaves the cache; its object stays with its holders, marked
//   deleted, and can no longer change anything (the engine may give its id to the next row);
//   where keys are given the id may be that of a row the unit deleted, which is read back;
// - a row that the unit changed is read back from the file;
// - a row that the unit marked deleted, or brought back, gets its marks back;
// - observers told something in the unit that is no longer true hear the truth: a row they were
//   told of is gone, a row they were told is gone is back, columns they were told of changed
//   back (each table sends its own messages).
// A row marked deleted is never deleted while a unit is open: when its last holder lets go, the
// journal keeps it until the outermost unit ends, so a delete takes effect only once the
// outermost unit is stored. Units nest as the savepoints do.

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "library/kiv_db_row.h"

class KivDbTable;

// What one unit did to one row (a table and an id).
struct KivDbRowChange {
  enum class Told { Nothing, Present, Absent };

  KivDbTable* table = nullptr;
  int id = 0;
  bool inserted = false;     // the unit stored a row of that id
  bool marks_saved = false;  // the two marks below are the row's marks before the unit
  bool was_deleted = false;
  bool was_stored_deleted = false;
  Told told = Told::Nothing;  // what observers last heard in the unit: the row is there, or gone
  KivDbRowPtr kept;           // the row object, held while its marks are not final
};

class KivDbRowJournal {
 public:
  KivDbRowJournal();
  ~KivDbRowJournal();
  KivDbRowJournal(const KivDbRowJournal&) = delete;
  KivDbRowJournal& operator=(const KivDbRowJournal&) = delete;

  bool InUnit() const { return !units_.empty(); }

  void BeginUnit();
  // The unit is stored: what it did becomes part of the enclosing unit; the outermost unit lets
  // go of the rows it kept (a row still marked deleted is then deleted).
  void CommitUnit();
  // The file has been rolled back to the unit's start: the cached rows follow. Never throws.
  void RollBackUnit();

  // Each notes, inside a unit (nothing outside one), what a table does to a row.
  void RowInserted(KivDbTable& table, int id);
  void RowChanging(KivDbTable& table, int id);
  // Before a row's deleted marks change.
  void MarksChanging(KivDbRow& row);
  // After observers were told that the row is there (present) or gone.
  void RowAnnounced(KivDbTable& table, int id, bool present);
  // Keeps a row marked deleted that its last holder let go; false outside a unit.
  bool Keep(KivDbRow& row);

 private:
  struct Unit {
    std::vector<KivDbRowChange> changes;  // in the order the rows were first touched
    std::map<std::pair<const KivDbTable*, int>, std::size_t> index;
  };

  KivDbRowChange& Touch(KivDbTable& table, int id);
  static void SaveMarks(KivDbRowChange& change, KivDbRow& row);
  static void MergeInto(Unit& parent, Unit& child);

  std::vector<Unit> units_;
};
