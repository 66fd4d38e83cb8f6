#pragma once
// The application's library database: the connection to the user's library file and its ten
// tables, the upgrade that brings an older library up to date, and the first-run installation of
// the shipped library.

#include <memory>
#include <string>

#include "library/kiv_db.h"

class VekDbTreeTable;
class VekDbMidiBankTable;
class VekDbMidiLinkTable;
class VekDbMidiProgramTable;
class VekDbPresetTable;
class VekDbPatchLinkTable;
class VekDbPatchTable;
class VekDbModuleTable;
class VekDbPerformanceTable;
class VekDbUserConfigTable;

class VekDb : public KivDb {
 public:
  // Opens the library (path in the local code page). Throws KivDbException (code 14) when the
  // file cannot serve: not a database, an older SQLite 2 library, read-only, or without the
  // tables of the shipped library. A refused file is left as it is.
  explicit VekDb(const std::string& path);
  ~VekDb() override;

  // Creates what an older library lacks: the MIDI bank, MIDI program, performance and user
  // configuration tables, the "Performances" and "HiddenPresets" roots and the lookup indexes.
  // Each step is one unit of work, begun only when the library lacks what it makes; a failed
  // step is reported as a warning and the next step runs. Never throws.
  void Upgrade();

  VekDbTreeTable& Tree() const { return *tree_; }
  VekDbMidiBankTable& MidiBanks() const { return *midi_banks_; }
  VekDbMidiLinkTable& MidiLinks() const { return *midi_links_; }
  VekDbMidiProgramTable& MidiPrograms() const { return *midi_programs_; }
  VekDbPresetTable& Presets() const { return *presets_; }
  VekDbPatchLinkTable& PatchLinks() const { return *patch_links_; }
  VekDbPatchTable& Patches() const { return *patches_; }
  VekDbModuleTable& Modules() const { return *modules_; }
  VekDbPerformanceTable& Performances() const { return *performances_; }
  VekDbUserConfigTable& UserConfigs() const { return *user_configs_; }

 private:
  // Whether the lookup indexes are all there.
  bool HasLookupIndexes();
  void CheckShippedTables();

  std::unique_ptr<VekDbTreeTable> tree_;
  std::unique_ptr<VekDbMidiBankTable> midi_banks_;
  std::unique_ptr<VekDbMidiLinkTable> midi_links_;
  std::unique_ptr<VekDbMidiProgramTable> midi_programs_;
  std::unique_ptr<VekDbPresetTable> presets_;
  std::unique_ptr<VekDbPatchLinkTable> patch_links_;
  std::unique_ptr<VekDbPatchTable> patches_;
  std::unique_ptr<VekDbModuleTable> modules_;
  std::unique_ptr<VekDbPerformanceTable> performances_;
  std::unique_ptr<VekDbUserConfigTable> user_configs_;
};

// The shipped library's place below the installation folder.
extern const char* const kVekShippedLibraryPath;  // "Database\OriginalDatabase.qdb"

// First-run installation: creates the target's folder chain and copies the shipped library from
// the installation folder there, writable, never over an existing file. False on any failure,
// leaving no partial copy behind.
bool kiv_install_database(const std::string& target);
// Before the file is moved on its own (a factory restore keeps the old library under another
// name): what a journal beside it holds is brought into it and the journal file goes, so that
// nothing stays behind for the file that takes its place. False while another connection (an
// instance of this process or another) has it open or writes to it. A file that is no library
// has no journal to settle.
bool kiv_settle_database(const std::string& path);
bool kiv_install_database_from(const std::string& installation_folder, const std::string& target);
