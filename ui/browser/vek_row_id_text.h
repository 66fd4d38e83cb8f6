#pragma once
// The library rows the browser puts on the clipboard and on drags, as text: the identity of the
// library they belong to, then their tree row ids, each in decimal and followed by one blank
// ("#<identity> 12 7 "). A reader takes the ids as rows only when the identity is its own
// library's: ids of another library (another installation, another process's file, an older
// copy) name unrelated rows there, and such data is pasted from its exchange text instead.

#include <string>
#include <vector>

// The text of the rows' ids, marked with the library's identity.
std::string vek_row_id_text(const std::string& library_identity, const std::vector<int>& ids);

struct VekRowIdText {
  std::string library_identity;  // empty when the text carries none
  std::vector<int> ids;          // up to the first token that is not a decimal id
};

// Reads a text written by vek_row_id_text (or one without identity: plain ids).
VekRowIdText vek_parse_row_id_text(const std::string& text);
