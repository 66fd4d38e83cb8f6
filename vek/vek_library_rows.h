#pragma once
// Library rows as the application core looks them up: a row that is missing, or that the library
// cannot read just now (a busy or damaged file), is no row; the caller carries on without it.

#include <exception>

#include "library/kiv_db_row.h"
#include "library/vek_db.h"
#include "library/vek_db_tree.h"

// The row of the table with the id; null when there is none.
template <class Table>
KivDbRowPtr vek_find_row(Table& table, int id) {
  try {
    return table.GetById(id);
  } catch (const std::exception&) {
    return KivDbRowPtr();
  }
}

// The tree node of the kind whose item is the id; null when there is none (or no library).
inline KivDbRowPtr vek_find_node(VekDb* database, VekDbTree::EType kind, int item) {
  if (!database) return KivDbRowPtr();
  try {
    return database->Tree().GetByTypeAndItem(kind, item);
  } catch (const std::exception&) {
    return KivDbRowPtr();
  }
}
