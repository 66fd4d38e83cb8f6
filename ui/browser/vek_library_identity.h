#pragma once
// A library file's identity: a random token kept in the file itself (a row of the user
// configuration table, made the first time it is asked for), so that two libraries never share
// one, a copy of the file keeps it and a library made anew gets a new one. Row ids handed to the
// clipboard or a drag carry it (vek_row_id_text.h).

#include <string>

class VekDb;

// The library's identity; when the file cannot keep one (a write refused), an identity of this
// connection alone, so that its rows still go from one window to another.
std::string vek_library_identity(VekDb& db);
