/*
 * Gives the rows that carry authored texts their date reads and text stores. A text setter names
 * its member and column to SetText, which changes the member, stamps the modification date and
 * updates both columns in one call. The date getters read the members and do not go to the
 * database.
 */
#include "library/vek_db_authored_row.h"

#include "kiv/services/kiv_clock.h"

namespace {

// The output is written even when the result is false, so the caller then holds the no-date value,
// not its earlier contents.
bool copy_date(const std::tm& date, std::tm& out) {
  out = date;
  return !kiv_is_no_date(date);
}

}  // namespace

VekDbAuthoredRow::VekDbAuthoredRow(KivDbTable* table, const std::string& author,
                                   const std::string& copyright_text, const std::string& comment,
                                   const std::string& source_text, const std::tm& creation,
                                   const std::tm& modification)
    : KivDbRow(table),
      auteur(author),
      copyright(copyright_text),
      commentaire(comment),
      source(source_text),
      date_creation(creation),
      date_modification(modification) {}

bool VekDbAuthoredRow::GetCreationDate(std::tm& out) const {
  return copy_date(date_creation, out);
}

bool VekDbAuthoredRow::GetModificationDate(std::tm& out) const {
  return copy_date(date_modification, out);
}

void VekDbAuthoredRow::Touch() { date_modification = kiv_local_time(); }

void VekDbAuthoredRow::SetText(std::string* member, const char* column,
                               const std::string& text) {
  *member = text;
  // The update below is given column names, not values, so both members must hold their new values
  // first.
  Touch();
  UpdateColumns2(column, "date_modification");
}

void VekDbAuthoredRow::SetAuthor(const std::string& text) { SetText(&auteur, "auteur", text); }

void VekDbAuthoredRow::SetCopyright(const std::string& text) {
  SetText(&copyright, "copyright", text);
}

void VekDbAuthoredRow::SetComment(const std::string& text) {
  SetText(&commentaire, "commentaire", text);
}

void VekDbAuthoredRow::SetSource(const std::string& text) { SetText(&source, "source", text); }
