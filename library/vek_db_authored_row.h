#pragma once
// The six columns that presets, patches and MIDI link maps share: author, copyright, comment and
// source (held in UTF-8, handed to callers in the local code page) and the creation and
// modification dates.

#include <ctime>
#include <string>

#include "library/kiv_db_row.h"
#include "library/kiv_db_values.h"

class VekDbAuthoredRow : public KivDbRow {
 public:
  VekDbAuthoredRow(KivDbTable* table, int id) : KivDbRow(table, id) {}
  // A new row; the texts are converted from the local code page unless texts_are_utf8.
  VekDbAuthoredRow(KivDbTable* table, const std::string& author, const std::string& copyright,
                   const std::string& comment, const std::string& source,
                   const std::tm& creation, const std::tm& modification, bool texts_are_utf8);

  // The stored texts in the local code page.
  void GetAuthor(std::string& out) const;
  void GetCopyright(std::string& out) const;
  void GetComment(std::string& out) const;
  void GetSource(std::string& out) const;
  // Copy the date out; false when there is none.
  bool GetCreationDate(std::tm& out) const;
  bool GetModificationDate(std::tm& out) const;

  // The modification date becomes now; nothing is stored.
  void Touch();
  // Each stores the text (local code page) and the new modification date in one update.
  void SetAuthor(const std::string& text);
  void SetCopyright(const std::string& text);
  void SetComment(const std::string& text);
  // The patch, preset or MIDI link text, in the local code page unless is_utf8.
  void SetSource(const std::string& text, bool is_utf8 = false);

  // Stored members (UTF-8 texts).
  std::string auteur;
  std::string copyright;
  std::string commentaire;
  std::string source;
  std::tm date_creation = kiv_no_date();
  std::tm date_modification = kiv_no_date();

 protected:
  // Stores the text (local code page unless is_utf8) with a new modification date.
  void SetText(std::string* member, const char* column, const std::string& text,
               bool is_utf8 = false);
};
