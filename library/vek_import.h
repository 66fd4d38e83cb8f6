#pragma once
// Stores library items that come from elsewhere: the items of exchange files (the Import command)
// and the rows the library browser pastes or moves inside the library. An import or a paste is
// one unit of work: it is stored whole or, when the library refuses a write, not at all.

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kiv/core/kiv_interaction.h"
#include "library/kiv_db.h"
#include "library/kiv_db_row.h"
#include "library/vek_db_tree.h"

class VekDb;
class VekXml;
class VekXmlParser;
class XmlPatch;

// What the importer asks of the library browser.
class VekImportBrowser {
 public:
  virtual ~VekImportBrowser();
  // Opens the row's ancestors, shows and selects the row.
  virtual void RevealRow(const KivDbRowPtr& row) = 0;
};

// What a tree row is when pasted, and what kind of container it is.
enum VekPasteKind {
  ePasteNone = 0,
  ePastePreset = 1,
  ePasteMidiLink = 2,
  ePastePresetFolder = 3,
  ePasteInstrument = 4,
  ePastePatchFolder = 5,
  ePasteSubPatch = 6,
  ePasteLibraryFolder = 7,
  ePasteModule = 8,
  ePasteModuleFolder = 9,
  ePastePerformance = 10,
  ePastePerformanceFolder = 11,
};

class VekImport {
 public:
  VekImport();
  virtual ~VekImport();
  VekImport(const VekImport&) = delete;
  VekImport& operator=(const VekImport&) = delete;

  // Keeps the library database. True.
  virtual bool Init(VekDb* db);
  // The diagnostic hook: does nothing.
  virtual void Diagnose();
  // The Import command: asks for exchange files and imports them in order, stopping at the first
  // that fails. False when cancelled or when a file failed.
  virtual bool ImportCommand(KivWindowHandle window, VekImportBrowser* browser);
  // May rewrite a stored text of a document older than 1.1.3 in place; kind is the paste kind
  // of what the text belongs to (4 instrument, 6 sub-patch, 1 preset, 2 MIDI link map, 10 a
  // performance's effect texts with which 0 for the preset source, 1 for the MIDI source). This
  // version leaves the text as it is.
  virtual void ConvertOldVersionData(std::string& text, int kind, int which, int major,
                                     int minor, int revision);

  // Names and texts go in and come out in UTF-8, as the files and the library hold them; only
  // what a message box shows is converted to the ANSI code page.

  // Imports one file (UTF-8 path) into a new folder under the imports root named after it. On
  // success the browser reveals the folder; on failure nothing of the file stays.
  bool ImportFile(const std::string& path, VekImportBrowser* browser);
  // Reads the file, plain or gzip-compressed, and stores it under the import folder. False when
  // the file cannot be read, is no exchange document, comes from a newer version or holds
  // nothing to store (each reported).
  bool ReadExchangeFile(const std::string& path, int import_folder_id);
  // Stores an exchange document held as text (data of another library pasted or dropped) in a
  // new folder of that name under the imports root, as one unit of work; the folder, or null
  // (reported; nothing stored) when the text is no document this version takes or the library
  // refused a write.
  KivDbRowPtr ImportText(const std::string& text, const std::string& folder_name);
  // Stores a parsed document under the import folder: the number of rows created, or -1 when
  // the library refused a write (reported; nothing of the document is stored then).
  int ImportParsed(const VekXmlParser& parser, int import_folder_id);
  // A new user folder under the imports root, its name made unique there.
  KivDbRowPtr CreateImportFolder(const std::string& folder_name);

  // For dropped documents: the tree row that an item reference names, the row that owns it (the
  // first ancestor that is no folder; null when there is none) and that owner's name
  // ("Instrument", a sub-patch's name, a module's internal name or "Unknown").
  KivDbRowPtr ResolveItemRef(const std::string& text);
  KivDbRowPtr GetOwnerRow(const std::string& text);
  std::string GetOwnerName(const std::string& text);

  // Paste and move inside the library.
  VekPasteKind GetPasteKind(const KivDbRowPtr& row);
  bool CanPasteInto(const std::list<KivDbRowPtr>& rows, const KivDbRowPtr& container,
                    bool allow_own_subtree);
  // Copies the rows with their contents into the container: the number of rows created, or -1
  // when the library refused a write (reported; nothing is pasted then).
  int PasteItems(const std::list<KivDbRowPtr>& rows, int container_id);
  // Pastes into a new folder under the imports root; false (and no folder) when nothing was
  // created.
  bool PasteUnderImportsFolder(const std::list<KivDbRowPtr>& rows);
  // Moves the rows into the container: the number moved, or -1 when the container cannot take
  // them (nothing moves), a row's name is taken there (the rows before it stay moved), or the
  // library refused a write (nothing moves).
  int MoveItems(const std::list<KivDbRowPtr>& rows, const KivDbRowPtr& container);

 protected:
  VekDb& Db() const { return *db_; }

 private:
  // Thrown when the library refused a write of an import or a paste, after its warning.
  class Aborted : public std::exception {
   public:
    const char* what() const noexcept override { return "the library refused a write"; }
  };
  struct ImportedPerformance {
    KivDbRowPtr row;
    std::string instrument_ref, preset_ref, midi_link_ref;
  };
  struct DefaultItems {
    int patch_id;
    std::string preset_ref, midi_link_ref;
  };

  // Whether a parsed document may be stored: well-formed and of a version this reader takes
  // (else reported, naming what is shown).
  bool Acceptable(const VekXmlParser& parser, bool parsed, const std::string& shown);
  void ResetState();
  // Enters a reference of the document (or of the pasted rows) into a map; an empty reference
  // names nothing and is left out.
  static void Remember(std::map<std::string, int>& map, const std::string& ref, int id);
  // Runs a store; a refused write shows the warning (the name as its argument) and aborts the
  // whole import or paste.
  template <class Store>
  auto Stored(Store store, const char* warning, const std::string& name = "")
      -> decltype(store()) {
    try {
      return store();
    } catch (const KivDbException& e) {
      Refused(e, warning, name);
    }
  }
  [[noreturn]] void Refused(const KivDbException& e, const char* warning,
                            const std::string& name);

  // ---- import
  void ImportPatchList(int container, const VekXml& owner);
  KivDbRowPtr ImportInstrument(int container, const XmlPatch& patch);
  KivDbRowPtr ImportSubPatch(int container, const XmlPatch& patch);
  KivDbRowPtr StorePatch(int container, const XmlPatch& patch, const std::string& name);
  void ImportDependencyData(int container, const XmlPatch& patch);
  // Presets or MIDI link maps of the owner element; those matched below an existing instrument
  // are mapped to it instead of stored.
  template <class Items, class Table>
  void ImportAuthoredList(int container, const Items& items, int existing_instrument,
                          Table& table, VekDbTree::EType kind, std::map<std::string, int>& map,
                          const char* warning);
  void ImportPresetList(int container, const VekXml& owner, int existing_instrument);
  void ImportMidiLinkList(int container, const VekXml& owner, int existing_instrument);
  void ImportFolderList(int container, const VekXml& owner);
  void ImportModuleList(int container, const VekXml& owner);
  void ImportPerformances(int container, const VekXml& owner);
  void ResolvePerformanceLinks();
  void ResolveDefaultItems();
  // The names taken in one container (folded), and where each suffix search left off.
  struct TakenNames {
    std::set<std::string> folded;
    std::map<std::string, int> next_suffix;
  };
  TakenNames& NamesIn(int container);
  // A name not taken in the container, taken from now on.
  std::string FreeName(int container, const std::string& name);
  void Convert(std::string& text, int kind, int which = 0);

  // ---- import and paste
  void QueueUsedSubPatches(const std::string& user_ref, const std::vector<std::string>& used);
  void QueueUsedSubPatches(const std::string& user_ref, int patch_id);
  void LinkSubPatches();
  void RenameClashingSubPatches();
  // Once the work is stored: the sub-patches renamed, and those not stored (word "imported" or
  // "copied") because they exist.
  void ReportSubPatches(const char* word);
  void NoteSkipped(const std::string& name);

  // ---- paste
  void SnapshotSubtrees(const std::list<KivDbRowPtr>& rows);
  // Pastes the row, then its children (as they were when the paste began) into what it became.
  void PasteRow(int container, const KivDbRowPtr& row);
  // Copies the row's record (a preset, MIDI link map or performance) with the copy operation
  // under the copy's name; the warning when the record is gone or the copy refused. A copy goes
  // into the map of copies, when one is given, by the item reference of its source as the kind.
  template <class Table, class Copy>
  void CopyRecord(Table& table, int container, const KivDbRowPtr& row, const char* warning,
                  Copy copy, VekDbTree::EType kind = VekDbTree::eRoot,
                  std::map<std::string, int>* copies = nullptr);
  KivDbRowPtr CopyInstrument(int container, const KivDbRowPtr& row);
  KivDbRowPtr PasteSubPatch(int container, const KivDbRowPtr& row);
  void MapUsedSubPatches(int patch_id);
  // Queues the defaults of the copied patch for its copy (resolved through the copies made).
  void QueueDefaultItems(int copy_id, const KivDbRowPtr& source);
  // After a move from under one owner to under another: the moved presets and MIDI link maps
  // take the new owner, and the old owner drops them as its defaults.
  void KeepOwnership(const KivDbRowPtr& moved, const KivDbRowPtr& old_owner,
                     const KivDbRowPtr& new_owner);
  // The row's name, or "Copy of" it made unique when the container holds the name.
  std::string CopyName(int container, const KivDbRowPtr& row);
  int OwnerPatchIdOf(int container);
  // The container kinds that take the row (a set of bits, 1 << VekPasteKind).
  unsigned AcceptingKinds(const KivDbRowPtr& row);

  VekDb* db_ = nullptr;
  KivWindowHandle owner_window_ = nullptr;

  // The state of one import or paste.
  int count_ = 0;
  bool old_document_ = false;
  int app_version_[3] = {0, 0, 0};
  KivDbRowPtr current_owner_;
  std::map<std::string, int> patch_map_;
  std::map<std::string, int> preset_map_;
  std::map<std::string, int> midi_link_map_;
  std::vector<std::pair<std::string, std::string>> link_pairs_;
  std::vector<std::string> skipped_subpatches_;
  std::vector<KivDbRowPtr> subpatches_to_rename_;
  std::vector<std::string> renamed_subpatches_;
  std::vector<ImportedPerformance> imported_performances_;
  std::vector<DefaultItems> default_items_;
  bool report_ = true;
  std::map<int, TakenNames> taken_names_;
  // The children of the pasted rows as they were when the paste began (each row once).
  std::map<int, std::vector<KivDbRowPtr>> snapshot_;
};
