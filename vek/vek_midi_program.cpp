/*
 * Holds one program: its preset text, with the key and date that tie it to a library row.
 * AssignRow copies a preset out of the library through Set; later RefreshDirty looks the row up
 * again by key and marks the program modified when the row is gone or its date differs. The date
 * is held twice, as a tm for the XML and as text for that comparison, and the two must change
 * together, as SetDate and Assign do.
 */
#include "vek/vek_midi_program.h"

#include <cstdio>

#include "library/kiv_db_values.h"
#include "library/vek_db.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "vek/vek_default_program.h"
#include "vek/vek_library_rows.h"
#include "vek/vek_library_text.h"
#include "vek/vek_state_writer.h"

namespace {

// The preset row of an id; null for none (0).
KivDbRowPtr FindPreset(VekDb* database, int id) {
  // The database must not be null here; a failed read comes back from vek_find_row as no row.
  return id > 0 ? vek_find_row(database->Presets(), id) : KivDbRowPtr();
}

}  // namespace

const char* const VekMidiProgram::kEmptyName = "Empty";

std::tm vek_program_default_date() { return kiv_parse_iso_date("2006-02-19T23:30:00Z"); }

std::string vek_asctime_text(const std::tm& date) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char* day = date.tm_wday >= 0 && date.tm_wday < 7 ? kDays[date.tm_wday] : "???";
  const char* month = date.tm_mon >= 0 && date.tm_mon < 12 ? kMonths[date.tm_mon] : "???";
  char text[64];
  // A tm_year of 106 prints as 2006. The line feed is part of the text, so texts to be compared
  // must both come from this function.
  std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", day, month, date.tm_mday,
                date.tm_hour, date.tm_min, date.tm_sec, 1900 + date.tm_year);
  return text;
}

VekMidiProgram::VekMidiProgram() : name_(kEmptyName), data_(vek_default_program_text()) {
  SetDate(vek_program_default_date());
}

void VekMidiProgram::Assign(const VekMidiProgram& other) {
  name_ = other.name_;
  key_ = other.key_;
  dirty_ = other.dirty_;
  date_text_ = other.date_text_;
  date_ = other.date_;
  // SetData replaces an empty text with the default program, so a program is not left without a
  // sound.
  SetData(other.data_);
  initialized_ = true;
}

void VekMidiProgram::Set(const std::string& name, const std::string& data, bool dirty, int key,
                         const std::tm& date, const std::string& session_id, bool initialized) {
  name_ = name;
  SetData(data);
  dirty_ = dirty;
  key_ = key;
  SetDate(date);
  session_id_ = session_id;
  initialized_ = true;
}

void VekMidiProgram::SetDate(const std::tm& date) {
  date_ = date;
  date_text_ = vek_asctime_text(date);
}

void VekMidiProgram::SetData(const std::string& data) {
  data_ = data.empty() ? vek_default_program_text() : data;
}

// Key and date do not count: a renamed default program is no longer empty, even with its text
// untouched.
bool VekMidiProgram::IsEmptyDefault() const {
  return name_ == kEmptyName && data_ == vek_default_program_text();
}

void VekMidiProgram::AssignRow(VekDb* database, const std::string& session_id,
                               const KivDbRowPtr& tree_row) {
  if (!database || !tree_row) return;
  const VekDbTree* node = tree_row.As<VekDbTree>();
  const KivDbRowPtr row = FindPreset(database, node->GetItem());
  if (!row) return;
  const VekDbPreset* preset = row.As<VekDbPreset>();
  std::string source;
  preset->GetSource(source);
  std::tm date = kiv_no_date();
  preset->GetModificationDate(date);
  // The name comes from the tree node, while text, key and date come from the preset row.
  Set(vek_from_library(node->GetName()), vek_from_library(source), false, preset->GetId(), date,
      session_id, true);
}

void VekMidiProgram::RefreshDirty(VekDb* database) {
  // A flag already set stays set, so the library need not be asked; it takes Set, Assign or
  // SetDirty to clear it.
  if (!initialized_ || dirty_ || !database) return;
  const KivDbRowPtr row = FindPreset(database, key_);
  if (!row) {
    // The untouched "Empty" program with key 0 has no row and stays unmodified; a program with its
    // own name or text counts as modified, as the library has no copy under its key.
    if (!IsEmptyDefault()) dirty_ = true;
    return;
  }
  std::tm date{};
  // Comparing texts limits the match to the printed fields, down to the second; other tm fields
  // such as tm_isdst play no part.
  if (!row.As<VekDbPreset>()->GetModificationDate(date) || vek_asctime_text(date) != date_text_) {
    dirty_ = true;
  }
}

void VekMidiProgram::WriteXml(std::ostream& out, int number) const {
  out << "<vek-midi-program number=\"" << std::to_string(number) << "\" name=\""
      << vek_xml_text(name_) << "\" database-key=\"" << std::to_string(key_)
      << "\" database-date=\"" << vek_xml_text(kiv_format_iso_date(date_)) << "\" dirty=\""
      << (dirty_ ? "true" : "false") << "\" session-id=\"" << vek_xml_text(session_id_)
      << "\" initialized=\"" << (initialized_ ? "true" : "false") << "\">";
  // The default text is left out to keep the bank short; SetData turns an empty text back into it.
  if (!IsEmptyDefault()) out << vek_xml_text(data_);
  out << "</vek-midi-program>\n";
}
