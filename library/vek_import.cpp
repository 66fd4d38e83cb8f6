/*
 * Reads exchange documents and stores their items in the library, below a new folder of the
 * imports root. The parser first builds the whole document; after the version check ImportParsed
 * stores its patches, folders, modules, presets, MIDI link maps and performances, recursing into
 * nested lists. Meanwhile maps collect which record id each reference of the document received,
 * and only afterwards are performance links, default items and sub-patch links set through them
 * and clashing sub-patches renamed. Transactions enclose the work, so a refused document leaves
 * neither rows nor folder. The last methods resolve item references against the library itself.
 */
#include "library/vek_import.h"

#include <algorithm>
#include <climits>
#include <sstream>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_file_utils.h"
#include "kiv/services/kiv_path_variables.h"
#include "kiv/services/kiv_registry.h"
#include "library/vek_box_text.h"
#include "library/vek_busy_cursor.h"
#include "library/vek_db.h"
#include "library/vek_db_midi_link.h"
#include "library/vek_db_module.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_patch_link.h"
#include "library/vek_db_performance.h"
#include "library/vek_db_preset.h"
#include "library/vek_exchange_file.h"
#include "library/vek_exchange_format.h"
#include "library/vek_xml_parser.h"

namespace {

const char kSource[] = "vek_import";

// Ranges of what a performance from a file sets.
constexpr int kMinPolyphony = 1;
// Values outside the ranges are clamped, not refused: a polyphony of 100 is stored as 32, and 0 as
// 1.
constexpr int kMaxPolyphony = 32;
constexpr int kMinPitchWheelRange = 0;
constexpr int kMaxPitchWheelRange = 4800;

VekDbTree* as_tree(const KivDbRowPtr& row) { return row.As<VekDbTree>(); }

// Needs low <= high; both limits belong to the range.
int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// The folder the import dialog opens in: the desktop at first, later the folder of the first
// file chosen last time (UTF-8).
std::string& import_folder() {
  // The path variable is read on the first call only. Callers get a reference, and ImportCommand
  // assigns the next folder through it.
  static std::string folder = kiv_get_path_variable("user_desktop");
  return folder;
}

// The file's name without folder and extension (UTF-8); a name ending in the exchange extension
// and ".gz" loses both.
std::string import_name_of(const std::string& path) {
  std::string name = kiv_path_file_name(path.c_str());
  const std::string gz = ".gz";
  // The size test leaves a file named just ".gz" alone at this step. "Strings.lxf.gz" becomes
  // "Strings.lxf" here and "Strings" below.
  if (name.size() > gz.size() && name.compare(name.size() - gz.size(), gz.size(), gz) == 0) {
    name.erase(name.size() - gz.size());
  }
  kiv_path_remove_extension(name);
  // The result names a folder, so it must not be empty.
  return name.empty() ? "Import" : name;
}

}  // namespace

VekImportBrowser::~VekImportBrowser() = default;

VekImport::VekImport() = default;
VekImport::~VekImport() = default;

bool VekImport::Init(VekDb* db) {
  db_ = db;
  return true;
}

void VekImport::Diagnose() {}

// This body leaves the text as it is. Convert calls it for documents of an older application
// version, with that version in the last three arguments.
void VekImport::ConvertOldVersionData(std::string&, int, int, int, int, int) {}

// Clears what belongs to one document. References are only unique within a document, so a map left
// over from the last file would tie an "Instrument 12" of this one to the wrong record.
void VekImport::ResetState() {
  count_ = 0;
  old_document_ = false;
  current_owner_.Reset();
  patch_map_.clear();
  preset_map_.clear();
  midi_link_map_.clear();
  link_pairs_.clear();
  skipped_subpatches_.clear();
  subpatches_to_rename_.clear();
  renamed_subpatches_.clear();
  imported_performances_.clear();
  default_items_.clear();
  report_ = true;
  snapshot_.clear();
  taken_names_.clear();
}

// An item without a reference is not entered. That also lets the resolving steps look up an empty
// reference and find nothing. If a reference occurs twice, the later item wins.
void VekImport::Remember(std::map<std::string, int>& map, const std::string& ref, int id) {
  if (!ref.empty()) map[ref] = id;
}

// Reports the failure and leaves by throwing Aborted, so it does not return to its caller. The
// details of the exception go to the trace and the user sees the warning text.
void VekImport::Refused(const KivDbException& e, const char* warning, const std::string& name) {
  kiv_trace(__FILE__, __LINE__, "%s", e.what());
  std::string text = warning;
  const size_t mark = text.find("%s");
  if (mark != std::string::npos) text.replace(mark, 2, name);  // a name is never a format
  kiv_warning_text(nullptr, kSource, __LINE__, vek_box_text(text).c_str());
  throw Aborted();
}

// ---- the Import command

bool VekImport::ImportCommand(KivWindowHandle window, VekImportBrowser* browser) {
  owner_window_ = window;
  const std::string extension = vek_exchange_extension();
  // With the extension ".lxf" the pattern reads ".lxf; *.lxf.gz", which covers plain and
  // compressed files.
  const KivFileType type((kiv_app_name() + " Exchange File").c_str(), "",
                         (extension + "; *" + extension + ".gz").c_str());
  std::vector<std::string> paths;
  if (!kiv_open_file_dialog(window, paths, "Import", &type, 1, nullptr, import_folder().c_str(),
                            true, false) ||
      paths.empty()) {
    return false;
  }
  // Remembered before the import, so the dialog opens here next time even if a file is refused.
  import_folder() = kiv_path_folder(paths.front());
  for (const std::string& path : paths) {
    // The first file that fails ends the run. Files before it stay imported, as each one commits
    // its own transaction.
    if (!ImportFile(path, browser)) return false;
  }
  return true;
}

bool VekImport::ImportFile(const std::string& path, VekImportBrowser* browser) {
  const std::string name = import_name_of(path);
  KivDbRowPtr folder;
  try {
    // Covers the new folder, the contents and the unwrapping below as one unit. ImportParsed opens
    // another unit inside it, and a failure after that one still takes everything back.
    KivDbTransaction unit(Db());
    folder = CreateImportFolder(name);
    if (!ReadExchangeFile(path, folder->GetId())) return false;  // the unit rolls back

    // A file exported from one folder named like the file does not nest twice.
    std::list<KivDbRowPtr> children;
    // The inner folder is compared with the name of the file, not with that of the new folder. If
    // "Bass" existed already, the new folder is "Bass 2", and an inner "Bass" is still unwrapped.
    Db().Tree().GetChildren(folder->GetId(), children);
    if (children.size() == 1 && as_tree(children.front())->GetType() == VekDbTree::eFolder &&
        as_tree(children.front())->GetName() == name) {
      const KivDbRowPtr inner = children.front();
      std::list<KivDbRowPtr> contents;
      // The contents are listed while the inner row still exists; the list holds the rows until
      // they get their new parent.
      as_tree(inner)->GetChildren(contents);
      // The inner folder goes first, so that a row named like it can take its place.
      Db().Tree().DeleteById(inner->GetId());
      for (const KivDbRowPtr& row : contents) as_tree(row)->SetParent(folder->GetId());
    }
    unit.Commit();
  } catch (const Aborted&) {
    return false;  // reported where the write was refused
  } catch (const std::exception& e) {
    kiv_warning(owner_window_, kSource, __LINE__, "Cannot import %s\n%s",
                vek_box_text(path).c_str(), e.what());
    return false;
  }
  // The row is shown only after the commit, when the folder is certain to stay. The browser may be
  // null.
  if (browser) browser->RevealRow(folder);
  return true;
}

// Has to run inside the caller's transaction: the folder is created before it is known whether the
// document is acceptable, and the rollback is what removes it again.
KivDbRowPtr VekImport::CreateImportFolder(const std::string& folder_name) {
  KivDbRowPtr root = Db().Tree().GetImportsRoot();
  if (!root) throw KivDbException(1, "The library has no imports folder.");
  std::string name = folder_name;
  Db().Tree().MakeUniqueName(name, root->GetId(), false);
  return Db().Tree().CreateItem(name, VekDbTree::eFolder, 0, root->GetId(), false);
}

bool VekImport::ReadExchangeFile(const std::string& path, int import_folder_id) {
  VekBusyCursor busy;
  const std::string shown = vek_box_text(path);
  // The document is parsed as the file decompresses: one refused part-way is not read further.
  VekExchangeFileStream in(path);
  // The result of the parse is kept but not reported yet, because the state of the stream is
  // looked at first.
  VekXmlParser parser;
  const bool parsed = parser.Parse(in);
  // A read that stopped early is the first fault: the parser saw a document cut short.
  switch (in.Status()) {
    case VekExchangeRead::kRead:
      break;
    case VekExchangeRead::kCannotRead:
      kiv_warning(owner_window_, kSource, __LINE__, "Cannot import %s\nThe file cannot be read.",
                  shown.c_str());
      return false;
    case VekExchangeRead::kTooLarge:
      kiv_warning(owner_window_, kSource, __LINE__,
                  "Cannot import %s\nThe file is larger than %u MB.", shown.c_str(),
                  static_cast<unsigned>(kVekExchangeMaxBytes >> 20));
      return false;
    case VekExchangeRead::kDamaged:
      kiv_warning(owner_window_, kSource, __LINE__,
                  "Cannot import %s\nThe compressed file is damaged.", shown.c_str());
      return false;
  }
  // ImportParsed runs only for an accepted document. It returns -1 after a refused write and 0
  // when nothing was stored; both count as failure here, so that the caller rolls back and no
  // empty folder remains.
  return Acceptable(parser, parsed, shown) && ImportParsed(parser, import_folder_id) >= 1;
}

bool VekImport::Acceptable(const VekXmlParser& parser, bool parsed, const std::string& shown) {
  // Nothing of a document that is not well-formed is stored.
  if (!parsed) {
    kiv_warning(owner_window_, kSource, __LINE__,
                "Cannot import %s\nThe file is not a valid exchange file: %s (line %lu).",
                shown.c_str(), parser.GetErrorText().c_str(), parser.GetErrorLine());
    return false;
  }
  // A format this reader does not know, or a newer application's file, is refused.
  const bool known_format = parser.version >= 1 && parser.version <= kVekExchangeFormatVersion;
  // Format 3 is refused and the message shows 3; format 2 from application version 2 is refused as
  // well and shows 2. A newer minor version or revision is accepted.
  if (!known_format || parser.app_version_major > kVekExchangeAppVersionMajor) {
    kiv_warning(owner_window_, kSource, __LINE__,
                "Cannot import %s\nThis file was created with version %d of the software and is "
                "not compatible with this version.",
                shown.c_str(), known_format ? parser.app_version_major : parser.version);
    return false;
  }
  return true;
}

// Imports a document held in memory. It returns the new folder, or null if nothing was stored; the
// folder name also stands in the messages where a file import shows its path.
KivDbRowPtr VekImport::ImportText(const std::string& text, const std::string& folder_name) {
  VekBusyCursor busy;
  std::istringstream in(text);
  VekXmlParser parser;
  const bool parsed = parser.Parse(in);
  try {
    KivDbTransaction unit(Db());
    KivDbRowPtr folder = CreateImportFolder(folder_name);
    if (!Acceptable(parser, parsed, folder_name) || ImportParsed(parser, folder->GetId()) < 1) {
      return KivDbRowPtr();  // the unit takes the folder back
    }
    unit.Commit();
    return folder;
  } catch (const std::exception& e) {
    kiv_warning(owner_window_, kSource, __LINE__, "Cannot import %s\n%s",
                vek_box_text(folder_name).c_str(), e.what());
    return KivDbRowPtr();
  }
}

// ---- storing a parsed document

int VekImport::ImportParsed(const VekXmlParser& parser, int import_folder_id) {
  // The state is also cleared at the start, so that nothing collected before this call can mix
  // with the document.
  ResetState();
  app_version_[0] = parser.app_version_major;
  app_version_[1] = parser.app_version_minor;
  app_version_[2] = parser.app_version_revision;
  const int current[3] = {kVekExchangeAppVersionMajor, kVekExchangeAppVersionMinor,
                          kVekExchangeAppVersionRevision};
  // Compares number by number, the major one first: 1.0.9 is older than the current 1.1.3 because
  // 0 < 1 decides before the revisions are reached.
  old_document_ = std::lexicographical_compare(app_version_, app_version_ + 3, current,
                                               current + 3);
  try {
    KivDbTransaction unit(Db());
    ImportPatchList(import_folder_id, parser);
    ImportFolderList(import_folder_id, parser);
    ImportModuleList(import_folder_id, parser);
    ImportPresetList(import_folder_id, parser, 0);
    ImportMidiLinkList(import_folder_id, parser, 0);
    ImportPerformances(import_folder_id, parser);
    // The steps from here on need complete maps, since a performance, a default or a sub-patch
    // link may name an item that stands later in the document. They stay inside the transaction,
    // so a link that cannot be stored undoes the import too.
    ResolvePerformanceLinks();
    ResolveDefaultItems();
    LinkSubPatches();
    RenameClashingSubPatches();
    unit.Commit();
  } catch (const Aborted&) {
    // The refusal has been shown already, hence the plain -1. Other exceptions are passed on for
    // the caller to report.
    ResetState();
    return -1;
  } catch (...) {
    ResetState();
    throw;
  }
  // Reported after the commit, as a refused import has nothing to list, and before the reset,
  // which empties the lists.
  ReportSubPatches("imported");
  const int count = count_;
  ResetState();  // lets go of the rows it held
  return count;
}

// The kind tells what the text belongs to. For performances, which carry two sources, the last
// argument separates them: 0 for the preset source, 1 for the MIDI source.
void VekImport::Convert(std::string& text, int kind, int which) {
  if (old_document_) {
    ConvertOldVersionData(text, kind, which, app_version_[0], app_version_[1], app_version_[2]);
  }
}

VekImport::TakenNames& VekImport::NamesIn(int container) {
  const auto found = taken_names_.find(container);
  if (found != taken_names_.end()) return found->second;
  TakenNames& names = taken_names_[container];
  std::list<KivDbRowPtr> children;
  Db().Tree().GetChildren(container, children);
  // Read from the library once for each container. Later names have to be entered by whoever
  // stores a row, as FreeName and ImportSubPatch do, or a name could be given out twice.
  for (const KivDbRowPtr& child : children) names.folded.insert(as_tree(child)->GetFoldedName());
  return names;
}

std::string VekImport::FreeName(int container, const std::string& name) {
  // As VekDbTreeTable::MakeUniqueName (" 2", " 3", ...), with the container's names read once
  // and each suffix search going on from the last one: a file of many items of one name costs
  // no more than one of many names.
  TakenNames& names = NamesIn(container);
  std::string free = name;
  const std::string folded = VekDbTreeTable::Fold(name);
  if (names.folded.count(folded)) {
    // With "Pad" and "Pad 2" present, the first "Pad" of the file tries 2, then takes "Pad 3", and
    // the suffix stays at 3. The next one finds 3 taken and gets "Pad 4" without starting over.
    int& suffix = names.next_suffix[folded];
    for (suffix = std::max(suffix, 2);; ++suffix) {
      free = name + " " + std::to_string(suffix);
      if (!names.folded.count(VekDbTreeTable::Fold(free))) break;
    }
  }
  // The name is reserved at once, before the row exists, so the caller should go on to store it.
  names.folded.insert(VekDbTreeTable::Fold(free));
  return free;
}

// Stores each patch and then everything nested in it, with the new row as the container. A null
// row means that an instrument already in the library serves instead, and then only its presets
// and MIDI link maps may be needed.
void VekImport::ImportPatchList(int container, const VekXml& owner) {
  for (const auto& patch : owner.patches) {
    KivDbRowPtr row =
        patch->subpatch ? ImportSubPatch(container, *patch) : ImportInstrument(container, *patch);
    if (row) {
      // The patch's own contents belong to it, also after nested patches were stored.
      const int id = row->GetId();
      // Set again before each list, because storing nested patches or folders moves the current
      // owner to another row, and presets take their patch id from it.
      current_owner_ = row;
      ImportPatchList(id, *patch);
      current_owner_ = row;
      ImportFolderList(id, *patch);
      current_owner_ = row;
      ImportPresetList(id, *patch, 0);
      ImportMidiLinkList(id, *patch, 0);
    } else if (patch->presence_check && patch_map_.count(patch->reference_id)) {
      ImportDependencyData(container, *patch);
    }
  }
}

// An instrument without the presence check is stored as a new one under a free name. With it, an
// instrument of the same name and source is used instead, and null tells ImportPatchList so.
KivDbRowPtr VekImport::ImportInstrument(int container, const XmlPatch& patch) {
  if (patch.presence_check) {
    std::list<KivDbRowPtr> same;
    Db().Tree().FindByTypeAndName(VekDbTree::eInstrument, patch.name, same);
    for (const KivDbRowPtr& node : same) {
      KivDbRowPtr record = Db().Patches().GetById(as_tree(node)->GetItem());
      std::string source;
      if (record) record.As<VekDbPatch>()->GetSource(source);
      if (record && source == patch.source) {
        // The map holds record ids, as the links are made between records, not between tree rows.
        Remember(patch_map_, patch.reference_id, record->GetId());
        return KivDbRowPtr();
      }
    }
    if (!same.empty() &&
        !kiv_question(nullptr, "Import Patch?",
                      "A performance you are importing requires instrument %s.\n An instrument "
                      "with that name already exists on your computer, but is different.\n Do "
                      "you want to import the new one?",
                      vek_box_text(patch.name).c_str())) {
      // If the user declines, the performance is tied to the first instrument of that name
      // although its source differs.
      Remember(patch_map_, patch.reference_id, as_tree(same.front())->GetItem());
      return KivDbRowPtr();
    }
  }
  return StorePatch(container, patch, FreeName(container, patch.name));
}

KivDbRowPtr VekImport::ImportSubPatch(int container, const XmlPatch& patch) {
  // Sub-patch names are unique across the whole library.
  std::list<KivDbRowPtr> same;
  Db().Tree().FindByTypeAndName(VekDbTree::eLibrary, patch.name, same);
  KivDbRowPtr row;
  if (!same.empty()) {
    KivDbRowPtr record = Db().Patches().GetById(as_tree(same.front())->GetItem());
    std::string source;
    if (record) record.As<VekDbPatch>()->GetSource(source);
    // Same name and same source count as the same sub-patch. Its reference is mapped to the
    // existing record, so links from imported patches lead there.
    if (record && source == patch.source) {
      Remember(patch_map_, patch.reference_id, record->GetId());
      NoteSkipped(as_tree(same.front())->GetName());
      row = same.front();
      current_owner_ = row;
    }
  }
  if (!row) {
    // A new sub-patch is stored under the name it has in the file even if that clashes;
    // RenameClashingSubPatches settles this at the end. FreeName is bypassed, so the name is
    // reserved by hand.
    NamesIn(container).folded.insert(VekDbTreeTable::Fold(patch.name));
    row = StorePatch(container, patch, patch.name);
    if (!same.empty()) subpatches_to_rename_.push_back(row);
  }
  // Queued for a reused sub-patch as well as for a stored one. StorePatch therefore queues only
  // for instruments, or these links would be entered twice.
  QueueUsedSubPatches(patch.reference_id, patch.used_subpatches);
  return row;
}

KivDbRowPtr VekImport::StorePatch(int container, const XmlPatch& patch, const std::string& name) {
  std::string source = patch.source;
  Convert(source, patch.subpatch ? ePasteSubPatch : ePasteInstrument);
  const VekDbTree::EType kind = patch.subpatch ? VekDbTree::eLibrary : VekDbTree::eInstrument;
  KivDbRowPtr node = Stored(
      [&] {
        KivDbRowPtr record = Db().Patches().Create(
            container, name, patch.author, patch.copyright, patch.comment, source,
            patch.creation_date, patch.modification_date, patch.subpatch,
            clamp(patch.num_inputs, 0, INT_MAX), clamp(patch.num_outputs, 0, INT_MAX), 0, 0);
        // A new id carries no links of an earlier patch.
        Db().PatchLinks().DeleteByPatchOrSubPatch(record->GetId());
        // Creating the patch record also gives it a tree row in the container; that row is what
        // the callers need, so it is looked up by kind and record id.
        return Db().Tree().GetByTypeAndItem(kind, record->GetId());
      },
      patch.subpatch ? "Could not import sub-patch." : "Could not import instrument.");
  const int id = as_tree(node)->GetItem();
  Remember(patch_map_, patch.reference_id, id);
  if (!patch.subpatch) QueueUsedSubPatches(patch.reference_id, patch.used_subpatches);
  // The preset and the map that are the defaults are stored after the patch, so only their
  // references are kept here, and ResolveDefaultItems sets them later.
  if (!patch.default_preset_ref.empty() || !patch.default_midi_link_ref.empty()) {
    default_items_.push_back({id, patch.default_preset_ref, patch.default_midi_link_ref});
  }
  // The presets and maps stored next belong to this patch.
  current_owner_ = node;
  ++count_;
  return node;
}

void VekImport::ImportDependencyData(int container, const XmlPatch& patch) {
  // The instrument a performance needs exists already: its presets and maps from the file go to
  // a folder beside, unless they exist unchanged too.
  KivDbRowPtr instrument =
      Db().Tree().GetByTypeAndItem(VekDbTree::eInstrument, patch_map_.at(patch.reference_id));
  if (!instrument) return;
  // For an instrument "Piano" the folder is called "Piano Data", or "Piano Data 2" if that is
  // taken.
  const std::string name = FreeName(container, patch.name + " Data");
  KivDbRowPtr folder = Stored(
      [&] {
        return Db().Tree().CreateItem(name, VekDbTree::eFolder, 0, container, false);
      },
      "Could not import folder.");
  ++count_;
  // The new items lie in the folder but belong to the existing instrument: the owner gives them
  // its patch id, while the folder is only where they are stored.
  current_owner_ = instrument;
  ImportPresetList(folder->GetId(), patch, instrument->GetId());
  ImportMidiLinkList(folder->GetId(), patch, instrument->GetId());
  // The folder stays empty if every preset and map was found unchanged, and then it is removed.
  if (Db().Tree().CountChildren(folder->GetId()) == 0) {
    const int id = folder->GetId();
    // The row pointer is let go before the row it holds is deleted, which is why the id is copied
    // first.
    folder.Reset();
    Stored([&] { Db().Tree().DeleteById(id); }, "Could not import folder.");
  }
}

namespace {

// The preset or MIDI link map below the instrument that has the name (byte for byte) and the
// source; its record id, or 0.
template <class Table>
int find_unchanged(VekDb& db, Table& table, VekDbTree::EType kind, int instrument,
                   const XmlAuthoredItem& item) {
  std::list<KivDbRowPtr> rows;
  db.Tree().GetDescendants(instrument, rows);
  for (const KivDbRowPtr& node : rows) {
    if (as_tree(node)->GetType() != kind || as_tree(node)->GetName() != item.name) continue;
    KivDbRowPtr record = table.GetById(as_tree(node)->GetItem());
    std::string source;
    if (record) record.template As<VekDbAuthoredRow>()->GetSource(source);
    if (record && source == item.source) return record->GetId();
  }
  return 0;
}

}  // namespace

// Stores presets or MIDI link maps, which differ only in table, kind, reference map and warning.
// An existing instrument of 0 means that there is nothing to compare with, so each item is stored.
template <class Items, class Table>
void VekImport::ImportAuthoredList(int container, const Items& items, int existing_instrument,
                                   Table& table, VekDbTree::EType kind,
                                   std::map<std::string, int>& map, const char* warning) {
  for (const auto& item : items) {
    if (item->presence_check && existing_instrument) {
      if (const int id = find_unchanged(Db(), table, kind, existing_instrument, *item)) {
        // The unchanged item takes the place of the one in the file: performances that refer to it
        // get the existing record, and nothing is stored or counted.
        Remember(map, item->reference_id, id);
        continue;
      }
    }
    const std::string name = FreeName(container, item->name);
    std::string source = item->source;
    Convert(source, kind == VekDbTree::ePreset ? ePastePreset : ePasteMidiLink);
    // The owner is the record id of the patch or module being imported, or 0 for items that stand
    // outside of any.
    const int owner_id = current_owner_ ? as_tree(current_owner_)->GetItem() : 0;
    // A MIDI link map keeps its author, copyright, comment and dates as a preset does.
    KivDbRowPtr record = Stored(
        [&] {
          return table.Create(container, name, item->author, item->copyright, item->comment,
                              source, item->creation_date, item->modification_date, owner_id);
        },
        warning, item->name);
    // The map gets the new id under the file's reference, whatever name the item ended up with.
    Remember(map, item->reference_id, record->GetId());
    ++count_;
  }
}

void VekImport::ImportPresetList(int container, const VekXml& owner, int existing_instrument) {
  ImportAuthoredList(container, owner.presets, existing_instrument, Db().Presets(),
                     VekDbTree::ePreset, preset_map_, "Could not import preset %s.");
}

void VekImport::ImportMidiLinkList(int container, const VekXml& owner, int existing_instrument) {
  ImportAuthoredList(container, owner.midi_links, existing_instrument, Db().MidiLinks(),
                     VekDbTree::eMidiLink, midi_link_map_, "Could not import midi link %s.");
}

// Recreates the folders of the document. Each level stores its contents under the id of the row
// just created, so nesting in the file becomes nesting in the tree.
void VekImport::ImportFolderList(int container, const VekXml& owner) {
  for (const auto& folder : owner.folders) {
    const std::string name = FreeName(container, folder->name);
    KivDbRowPtr row = Stored(
        [&] {
          return Db().Tree().CreateItem(name, VekDbTree::eFolder, 0, container, false);
        },
        "Could not import folder.");
    ++count_;
    const int id = row->GetId();
    ImportFolderList(id, *folder);
    ImportPatchList(id, *folder);
    ImportPresetList(id, *folder, 0);
    ImportMidiLinkList(id, *folder, 0);
    ImportModuleList(id, *folder);
    ImportPerformances(id, *folder);
  }
}

void VekImport::ImportModuleList(int container, const VekXml& owner) {
  for (const auto& module : owner.modules) {
    // Modules are not created by an import. The one with this internal name has to exist already,
    // and only what the document stores under it is taken over.
    KivDbRowPtr record = Db().Modules().GetByInternalName(module->name);
    KivDbRowPtr row =
        record ? Db().Tree().GetByTypeAndItem(VekDbTree::eModule, record->GetId()) : KivDbRowPtr();
    if (!row) {
      kiv_warning(nullptr, kSource, __LINE__, "Can't import module content. %s not found.",
                  vek_box_text(module->name).c_str());
      return;
    }
    // What was stored under the module goes to the container; it belongs to the module.
    current_owner_ = row;
    ImportFolderList(container, *module);
    // The folders may have contained patches, which change the current owner; the presets and maps
    // after them belong to the module again.
    current_owner_ = row;
    ImportPresetList(container, *module, 0);
    ImportMidiLinkList(container, *module, 0);
  }
}

// Stores the performances without their links and keeps the three references beside each record,
// since the items they name may not be stored yet. ResolvePerformanceLinks fills them in.
void VekImport::ImportPerformances(int container, const VekXml& owner) {
  for (const auto& performance : owner.performances) {
    const std::string name = FreeName(container, performance->name);
    std::string preset_source = performance->fx_preset_source;
    std::string midi_source = performance->fx_midi_source;
    Convert(preset_source, ePastePerformance, 0);
    Convert(midi_source, ePastePerformance, 1);
    KivDbRowPtr record = Stored(
        [&] {
          return Db().Performances().Create(
              container, name, 0, 0, 0, performance->fx_preset_name, preset_source,
              performance->fx_midi_name, midi_source,
              clamp(performance->polyphony, kMinPolyphony, kMaxPolyphony),
              clamp(performance->pitch_wheel_range, kMinPitchWheelRange, kMaxPitchWheelRange));
        },
        "Could not import performance %s.", performance->name);
    imported_performances_.push_back({record, performance->instrument_ref,
                                      performance->preset_ref, performance->midi_link_ref});
    ++count_;
  }
}

void VekImport::ResolvePerformanceLinks() {
  // A reference that the document does not resolve leaves the link empty: a number of another
  // library is never taken for an id of this one.
  for (const ImportedPerformance& imported : imported_performances_) {
    // If "Instrument 12" of the document was stored as record 40, the performance gets 40. The
    // three links are independent, so one that is not found does not keep the others from being
    // set.
    VekDbPerformance& performance = *imported.row.As<VekDbPerformance>();
    const auto instrument = patch_map_.find(imported.instrument_ref);
    const auto preset = preset_map_.find(imported.preset_ref);
    const auto midi_link = midi_link_map_.find(imported.midi_link_ref);
    Stored(
        [&] {
          if (instrument != patch_map_.end()) performance.SetPatch(instrument->second);
          if (preset != preset_map_.end()) performance.SetPreset(preset->second);
          if (midi_link != midi_link_map_.end()) performance.SetMidiLink(midi_link->second);
        },
        "Could not import performance %s.",
        Db().Tree().GetItemName(VekDbTree::ePerformance, performance.GetId()));
  }
}

void VekImport::ResolveDefaultItems() {
  for (const DefaultItems& defaults : default_items_) {
    KivDbRowPtr patch = Db().Patches().GetById(defaults.patch_id);
    // A patch whose record cannot be found has no defaults to set, and the others still get
    // theirs.
    if (!patch) continue;
    // Often only one of the two references is given. The other is empty, and as Remember enters no
    // empty reference, its lookup fails and that default stays as it was.
    const auto preset = preset_map_.find(defaults.preset_ref);
    const auto midi_link = midi_link_map_.find(defaults.midi_link_ref);
    Stored(
        [&] {
          if (preset != preset_map_.end()) {
            patch.As<VekDbPatch>()->SetDefaultPreset(Db().Presets().GetById(preset->second));
          }
          if (midi_link != midi_link_map_.end()) {
            patch.As<VekDbPatch>()->SetDefaultMidiLink(
                Db().MidiLinks().GetById(midi_link->second));
          }
        },
        "Could not import instrument.");
  }
}

// ---- what imports and pastes share

void VekImport::QueueUsedSubPatches(const std::string& user_ref,
                                    const std::vector<std::string>& used) {
  // References are queued instead of ids, because the sub-patch that is used may be stored later
  // than its user or turn out to exist already.
  for (const std::string& ref : used) link_pairs_.emplace_back(user_ref, ref);
}

// Takes the links from the library instead of a document, and spells each used sub-patch as the
// writer does, for example "Library 9", so that LinkSubPatches can look it up in the same map.
void VekImport::QueueUsedSubPatches(const std::string& user_ref, int patch_id) {
  std::list<KivDbRowPtr> links;
  Db().PatchLinks().GetByPatch(patch_id, links);
  for (const KivDbRowPtr& link : links) {
    link_pairs_.emplace_back(
        user_ref, vek_format_item_ref(VekDbTree::eLibrary, link.As<VekDbPatchLink>()->id_subpatch));
  }
}

void VekImport::LinkSubPatches() {
  for (const auto& pair : link_pairs_) {
    const auto user = patch_map_.find(pair.first);
    const auto used = patch_map_.find(pair.second);
    // A pair is linked only if both ends are known in this import. Otherwise it is dropped, since
    // the number in a reference means nothing in this library.
    if (user == patch_map_.end() || used == patch_map_.end()) continue;
    Stored([&] { return Db().PatchLinks().Create(user->second, used->second); },
           "Could not import sub-patch.");
  }
}

void VekImport::RenameClashingSubPatches() {
  for (const KivDbRowPtr& row : subpatches_to_rename_) {
    VekDbTree& node = *as_tree(row);
    std::string name = node.GetName();
    // The name has to be free twice: among the rows of the same parent and among the sub-patches
    // of the whole library. Each round of the loop derives another name and asks the library again
    // until no sub-patch has it.
    Db().Tree().MakeUniqueName(name, node.GetParentId(), false);
    for (;;) {
      std::list<KivDbRowPtr> same;
      Db().Tree().FindByTypeAndName(VekDbTree::eLibrary, name, same);
      if (same.empty()) break;
      Db().Tree().MakeUniqueName(name, node.GetParentId(), true);
    }
    // Written once, after the search, so the row keeps its old name while candidates are tried.
    Stored([&] { node.Rename(name); }, "Could not import sub-patch.");
    renamed_subpatches_.push_back(name);
  }
}

// Lists each name once, even if several patches of the document carry the same sub-patch, and
// keeps the order in which they were met.
void VekImport::NoteSkipped(const std::string& name) {
  if (!report_) return;
  for (const std::string& skipped : skipped_subpatches_) {
    if (skipped == name) return;
  }
  skipped_subpatches_.push_back(name);
}

// Shows up to two messages. All renamed sub-patches are listed, because their names changed; the
// skipped ones are cut at ten, so twelve of them give ten lines and "and more". The word completes
// the phrase "not imported".
void VekImport::ReportSubPatches(const char* word) {
  if (!renamed_subpatches_.empty()) {
    std::string message =
        "Here is the list of the sub-patches renamed because of a name clash :\n";
    for (const std::string& name : renamed_subpatches_) message += name + "\n";
    kiv_warning_text(nullptr, kSource, __LINE__, vek_box_text(message).c_str());
  }
  constexpr size_t kMaxListed = 10;
  if (skipped_subpatches_.empty()) return;
  std::string message = std::string("Here is the list of the sub-patches not ") + word +
                        " because they are already in your database :\n";
  for (size_t i = 0; i < skipped_subpatches_.size() && i < kMaxListed; ++i) {
    message += "\n- " + skipped_subpatches_[i];
  }
  if (skipped_subpatches_.size() > kMaxListed) message += "\n- and more ...";
  kiv_warning_text(nullptr, kSource, __LINE__, vek_box_text(message).c_str());
}

// ---- item references of dropped documents

KivDbRowPtr VekImport::ResolveItemRef(const std::string& text) {
  std::string kind;
  int number = 0;
  if (!vek_parse_item_ref(text, kind, number)) return KivDbRowPtr();
  // A folder's number is its tree row id, while the kinds below carry a record id and need the
  // lookup by type. This matches how the writer forms them.
  if (kind == "Folder") return Db().Tree().GetById(number);
  for (VekDbTree::EType type : {VekDbTree::eInstrument, VekDbTree::eLibrary, VekDbTree::eMidiLink,
                                VekDbTree::ePreset, VekDbTree::ePerformance}) {
    if (kind == vek_item_kind_name(type)) return Db().Tree().GetByTypeAndItem(type, number);
  }
  // Kinds that are not tried above, such as "Module" or "SoundFile", give null just as an unknown
  // word does.
  return KivDbRowPtr();
}

KivDbRowPtr VekImport::GetOwnerRow(const std::string& text) {
  KivDbRowPtr row = ResolveItemRef(text);
  std::set<int> visited;
  // Starts at the parent, so the item is not taken for its own owner. The visited set ends the
  // walk if the parents form a cycle, and the result is then null.
  for (KivDbRowPtr node = row ? as_tree(row)->GetParent() : KivDbRowPtr();
       node && visited.insert(node->GetId()).second; node = as_tree(node)->GetParent()) {
    switch (as_tree(node)->GetType()) {
      case VekDbTree::eInstrument:
      case VekDbTree::eLibrary:
      case VekDbTree::eModule:
      case VekDbTree::ePreset:
      case VekDbTree::eMidiLink:
      case VekDbTree::ePerformance:
      case VekDbTree::eSoundFile:
      case VekDbTree::eRoot:
        return node;
      default:
        break;  // a folder: walk on
    }
  }
  return KivDbRowPtr();
}

// The answer depends on the kind of owner: the bare word "Instrument" for any instrument, the
// stored name for a sub-patch, the internal name for a module. A reference that leads nowhere
// gives "Unknown".
std::string VekImport::GetOwnerName(const std::string& text) {
  KivDbRowPtr owner = GetOwnerRow(text);
  if (!owner) return "Unknown";
  switch (as_tree(owner)->GetType()) {
    case VekDbTree::eInstrument:
      return "Instrument";
    case VekDbTree::eLibrary:
      return as_tree(owner)->GetName();
    case VekDbTree::eModule: {
      KivDbRowPtr module = Db().Modules().GetById(as_tree(owner)->GetItem());
      return module ? module.As<VekDbModule>()->nom_interne : std::string("Unknown");
    }
    default:
      return "Unknown";
  }
}
