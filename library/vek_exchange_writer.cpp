/*
 * Turns chosen library rows into one XML document, streamed while the tree is walked. Write
 * collects the ids of the selected rows, then hands each item without a selected ancestor to the
 * folder or item writers, which recurse. A performance names its instrument, preset and MIDI link
 * map by reference; those not written yet wait in a shared queue until their instrument takes them
 * along or Write empties it before closing the root. Sets of finished patches and folders stop
 * repeats and cycles. Selection and folders go by tree row id, patches by record id.
 */
#include "library/vek_exchange_writer.h"

#include <list>

#include "kiv/services/kiv_registry.h"
#include "kiv/services/kiv_text_encoding.h"
#include "library/vek_db.h"
#include "library/vek_db_midi_link.h"
#include "library/vek_db_module.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_patch_link.h"
#include "library/vek_db_performance.h"
#include "library/vek_db_preset.h"
#include "library/vek_exchange_format.h"

namespace {

VekDbTree* as_tree(const KivDbRowPtr& row) { return row.As<VekDbTree>(); }

// The length of the well-formed UTF-8 sequence at `at` that XML 1.0 can carry, or 0.
size_t xml_char_length(const std::string& text, size_t at) {
  // Plain char may be signed, and a lead byte such as 0xE2 would then compare as negative; every
  // test below needs the unsigned value.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
  size_t length;
  unsigned code;
  // The leads 0xC0 and 0xC1 could only start overlong two-byte forms, so they fall through to 0
  // and the overlong test below needs just the lengths 3 and 4.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
    // Each continuation byte adds six bits. For E2 82 AC the code goes from 0x2 to 0x82 to 0x20AC.
    code = (code << 6) | (byte(at + i) & 0x3Fu);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  // The lead 0xF4 still admits codes past the Unicode range, for example F4 90 80 80 gives
  // 0x110000, so the upper limit is tested on the finished code.
  const bool excluded = code == 0xFFFE || code == 0xFFFF || code > 0x10FFFF;
  return overlong || surrogate || excluded ? 0 : length;
}

// A stored UTF-8 text as XML character data or an attribute value: the toolkit's escaper writes
// the five predefined entities. What XML would not give back unchanged is written so that it
// does: a carriage return (and in attribute values a tab or a line feed) as a character
// reference. What XML cannot carry at all (other control characters, bytes that are not UTF-8)
// is left out, so the document stays readable.
std::string xml_text(const std::string& text, bool attribute) {
  std::string clean;
  clean.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t length = xml_char_length(text, at);
    if (length == 0) {
      // Only one byte is dropped, not a whole sequence, so a valid character right after a broken
      // lead byte is kept: C3 41 loses C3 and keeps "A".
      ++at;
      continue;
    }
    clean.append(text, at, length);
    at += length;
  }
  std::string escaped;
  // Escaping comes before the character references are put in. The other way round, the ampersand
  // of "&#13;" would itself be escaped and the reader would get the reference as literal text.
  kiv_xml_escape(clean, escaped);
  std::string out;
  out.reserve(escaped.size());
  for (char c : escaped) {
    if (c == '\r') {
      out += "&#13;";
    } else if (attribute && c == '\t') {
      out += "&#9;";
    } else if (attribute && c == '\n') {
      out += "&#10;";
    } else {
      out += c;
    }
  }
  return out;
}

const char* bool_text(bool value) { return value ? "true" : "false"; }

// One child element holding text, and its line feed.
void write_text_element(std::ostream& out, const char* tag, const std::string& text) {
  // The tag goes out as it is, so it has to be a valid element name; only the text is escaped.
  out << '<' << tag << '>' << xml_text(text, false) << "</" << tag << ">\n";
}

void write_date_element(std::ostream& out, const char* tag, const std::tm& date) {
  out << '<' << tag << '>' << kiv_format_iso_date(date) << "</" << tag << ">\n";
}

void write_ref_element(std::ostream& out, const char* tag, const std::string& ref) {
  out << '<' << tag << " ref=\"" << xml_text(ref, true) << "\"/>\n";
}

void write_authored_texts(std::ostream& out, const VekDbAuthoredRow& row) {
  write_text_element(out, "author", row.auteur);
  write_text_element(out, "comment", row.commentaire);
  write_text_element(out, "copyright", row.copyright);
  write_date_element(out, "creation-date", row.date_creation);
  write_date_element(out, "modification-date", row.date_modification);
}

// The stored name of the nearest instrument, module or sub-patch at or above the node.
std::string owner_name(const KivDbRowPtr& node) {
  KivDbRowPtr owner = VekDbTree::GetOwner(node);
  return owner ? as_tree(owner)->GetName() : std::string("Unknown");
}

// Decides in Write whether a chosen row goes to WriteFolder or to WriteItem. The fixed folders of
// the tree count here as well as user folders, although below a folder only user folders are
// followed.
bool is_folder_type(VekDbTree::EType kind) {
  switch (kind) {
    case VekDbTree::ePatchFolder:
    case VekDbTree::eModuleFolder:
    case VekDbTree::eLibraryFolder:
    case VekDbTree::eContainer5:
    case VekDbTree::eImportsFolder:
    case VekDbTree::eFolder:
    case VekDbTree::ePerformanceFolder:
    case VekDbTree::eHiddenPresetsFolder:
      return true;
    default:
      return false;
  }
}

}  // namespace

VekExchangeItem::~VekExchangeItem() = default;

// Tests the depth this item would have, counting itself. With the limit of 512, the 255th open
// item needs 2 * 255 + 2 = 512 levels and fits, while the 256th would need 514 and is refused.
VekExchangeWriter::Nesting::Nesting(VekExchangeWriter& writer)
    : writer_(writer), fits_(2 * (writer.item_depth_ + 1) + 2 <= kVekExchangeMaxDepth) {
  if (fits_) {
    ++writer_.item_depth_;
  } else {
    // Once the fail bit is set, further output to the stream has no effect, so the callers higher
    // up can run to their end without checking and the caller of Write finds the failure in the
    // stream.
    writer_.out_->setstate(std::ios::failbit);
  }
}

VekExchangeWriter::Nesting::~Nesting() {
  // A refused item was never counted, so it must not be subtracted; the depth would otherwise
  // drift below the number of open items.
  if (fits_) --writer_.item_depth_;
}

VekExchangeWriter::~VekExchangeWriter() = default;

bool VekExchangeWriter::ReadExportSubItems() {
  bool value = true;
  // The value starts as true and stays so without a registry.
  if (KivRegistry* registry = kiv_registry()) {
    registry->GetBool(kKivHiveCurrentUser, "Export_Sub_Items", value);
  }
  return value;
}

std::string VekExchangeWriter::GetFolderKindName(const KivDbRowPtr& row) {
  if (!row) return "Unknown";
  const VekDbTree* node = as_tree(row);
  // The fixed folders are named by their own type. Only a user folder needs the walk upwards.
  if (node->GetType() != VekDbTree::eFolder) {
    switch (node->GetType()) {
      case VekDbTree::ePatchFolder: return "PatchFolder";
      case VekDbTree::eModuleFolder: return "ModuleFolder";
      case VekDbTree::eLibraryFolder: return "LibraryFolder";
      case VekDbTree::ePerformanceFolder: return "PerformanceFolder";
      default: return "Unknown";
    }
  }
  // A user folder is of the kind of the first row above it that is no user folder.
  std::set<int> visited{row->GetId()};
  // A folder inside a user folder below the patch folder gives "PatchFolder"; one below an
  // instrument gives "PresetMidiLinkFolder". In a cycle the insert fails at a row seen before,
  // which is still a user folder and so ends in the default case.
  KivDbRowPtr parent = node->GetParent();
  while (parent && as_tree(parent)->GetType() == VekDbTree::eFolder &&
         visited.insert(parent->GetId()).second) {
    parent = as_tree(parent)->GetParent();
  }
  if (!parent) return "Unknown";
  switch (as_tree(parent)->GetType()) {
    case VekDbTree::ePatchFolder: return "PatchFolder";
    case VekDbTree::eModuleFolder: return "ModuleFolder";
    case VekDbTree::eLibraryFolder: return "LibraryFolder";
    case VekDbTree::eInstrument:
    case VekDbTree::eModule:
    case VekDbTree::ePreset:
    case VekDbTree::eLibrary:
    case VekDbTree::eMidiLink:
      return "PresetMidiLinkFolder";
    case VekDbTree::ePerformanceFolder:
    case VekDbTree::ePerformance:
      return "PerformanceFolder";
    default:
      return "Unknown";  // also a cycle of user folders
  }
}

void VekExchangeWriter::Write(VekDb& db, const std::vector<const VekExchangeItem*>& items,
                              std::ostream& out) {
  // The database and the stream are used by the helpers through these members, so they are set
  // first. The sets, maps and queue describe a single document; left over from an earlier call,
  // they would make this one omit patches and folders as already written.
  db_ = &db;
  out_ = &out;
  export_sub_items_ = ReadExportSubItems();
  selected_rows_.clear();
  written_patches_.clear();
  walked_subpatches_.clear();
  written_folders_.clear();
  patch_refs_.clear();
  preset_refs_.clear();
  midi_link_refs_.clear();
  pending_.clear();
  item_depth_ = 0;

  const std::string tag = vek_exchange_tag();
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
  out << "<!DOCTYPE " << tag << " SYSTEM \"" << tag << ".dtd\">\n";
  out << '<' << tag << " version=\"" << kVekExchangeFormatVersion << "\" appversionmaj=\""
      << kVekExchangeAppVersionMajor << "\" appversionmin=\"" << kVekExchangeAppVersionMinor
      << "\" appversionrev=\"" << kVekExchangeAppVersionRevision << "\">\n";

  // The whole selection is known before anything is written.
  for (const VekExchangeItem* item : items) {
    // The row ids must be complete before the first element, because writing an early item asks
    // which rows below it are selected, and one of those may come later in the list.
    if (KivDbRowPtr row = item->GetRow()) selected_rows_.insert(row->GetId());
  }
  for (const VekExchangeItem* item : items) {
    if (HasSelectedAncestor(*item)) continue;  // written as part of that ancestor
    KivDbRowPtr row = item->GetRow();
    if (!row) continue;
    if (is_folder_type(as_tree(row)->GetType())) {
      WriteFolder(row);
    } else {
      WriteItem(row, false);
    }
  }
  // This has to run before the root is closed, as the items it writes are children of the root.
  WritePendingReferences();
  out << "</" << tag << ">\n";
}

// Goes by the parents that the browser items report, not by the tree rows, and looks past
// unselected parents up to the top.
bool VekExchangeWriter::HasSelectedAncestor(const VekExchangeItem& item) {
  for (const VekExchangeItem* parent = item.GetParentItem(); parent;
       parent = parent->GetParentItem()) {
    if (parent->IsSelected()) return true;
  }
  return false;
}

// Finds the record behind a tree row and passes both on: the row supplies the name, the children
// and the selection, the record supplies the content. The item number is the record's id and
// differs from the row's own id.
void VekExchangeWriter::WriteItem(const KivDbRowPtr& node, bool presence_check) {
  VekDb& db = *db_;
  const int item = as_tree(node)->GetItem();
  KivDbRowPtr record;
  switch (as_tree(node)->GetType()) {
    case VekDbTree::eInstrument:
    case VekDbTree::eLibrary:
      if ((record = db.Patches().GetById(item))) {
        WritePatch(record, node, presence_check, presence_check);
        // For a sub-patch this writes the ones it uses beside it. For an instrument WritePatch has
        // already walked them inside its element, and the walked set makes this second pass write
        // nothing.
        if (!presence_check) WriteUsedSubPatches(item);
      }
      break;
    case VekDbTree::eModule:
      if ((record = db.Modules().GetById(item))) WriteModule(record, node);
      break;
    case VekDbTree::ePreset:
      if ((record = db.Presets().GetById(item))) WriteAuthoredItem(record, node, presence_check);
      break;
    case VekDbTree::eMidiLink:
      if ((record = db.MidiLinks().GetById(item))) {
        WriteAuthoredItem(record, node, presence_check);
      }
      break;
    case VekDbTree::ePerformance:
      if ((record = db.Performances().GetById(item))) WritePerformance(record, node);
      break;
    default:
      break;
  }
}

// Writes a patch at most once per document, whichever way it is reached: chosen, stored below an
// instrument, used by another patch or needed by a performance. As a dependency it brings only the
// presets and MIDI link maps that performances wait for, not all it has.
void VekExchangeWriter::WritePatch(const KivDbRowPtr& record, const KivDbRowPtr& node,
                                   bool dependency, bool presence_check) {
  const VekDbPatch& patch = *record.As<VekDbPatch>();
  const int id = patch.GetId();
  const Nesting nesting(*this);
  // The depth is tested before the id is inserted, so a patch that does not fit is not recorded as
  // written.
  if (!nesting.Fits() || !written_patches_.insert(id).second) return;
  const bool instrument = as_tree(node)->GetType() == VekDbTree::eInstrument;
  const VekDbTree::EType kind = instrument ? VekDbTree::eInstrument : VekDbTree::eLibrary;
  // Leaves the queue and enters the map together: later performances then find the reference in
  // the map, and the patch is not fetched again at the end.
  TakePending(kind, id);
  const std::string ref = vek_format_item_ref(kind, id);
  patch_refs_[id] = ref;

  std::ostream& out = *out_;
  out << "<patch name=\"" << xml_text(as_tree(node)->GetName(), true) << "\" id=\"" << ref
      << "\" check-presence-on-import = \"" << bool_text(presence_check)
      << "\" is-subpatch = \"" << bool_text(patch.subpatch) << "\" is-selected = \""
      << bool_text(IsSelectedRow(node->GetId())) << "\">\n";
  write_text_element(out, "source", patch.source);
  write_text_element(out, "num-inputs", std::to_string(patch.nombre_entrees));
  write_text_element(out, "num-outputs", std::to_string(patch.nombre_sorties));
  write_authored_texts(out, patch);

  out << "<presets>";
  WriteOwnedItems(node, id, VekDbTree::ePreset, dependency);
  out << "</presets>\n";
  // An id of 0 means that no default is set. The reference is written whether or not the preset
  // itself goes into the document.
  if (patch.id_preset_defaut != 0) {
    write_ref_element(out, "default-preset-id",
                      vek_format_item_ref(VekDbTree::ePreset, patch.id_preset_defaut));
  }
  out << "<midilinks>\n";
  WriteOwnedItems(node, id, VekDbTree::eMidiLink, dependency);
  out << "</midilinks>\n";
  if (patch.id_midi_link_defaut != 0) {
    write_ref_element(out, "default-midilink-id",
                      vek_format_item_ref(VekDbTree::eMidiLink, patch.id_midi_link_defaut));
  }
  out << "<folders>\n";
  WriteChildFolders(node);
  out << "</folders>\n";

  out << "<subpatches>\n";
  // Only an instrument has sub-patches nested in it, first those stored below it, then the ones it
  // uses directly or through others. A sub-patch leaves this element empty, and those it uses
  // follow beside it, which keeps the nesting shallow.
  if (instrument) {
    std::list<KivDbRowPtr> children;
    as_tree(node)->GetChildren(children);
    for (const KivDbRowPtr& child : children) {
      if (as_tree(child)->GetType() == VekDbTree::eLibrary && TakesChild(child->GetId())) {
        WriteItem(child, false);
      }
    }
    WriteUsedSubPatches(id);
  }
  out << "</subpatches>\n";

  out << "<subpatches-used>\n";
  std::list<KivDbRowPtr> links;
  // Only the direct links are listed. Together with the lists of the used patches they carry the
  // whole graph, also where a patch was written somewhere else in the document.
  db_->PatchLinks().GetByPatch(id, links);
  for (const KivDbRowPtr& link : links) {
    write_ref_element(out, "patch-id",
                      vek_format_item_ref(VekDbTree::eLibrary,
                                          link.As<VekDbPatchLink>()->id_subpatch));
  }
  out << "</subpatches-used>\n";
  out << "</patch>\n";
}

void VekExchangeWriter::WriteOwnedItems(const KivDbRowPtr& node, int patch_id,
                                        VekDbTree::EType kind, bool dependency) {
  std::list<KivDbRowPtr> children;
  as_tree(node)->GetChildren(children);
  for (const KivDbRowPtr& child : children) {
    if (as_tree(child)->GetType() != kind) continue;
    const bool selected = IsSelectedRow(child->GetId());
    // With the preference on, an ordinary patch takes all its children of this kind and a
    // dependency takes none here. With it off, the selected children go in either way.
    if ((export_sub_items_ && !dependency) || (!export_sub_items_ && selected)) {
      WriteItem(child, false);
    }
  }
  // The items of this patch that a performance refers to come along, marked for the check.
  for (size_t i = 0; i < pending_.size();) {
    // The index stays where it is after an erase, since the next entry moves into its place.
    if (pending_[i].kind != kind || pending_[i].owner != patch_id) {
      ++i;
      continue;
    }
    // The entry is copied and removed before the item is written: writing calls TakePending, which
    // may change the vector and would leave a reference into it dangling.
    const Pending entry = pending_[i];
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
    if (KivDbRowPtr row = db_->Tree().GetByTypeAndItem(entry.kind, entry.id)) {
      WriteItem(row, true);
    }
  }
}

void VekExchangeWriter::WriteUsedSubPatches(int patch_id) {
  // Depth first, in link order; each sub-patch is walked once, so a cycle of use ends.
  std::vector<int> stack{patch_id};
  // The starting patch is only followed, not written or marked as walked; its caller deals with
  // it.
  bool first = true;
  while (!stack.empty()) {
    const int id = stack.back();
    stack.pop_back();
    if (!first) {
      if (!walked_subpatches_.insert(id).second) continue;
      // A sub-patch without a tree row or record is left out, but its links are still followed
      // below.
      if (KivDbRowPtr node = db_->Tree().GetByTypeAndItem(VekDbTree::eLibrary, id)) {
        if (KivDbRowPtr record = db_->Patches().GetById(id)) {
          WritePatch(record, node, false, false);
        }
      }
    }
    first = false;
    std::list<KivDbRowPtr> links;
    db_->PatchLinks().GetByPatch(id, links);
    // Pushing in reverse makes the first link come off the stack first. With links to 4 and 9, the
    // stack holds 9 below 4, so 4 and all it uses come before 9.
    for (auto link = links.rbegin(); link != links.rend(); ++link) {
      stack.push_back(link->As<VekDbPatchLink>()->id_subpatch);
    }
  }
}

// Serves presets and MIDI link maps, whose records share their authored fields; the type of the
// tree row decides the tag, the reference map and how the owner is found.
void VekExchangeWriter::WriteAuthoredItem(const KivDbRowPtr& record, const KivDbRowPtr& node,
                                          bool presence_check) {
  const Nesting nesting(*this);
  if (!nesting.Fits()) return;
  const bool preset = as_tree(node)->GetType() == VekDbTree::ePreset;
  const VekDbTree::EType kind = preset ? VekDbTree::ePreset : VekDbTree::eMidiLink;
  const VekDbAuthoredRow& row = *record.As<VekDbAuthoredRow>();
  const int id = row.GetId();
  // Removes a waiting request as soon as the item is written by any route, so that it is not
  // written again with the presence check.
  TakePending(kind, id);
  const std::string ref = vek_format_item_ref(kind, id);
  (preset ? preset_refs_ : midi_link_refs_)[id] = ref;

  std::string owner_ref;
  if (preset) {
    // The owner as the kind of the row the preset is stored under.
    KivDbRowPtr parent = as_tree(node)->GetParent();
    // The number is the record id of the patch, not the id of the parent row.
    owner_ref = vek_format_item_ref(parent ? as_tree(parent)->GetType() : VekDbTree::eRoot,
                                    record.As<VekDbPreset>()->id_patch);
  } else {
    owner_ref = vek_format_item_ref(VekDbTree::eInstrument, record.As<VekDbMidiLink>()->id_patch);
  }

  std::ostream& out = *out_;
  const char* tag = preset ? "preset" : "midilink";
  out << '<' << tag << " name=\"" << xml_text(as_tree(node)->GetName(), true) << "\" id=\""
      << ref << "\" check-presence-on-import = \"" << bool_text(presence_check)
      << "\"  is-selected = \"" << bool_text(IsSelectedRow(node->GetId())) << "\">\n";
  write_text_element(out, "source", row.source);
  write_ref_element(out, "patch-id", owner_ref);
  write_text_element(out, "patch-name", owner_name(node));
  write_authored_texts(out, row);
  out << "</" << tag << '>';
  if (!preset) out << '\n';
}

void VekExchangeWriter::WriteModule(const KivDbRowPtr& record, const KivDbRowPtr& node) {
  const Nesting nesting(*this);
  if (!nesting.Fits()) return;
  const VekDbModule& module = *record.As<VekDbModule>();
  std::ostream& out = *out_;
  // A module is named by its internal name, not by the name of its tree row, because the import
  // finds the module by that name.
  out << "<module name=\"" << xml_text(module.nom_interne, true) << "\" id=\""
      << vek_format_item_ref(VekDbTree::eModule, module.GetId()) << "\" is-selected = \""
      << bool_text(IsSelectedRow(node->GetId())) << "\">\n";
  write_text_element(out, "category", module.categorie);
  std::list<KivDbRowPtr> children;
  as_tree(node)->GetChildren(children);
  // The children are read once and gone through twice, so that presets and MIDI link maps land in
  // separate containers whatever their order in the tree.
  for (VekDbTree::EType kind : {VekDbTree::ePreset, VekDbTree::eMidiLink}) {
    const char* container = kind == VekDbTree::ePreset ? "presets" : "midilinks";
    out << '<' << container << ">\n";
    for (const KivDbRowPtr& child : children) {
      if (as_tree(child)->GetType() == kind && TakesChild(child->GetId())) {
        WriteItem(child, false);
      }
    }
    out << "</" << container << ">\n";
  }
  out << "<folders>";
  WriteChildFolders(node);
  out << "</folders>\n";
  out << "</module>\n";
}

void VekExchangeWriter::WritePerformance(const KivDbRowPtr& record, const KivDbRowPtr& node) {
  const Nesting nesting(*this);
  if (!nesting.Fits()) return;
  const VekDbPerformance& performance = *record.As<VekDbPerformance>();
  std::ostream& out = *out_;
  out << "<performance name=\"" << xml_text(as_tree(node)->GetName(), true) << "\" id=\""
      << vek_format_item_ref(VekDbTree::ePerformance, performance.GetId())
      << "\" is-selected = \"" << bool_text(IsSelectedRow(node->GetId()))
      << "\" polyphony = \"" << performance.polyphony << "\" pitch-wheel-range = \""
      << performance.pitch_wheel_range << "\" >\n";
  write_text_element(out, "fx-preset-name", performance.fx_preset_name);
  write_text_element(out, "fx-preset-source", performance.fx_preset_source);
  write_text_element(out, "fx-midi-name", performance.fx_midi_name);
  write_text_element(out, "fx-midi-source", performance.fx_midi_source);
  // The instrument is asked for first, so it stands ahead of its preset and map in the queue. With
  // instrument 3 and preset 5, WritePendingReferences takes instrument 3, and its WriteOwnedItems
  // finds preset 5 by the owner 3 and puts it inside.
  if (performance.id_patch > 0) {
    write_text_element(out, "instrument-id",
                       LinkRef(VekDbTree::eInstrument, performance.id_patch, 0));
  }
  if (performance.id_preset > 0) {
    write_text_element(out, "preset-id",
                       LinkRef(VekDbTree::ePreset, performance.id_preset, performance.id_patch));
  }
  if (performance.id_midilink > 0) {
    write_text_element(
        out, "midi-link-id",
        LinkRef(VekDbTree::eMidiLink, performance.id_midilink, performance.id_patch));
  }
  out << "</performance>";
}

// Returns the same text whether the item is written, queued or new. Looking through the queue
// first keeps it to one entry for each kind and id, which TakePending relies on when it stops at
// the first match.
std::string VekExchangeWriter::LinkRef(VekDbTree::EType kind, int id, int owner) {
  const std::map<int, std::string>& written = kind == VekDbTree::eInstrument ? patch_refs_
                                              : kind == VekDbTree::ePreset  ? preset_refs_
                                                                            : midi_link_refs_;
  const auto found = written.find(id);
  if (found != written.end()) return found->second;
  for (const Pending& entry : pending_) {
    if (entry.kind == kind && entry.id == id) return entry.ref;
  }
  Pending entry{kind, id, vek_format_item_ref(kind, id), owner};
  pending_.push_back(entry);
  return entry.ref;
}

void VekExchangeWriter::TakePending(VekDbTree::EType kind, int id) {
  for (auto entry = pending_.begin(); entry != pending_.end(); ++entry) {
    if (entry->kind == kind && entry->id == id) {
      pending_.erase(entry);
      // The erase invalidates the iterator, so the loop must not go on.
      return;
    }
  }
}

void VekExchangeWriter::WritePendingReferences() {
  while (!pending_.empty()) {
    // Copied and removed first, since writing an instrument also removes the entries of its
    // presets and maps. An entry whose row is gone is dropped, while the performance keeps the
    // reference it already wrote.
    const Pending entry = pending_.front();
    pending_.erase(pending_.begin());
    if (KivDbRowPtr row = db_->Tree().GetByTypeAndItem(entry.kind, entry.id)) {
      WriteItem(row, true);
    }
  }
}

void VekExchangeWriter::WriteFolder(const KivDbRowPtr& node) {
  const Nesting nesting(*this);
  if (!nesting.Fits()) return;
  if (!written_folders_.insert(node->GetId()).second) return;  // also ends a cycle
  std::ostream& out = *out_;
  // Folders have no record, so their reference carries the tree row id, unlike those of other
  // items.
  out << "<folder name=\"" << xml_text(as_tree(node)->GetName(), true) << "\" id=\""
      << vek_format_item_ref(VekDbTree::eFolder, node->GetId()) << "\" type=\""
      << GetFolderKindName(node) << "\" is-selected = \""
      << bool_text(IsSelectedRow(node->GetId())) << "\">\n";
  std::list<KivDbRowPtr> children;
  as_tree(node)->GetChildren(children);
  for (const KivDbRowPtr& child : children) {
    switch (as_tree(child)->GetType()) {
      case VekDbTree::eInstrument:
      case VekDbTree::eLibrary:
      case VekDbTree::eModule:
      case VekDbTree::ePreset:
      case VekDbTree::eMidiLink:
      case VekDbTree::ePerformance:
        if (TakesChild(child->GetId())) WriteItem(child, false);
        break;
      case VekDbTree::eFolder:
        // Without the preference, an unselected folder is still written if something selected lies
        // in it, so that item keeps its place. WriteFolder then filters the contents in the same
        // way.
        if (export_sub_items_ || HoldsSelectedRow(child)) WriteFolder(child);
        break;
      default:
        break;
    }
  }
  out << "</folder>\n";
}

// Used for patches and modules, whose other children are written into containers of their own.
void VekExchangeWriter::WriteChildFolders(const KivDbRowPtr& node) {
  std::list<KivDbRowPtr> children;
  as_tree(node)->GetChildren(children);
  for (const KivDbRowPtr& child : children) {
    if (as_tree(child)->GetType() == VekDbTree::eFolder &&
        (export_sub_items_ || HoldsSelectedRow(child))) {
      WriteFolder(child);
    }
  }
}

// Descends through user folders only. Any child is tested itself, but what lies below an
// instrument or a module does not count. The visited set ends a cycle of folders.
bool VekExchangeWriter::HoldsSelectedRow(const KivDbRowPtr& folder) {
  std::set<int> visited;
  std::vector<int> stack{folder->GetId()};
  while (!stack.empty()) {
    const int id = stack.back();
    stack.pop_back();
    if (!visited.insert(id).second) continue;
    if (IsSelectedRow(id)) return true;
    std::list<KivDbRowPtr> children;
    db_->Tree().GetChildren(id, children);
    for (const KivDbRowPtr& child : children) {
      if (IsSelectedRow(child->GetId())) return true;
      if (as_tree(child)->GetType() == VekDbTree::eFolder) stack.push_back(child->GetId());
    }
  }
  return false;
}
