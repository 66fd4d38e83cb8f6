/*
 * Reads and deletes the assignments of presets to MIDI program numbers, kept in the tables
 * BanqueMidi and ProgrammeMidi. GetByNumber turns a bank number into a bank row, whereas the
 * program queries take a bank id, so the two values must not be mixed up. Each table registers its
 * column objects when constructed, and the queries use the same column names.
 */
#include "library/vek_db_midi_program.h"

namespace {

// A bank derives straight from KivDbRow and has no source text, so these columns bind its own
// members, not those of VekDbAuthoredRow.
TKivDbColumn<VekDbMidiBank, std::string> bank_auteur("auteur", &VekDbMidiBank::auteur);
TKivDbColumn<VekDbMidiBank, std::string> bank_copyright("copyright", &VekDbMidiBank::copyright);
TKivDbColumn<VekDbMidiBank, std::string> bank_commentaire("commentaire",
                                                          &VekDbMidiBank::commentaire);
TKivDbColumn<VekDbMidiBank, std::tm> bank_date_creation("date_creation",
                                                        &VekDbMidiBank::date_creation);
TKivDbColumn<VekDbMidiBank, std::tm> bank_date_modification("date_modification",
                                                            &VekDbMidiBank::date_modification);
TKivDbColumn<VekDbMidiBank, int> bank_num_banque("num_banque", &VekDbMidiBank::num_banque);

TKivDbColumn<VekDbMidiProgram, int> program_id_banque("id_banque", &VekDbMidiProgram::id_banque);
TKivDbColumn<VekDbMidiProgram, int> program_id_preset("id_preset", &VekDbMidiProgram::id_preset);
TKivDbColumn<VekDbMidiProgram, int> program_num_programme("num_programme",
                                                          &VekDbMidiProgram::num_programme);

}  // namespace

VekDbMidiBankTable::VekDbMidiBankTable(KivDb* db)
    : TKivDbTable<VekDbMidiBank>(db, "BanqueMidi", "id_banquemidi") {
  AddColumn(&bank_auteur);
  AddColumn(&bank_copyright);
  AddColumn(&bank_commentaire);
  AddColumn(&bank_date_creation);
  AddColumn(&bank_date_modification);
  AddColumn(&bank_num_banque);
}

KivDbRowPtr VekDbMidiBankTable::GetByNumber(int number) {
  // One row comes back even if several banks carry the number.
  return GetFirstWhereEquals("num_banque", KivDbValue::Integer(number));
}

VekDbMidiProgramTable::VekDbMidiProgramTable(KivDb* db)
    : TKivDbTable<VekDbMidiProgram>(db, "ProgrammeMidi", "id_programmemidi") {
  AddColumn(&program_id_banque);
  AddColumn(&program_id_preset);
  AddColumn(&program_num_programme);
}

void VekDbMidiProgramTable::GetByBank(int bank_id, std::list<KivDbRowPtr>& out) {
  SelectWhere(KivDbCriteria::Equals("id_banque", bank_id), out);
}

void VekDbMidiProgramTable::GetByBankAndProgram(int bank_id, int program,
                                                std::list<KivDbRowPtr>& out) {
  // Both conditions must hold: for bank_id 3 and program 12, a row with num_programme 12 but
  // id_banque 4 is left out.
  SelectWhere(KivDbCriteria::Equals("id_banque", bank_id).And("num_programme", program), out);
}

void VekDbMidiProgramTable::DeleteByPreset(int preset_id) {
  // The criterion names the preset alone, which is why one call reaches all banks; the bank rows
  // are not touched.
  DeleteWhere(KivDbCriteria::Equals("id_preset", preset_id));
}
