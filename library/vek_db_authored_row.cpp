#include "library/vek_db_authored_row.h"

#include "kiv/services/kiv_clock.h"
#include "kiv/services/kiv_utf8_converter.h"

namespace {

void to_local(const std::string& utf8, std::string& out) {
  KivUTF8Converter::Instance().Utf8ToAnsi(utf8, out);
}

bool copy_date(const std::tm& date, std::tm& out) {
  out = date;
  return !kiv_is_no_date(date);
}

}  // namespace

VekDbAuthoredRow::VekDbAuthoredRow(KivDbTable* table, const std::string& author,
                                   const std::string& copyright_text, const std::string& comment,
                                   const std::string& source_text, const std::tm& creation,
                                   const std::tm& modification, bool texts_are_utf8)
    : KivDbRow(table),
      auteur(kiv_db_utf8_text(author, texts_are_utf8)),
      copyright(kiv_db_utf8_text(copyright_text, texts_are_utf8)),
      commentaire(kiv_db_utf8_text(comment, texts_are_utf8)),
      source(kiv_db_utf8_text(source_text, texts_are_utf8)),
      date_creation(creation),
      date_modification(modification) {}

void VekDbAuthoredRow::GetAuthor(std::string& out) const { to_local(auteur, out); }
void VekDbAuthoredRow::GetCopyright(std::string& out) const { to_local(copyright, out); }
void VekDbAuthoredRow::GetComment(std::string& out) const { to_local(commentaire, out); }
void VekDbAuthoredRow::GetSource(std::string& out) const { to_local(source, out); }

bool VekDbAuthoredRow::GetCreationDate(std::tm& out) const {
  return copy_date(date_creation, out);
}

bool VekDbAuthoredRow::GetModificationDate(std::tm& out) const {
  return copy_date(date_modification, out);
}

void VekDbAuthoredRow::Touch() { date_modification = kiv_local_time(); }

void VekDbAuthoredRow::SetText(std::string* member, const char* column, const std::string& text,
                               bool is_utf8) {
  *member = kiv_db_utf8_text(text, is_utf8);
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

void VekDbAuthoredRow::SetSource(const std::string& text, bool is_utf8) {
  SetText(&source, "source", text, is_utf8);
}
