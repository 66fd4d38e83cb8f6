/*
 * Keeps the programs in a vector and moves them between memory, the library's stored XML and host
 * states. At start-up LoadFromLibrary takes the stored text, or else builds the default bank and
 * stores what WriteXml makes of it. Entries arriving through SetProgram or ApplyState, and a
 * program made current, pass through RefreshDirty, which compares them with the library's preset
 * row. The database must outlive the bank; LoadStored and LoadDefaultBank use it unchecked and
 * rely on the null test in LoadFromLibrary.
 */
#include "vek/vek_midi_bank.h"

#include <list>
#include <sstream>

#include "kiv/services/kiv_names.h"
#include "library/kiv_db_values.h"
#include "library/vek_db.h"
#include "library/vek_db_midi_program.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "library/vek_db_user_config.h"
#include "vek/vek_library_text.h"
#include "vek/vek_xml_state_parser.h"

VekProgramSet vek_program_set_of(int index) {
  VekProgramSet programs;
  if (index >= 0 && static_cast<size_t>(index) < programs.size()) {
    programs.set(static_cast<size_t>(index));
  }
  return programs;
}

VekMidiBank::VekMidiBank(int count, VekDb* database)
    : session_id_(kiv_make_uuid_prefix()),
      programs_(static_cast<size_t>(count > 0 ? count : 0)),
      database_(database) {
  // GetCurrentProgram indexes the vector without a check, so there must be at least one program
  // even for a count of 0 or less.
  if (programs_.empty()) programs_.resize(1);
}

std::string VekMidiBank::GetProgramName(int number) const {
  return IsValidNumber(number) ? programs_[static_cast<size_t>(number - 1)].GetName()
                               : VekMidiProgram::kEmptyName;
}

void VekMidiBank::SetProgramName(int number, const std::string& name) {
  if (IsValidNumber(number)) programs_[static_cast<size_t>(number - 1)].SetName(name);
}

const VekMidiProgram* VekMidiBank::GetProgram(int number) const {
  return IsValidNumber(number) ? &programs_[static_cast<size_t>(number - 1)] : nullptr;
}

void VekMidiBank::SetProgram(int number, const VekMidiProgram& program) {
  if (!IsValidNumber(number)) return;
  VekMidiProgram& entry = programs_[static_cast<size_t>(number - 1)];
  // Assign copies the dirty flag but not the session id; the refresh after it can raise the flag,
  // never clear it.
  entry.Assign(program);
  entry.RefreshDirty(database_);
}

void VekMidiBank::ResetPrograms() {
  const VekMidiProgram empty;
  for (VekMidiProgram& program : programs_) program.Assign(empty);
}

void VekMidiBank::SetCurrentProgram(int number) {
  if (!IsValidNumber(number)) return;
  current_index_ = number - 1;
  GetCurrentProgram().RefreshDirty(database_);
}

void VekMidiBank::SetCurrentProgramName(const std::string& name) {
  GetCurrentProgram().SetName(name);
}

void VekMidiBank::AssignRowToCurrentProgram(const KivDbRowPtr& tree_row) {
  GetCurrentProgram().AssignRow(database_, session_id_, tree_row);
}

void VekMidiBank::WriteXml(std::ostream& out, bool current_only) const {
  out << "<vek-midi-bank current-program=\"" << std::to_string(current_index_ + 1) << "\">\n";
  if (current_only) {
    GetCurrentProgram().WriteXml(out, current_index_ + 1);
  } else {
    for (size_t i = 0; i < programs_.size(); ++i) {
      programs_[i].WriteXml(out, static_cast<int>(i) + 1);
    }
  }
  out << "</vek-midi-bank>\n";
}

// Programs the text did not hold keep their content, and SetProgram ignores numbers beyond this
// bank's own count.
void VekMidiBank::ApplyStored(const XmlVekMidiBank& parsed) {
  for (int number = 1; number <= XmlVekMidiBank::kProgramCount; ++number) {
    if (parsed.present.test(static_cast<size_t>(number - 1))) {
      SetProgram(number, parsed.programs[static_cast<size_t>(number - 1)]);
    }
  }
  SetCurrentProgram(parsed.current_program);
}

void VekMidiBank::ApplyState(const XmlVekMidiBank& parsed) {
  for (int number = 1; number <= XmlVekMidiBank::kProgramCount; ++number) {
    // The vector is indexed directly below, so a bank of fewer than 128 programs needs the number
    // checked here.
    if (!IsValidNumber(number) || !parsed.present.test(static_cast<size_t>(number - 1))) {
      continue;
    }
    VekMidiProgram& entry = programs_[static_cast<size_t>(number - 1)];
    // Plain assignment instead of SetProgram, because Assign would leave the old session id in
    // place.
    entry = parsed.programs[static_cast<size_t>(number - 1)];
    entry.RefreshDirty(database_);
  }
  SetCurrentProgram(parsed.current_program);
}

void VekMidiBank::LoadFromLibrary() {
  if (!database_ || LoadStored()) return;
  // Another instance starting at the same moment may store the default bank's text too: the
  // one that writes first stores it, and the other takes what was stored.
  KivDbTransaction unit(*database_);
  if (LoadStored()) return;
  LoadDefaultBank();
  std::ostringstream xml;
  // All programs are written, not just the current one, since this text replaces the default bank
  // at the next start.
  WriteXml(xml, false);
  database_->UserConfigs().SetMidiBankText(xml.str());
  unit.Commit();
}

bool VekMidiBank::LoadStored() {
  std::string text;
  database_->UserConfigs().GetMidiBankText(text);
  if (text.empty()) return false;
  VekXmlStateParser parser;
  parser.ParseText(text.data(), text.size());
  if (parser.bank) ApplyStored(*parser.bank);
  // True even when the text yielded no bank: LoadFromLibrary then stops, so a stored text that
  // does not read is not overwritten with the default bank.
  return true;
}

void VekMidiBank::LoadDefaultBank() {
  const KivDbRowPtr bank = database_->MidiBanks().GetByNumber(0);
  if (!bank) return;
  std::list<KivDbRowPtr> rows;
  database_->MidiPrograms().GetByBank(bank->GetId(), rows);
  for (const KivDbRowPtr& row : rows) {
    const VekDbMidiProgram* assignment = row.As<VekDbMidiProgram>();
    // num_programme counts from 0 and the bank from 1: 0 fills program 1 and 127 fills program
    // 128.
    const int number = assignment->num_programme + 1;
    if (!IsValidNumber(number)) continue;
    const KivDbRowPtr preset_row = database_->Presets().GetById(assignment->id_preset);
    // An assignment whose preset is gone leaves its program as it was, and the rest still load.
    if (!preset_row) continue;
    const VekDbPreset* preset = preset_row.As<VekDbPreset>();
    std::string name;
    std::string source;
    preset->GetName(name);
    preset->GetSource(source);
    name = vek_from_library(name);
    source = vek_from_library(source);
    std::tm date = kiv_no_date();
    preset->GetModificationDate(date);
    VekMidiProgram entry;
    entry.Set(name, source, false, preset->GetId(), date, session_id_, true);
    SetProgram(number, entry);
  }
}
