#pragma once
// Deleting library tree rows with everything below them and the records they stand for, as one
// unit of work: a failure half-way leaves the library as it was. Before a preset or MIDI link map
// goes, every instrument naming it as its default forgets it; the MIDI program assignments of a
// preset go with it.

#include <vector>

#include "library/kiv_db_row.h"

class VekDb;

// Deletes the rows (and their subtrees) in one unit of work, children before their parents.
// Throws what the library threw (nothing is deleted then). Afterwards, when an instrument whose
// record went was the one opened at start ("Default_Instrument"), that setting is reset to 0.
void vek_delete_rows_recursively(VekDb& db, const std::vector<KivDbRowPtr>& rows);
