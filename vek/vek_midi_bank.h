#pragma once
// The program bank: the 128 programs that MIDI program changes, the host's program selection
// and the next and previous commands choose from, each with the complete preset text it plays.
// It is kept in the library's user configuration as vek-midi-bank XML and first filled from the
// library's default MIDI bank.

#include <bitset>
#include <ostream>
#include <string>
#include <vector>

#include "vek/vek_midi_program.h"

class KivDbRowPtr;
class VekDb;
class XmlVekMidiBank;

class VekMidiBank {
 public:
  static constexpr int kProgramCount = 128;

  // `count` default programs, the first current, and a new session id. The library is not
  // owned and may be null.
  VekMidiBank(int count, VekDb* database);

  int GetProgramCount() const { return static_cast<int>(programs_.size()); }
  const std::string& GetSessionId() const { return session_id_; }

  // Program numbers count from 1; numbers outside 1..count are ignored (or answer "Empty").
  std::string GetProgramName(int number) const;
  void SetProgramName(int number, const std::string& name);
  // The program under the number; null outside 1..count.
  const VekMidiProgram* GetProgram(int number) const;
  // Copies the entry over the program (VekMidiProgram::Assign) and refreshes its dirty flag.
  void SetProgram(int number, const VekMidiProgram& program);
  // Every program back to the default entry (each keeps its session id); the current program
  // stays.
  void ResetPrograms();

  // The current program (0-based index current_index()).
  int GetCurrentIndex() const { return current_index_; }
  VekMidiProgram& GetCurrentProgram() { return programs_[static_cast<size_t>(current_index_)]; }
  const VekMidiProgram& GetCurrentProgram() const {
    return programs_[static_cast<size_t>(current_index_)];
  }
  // Makes the program current and refreshes its dirty flag; numbers outside 1..count change
  // nothing.
  void SetCurrentProgram(int number);
  void SetCurrentProgramName(const std::string& name);
  const std::string& GetCurrentProgramData() const { return GetCurrentProgram().GetData(); }
  void SetCurrentProgramData(const std::string& data) { GetCurrentProgram().SetData(data); }
  int GetCurrentProgramKey() const { return GetCurrentProgram().GetKey(); }
  void SetCurrentProgramKey(int key) { GetCurrentProgram().SetKey(key); }
  bool IsCurrentProgramDirty() const { return GetCurrentProgram().IsDirty(); }
  void SetCurrentProgramDirty(bool dirty) { GetCurrentProgram().SetDirty(dirty); }
  void SetCurrentProgramDate(const std::tm& date) { GetCurrentProgram().SetDate(date); }
  // The current program takes the preset of the tree node, with the bank's session id.
  void AssignRowToCurrentProgram(const KivDbRowPtr& tree_row);

  // The vek-midi-bank element: its opening tag with the current program's number, one line per
  // program (only the current one with current_only), the closing tag.
  void WriteXml(std::ostream& out, bool current_only) const;

  // The programs a stored bank text held (SetProgram each), then its current program.
  void ApplyStored(const XmlVekMidiBank& parsed);
  // The programs a host state carried, taken whole (session ids too) with their dirty flags
  // refreshed, then its current program: the state's sound comes back even where the library
  // lacks its presets.
  void ApplyState(const XmlVekMidiBank& parsed);

  // Start-up: the bank text of the user configuration when there is one (used as far as it
  // reads); otherwise the library's default MIDI bank, whose text is then stored at once.
  void LoadFromLibrary();

 private:
  bool IsValidNumber(int number) const { return number >= 1 && number <= GetProgramCount(); }
  // The bank text of the user configuration, used as far as it reads; false when there is none.
  bool LoadStored();
  void LoadDefaultBank();

  std::string session_id_;
  std::vector<VekMidiProgram> programs_;
  int current_index_ = 0;
  VekDb* database_;
};

// Programs of the bank by number - 1, one bit each.
using VekProgramSet = std::bitset<VekMidiBank::kProgramCount>;
// The program of the 0-based index alone; none for an index outside the set.
VekProgramSet vek_program_set_of(int index);
