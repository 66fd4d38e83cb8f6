#pragma once
// The row-per-program form of the MIDI program assignments: banks (in practice the default bank,
// number 0) and programs (in bank B, program number P plays preset R). Read and deleted, never
// inserted by the program.

#include <list>
#include <string>

#include "library/kiv_db_typed_table.h"
#include "library/kiv_db_values.h"

class VekDbMidiBank : public KivDbRow {
 public:
  VekDbMidiBank(KivDbTable* table, int id) : KivDbRow(table, id) {}

  std::string auteur;
  std::string copyright;
  std::string commentaire;
  std::tm date_creation = kiv_no_date();
  std::tm date_modification = kiv_no_date();
  int num_banque = 0;
};

class VekDbMidiProgram : public KivDbRow {
 public:
  VekDbMidiProgram(KivDbTable* table, int id) : KivDbRow(table, id) {}

  int id_banque = 0;
  int id_preset = 0;
  int num_programme = 0;
};

class VekDbMidiBankTable : public TKivDbTable<VekDbMidiBank> {
 public:
  explicit VekDbMidiBankTable(KivDb* db);
  // Null when there is no such bank.
  KivDbRowPtr GetByNumber(int number);
};

class VekDbMidiProgramTable : public TKivDbTable<VekDbMidiProgram> {
 public:
  explicit VekDbMidiProgramTable(KivDb* db);
  void GetByBank(int bank_id, std::list<KivDbRowPtr>& out);
  void GetByBankAndProgram(int bank_id, int program, std::list<KivDbRowPtr>& out);
  // Removes the preset's assignments in every bank, without row messages.
  void DeleteByPreset(int preset_id);
};
