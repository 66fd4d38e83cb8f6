#pragma once
// The six columns that presets, patches and MIDI link maps share: author, copyright, comment and
// source (UTF-8, as every text of the library) and the creation and modification dates.

#include <ctime>
#include <string>

#include "library/kiv_db_row.h"
#include "library/kiv_db_values.h"

class VekDbAuthoredRow : public KivDbRow {
 public:
  VekDbAuthoredRow(KivDbTable* table, int id) : KivDbRow(table, id) {}
  // A new row, not yet stored.
  VekDbAuthoredRow(KivDbTable* table, const std::string& author, const std::string& copyright,
                   const std::string& comment, const std::string& source,
                   const std::tm& creation, const std::tm& modification);

  // The stored texts.
  void GetAuthor(std::string& out) const { out = auteur; }
  void GetCopyright(std::string& out) const { out = copyright; }
  void GetComment(std::string& out) const { out = commentaire; }
  void GetSource(std::string& out) const { out = source; }
  // Copy the date out; false when there is none.
  bool GetCreationDate(std::tm& out) const;
  bool GetModificationDate(std::tm& out) const;

  // The modification date becomes now; nothing is stored.
  void Touch();
  // Each stores the text and the new modification date in one update.
  void SetAuthor(const std::string& text);
  void SetCopyright(const std::string& text);
  void SetComment(const std::string& text);
  // The patch, preset or MIDI link text.
  void SetSource(const std::string& text);

  // Stored members.
  std::string auteur;
  std::string copyright;
  std::string commentaire;
  std::string source;
  std::tm date_creation = kiv_no_date();
  std::tm date_modification = kiv_no_date();

 protected:
  // Stores the text with a new modification date.
  void SetText(std::string* member, const char* column, const std::string& text);
};
