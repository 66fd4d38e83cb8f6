// Paste and move inside the library: which containers take which rows, copies of rows with their
// contents, and moves.

#include <set>

#include "kiv/core/kiv_diagnostics.h"
#include "library/vek_box_text.h"
#include "library/vek_db.h"
#include "library/vek_db_midi_link.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_patch_link.h"
#include "library/vek_db_performance.h"
#include "library/vek_db_preset.h"
#include "library/vek_exchange_format.h"
#include "library/vek_import.h"

namespace {

const char kSource[] = "vek_import";

VekDbTree* as_tree(const KivDbRowPtr& row) { return row.As<VekDbTree>(); }

constexpr unsigned bit(VekPasteKind kind) { return 1u << kind; }

constexpr unsigned kPresetContainers =
    bit(ePastePresetFolder) | bit(ePasteInstrument) | bit(ePasteSubPatch) | bit(ePasteModule);
constexpr unsigned kSubPatchContainers = bit(ePasteInstrument) | bit(ePasteLibraryFolder);

// The kind a user folder takes from the first row above it that is no user folder.
VekPasteKind kind_below(VekDbTree::EType kind) {
  switch (kind) {
    case VekDbTree::ePatchFolder: return ePastePatchFolder;
    case VekDbTree::eModuleFolder: return ePasteModuleFolder;
    case VekDbTree::eLibraryFolder: return ePasteLibraryFolder;
    case VekDbTree::eImportsFolder:
    case VekDbTree::eInstrument:
    case VekDbTree::eModule:
    case VekDbTree::eLibrary:
      return ePastePresetFolder;
    case VekDbTree::ePerformanceFolder: return ePastePerformanceFolder;
    default: return ePasteNone;
  }
}

// The kind of a user folder that holds a row of the kind.
VekPasteKind kind_holding(VekDbTree::EType kind) {
  switch (kind) {
    case VekDbTree::eInstrument: return ePastePatchFolder;
    case VekDbTree::eModule: return ePasteModuleFolder;
    case VekDbTree::ePreset:
    case VekDbTree::eMidiLink:
      return ePastePresetFolder;
    case VekDbTree::eLibrary: return ePasteLibraryFolder;
    case VekDbTree::ePerformance: return ePastePerformanceFolder;
    default: return ePasteNone;
  }
}

// Whether the node lies anywhere below the ancestor.
bool is_below(const KivDbRowPtr& node, int ancestor_id) {
  std::set<int> visited;
  for (KivDbRowPtr row = as_tree(node)->GetParent(); row && visited.insert(row->GetId()).second;
       row = as_tree(row)->GetParent()) {
    if (row->GetId() == ancestor_id) return true;
  }
  return false;
}

}  // namespace

// ---- paste kinds

VekPasteKind VekImport::GetPasteKind(const KivDbRowPtr& row) {
  if (!row) return ePasteNone;
  switch (as_tree(row)->GetType()) {
    case VekDbTree::ePreset: return ePastePreset;
    case VekDbTree::eMidiLink: return ePasteMidiLink;
    case VekDbTree::eInstrument: return ePasteInstrument;
    case VekDbTree::ePatchFolder: return ePastePatchFolder;
    case VekDbTree::eLibrary: return ePasteSubPatch;
    case VekDbTree::eLibraryFolder: return ePasteLibraryFolder;
    case VekDbTree::eModule: return ePasteModule;
    case VekDbTree::eModuleFolder: return ePasteModuleFolder;
    case VekDbTree::ePerformance: return ePastePerformance;
    case VekDbTree::ePerformanceFolder: return ePastePerformanceFolder;
    case VekDbTree::eFolder: break;
    default: return ePasteNone;
  }
  // A user folder: from the rows above it...
  std::set<int> visited{row->GetId()};
  KivDbRowPtr above = as_tree(row)->GetParent();
  while (above && as_tree(above)->GetType() == VekDbTree::eFolder &&
         visited.insert(above->GetId()).second) {
    above = as_tree(above)->GetParent();
  }
  if (above && as_tree(above)->GetType() != VekDbTree::eFolder) {
    const VekPasteKind kind = kind_below(as_tree(above)->GetType());
    if (kind != ePasteNone) return kind;
  }
  // ... else from its contents, which must all be of one kind.
  VekPasteKind kind = ePasteNone;
  std::vector<int> folders{row->GetId()};
  visited = {row->GetId()};
  while (!folders.empty()) {
    std::list<KivDbRowPtr> children;
    Db().Tree().GetChildren(folders.back(), children);
    folders.pop_back();
    for (const KivDbRowPtr& child : children) {
      if (as_tree(child)->GetType() == VekDbTree::eFolder) {
        if (visited.insert(child->GetId()).second) folders.push_back(child->GetId());
        continue;
      }
      const VekPasteKind held = kind_holding(as_tree(child)->GetType());
      if (held == ePasteNone || (kind != ePasteNone && held != kind)) return ePasteNone;
      kind = held;
    }
  }
  return kind;
}

unsigned VekImport::AcceptingKinds(const KivDbRowPtr& row) {
  switch (as_tree(row)->GetType()) {
    case VekDbTree::eInstrument: return bit(ePastePatchFolder);
    case VekDbTree::ePreset:
    case VekDbTree::eMidiLink:
      return kPresetContainers;
    case VekDbTree::eLibrary: return kSubPatchContainers;
    case VekDbTree::ePerformance: return bit(ePastePerformanceFolder);
    case VekDbTree::eFolder:
      switch (GetPasteKind(row)) {
        case ePastePresetFolder: return kPresetContainers;
        case ePastePatchFolder: return bit(ePastePatchFolder);
        case ePasteLibraryFolder: return kSubPatchContainers;
        case ePastePerformanceFolder: return bit(ePastePerformanceFolder);
        default: return 0;
      }
    default:
      return 0;
  }
}

bool VekImport::CanPasteInto(const std::list<KivDbRowPtr>& rows, const KivDbRowPtr& container,
                             bool allow_own_subtree) {
  const VekPasteKind kind = GetPasteKind(container);
  if (kind == ePasteNone) return false;
  for (const KivDbRowPtr& row : rows) {
    if (!row || row->GetId() == container->GetId()) return false;
    if (!(AcceptingKinds(row) & bit(kind))) return false;
    if (!allow_own_subtree && is_below(container, row->GetId())) return false;
  }
  return true;
}

// ---- move

int VekImport::MoveItems(const std::list<KivDbRowPtr>& rows, const KivDbRowPtr& container) {
  // The browser asks first; the rules hold whoever calls.
  if (!CanPasteInto(rows, container, false)) {
    kiv_warning_text(nullptr, kSource, __LINE__, "These items cannot be moved there.");
    return -1;
  }
  int count = 0;
  try {
    KivDbTransaction unit(Db());
    for (const KivDbRowPtr& row : rows) {
      const std::string name = as_tree(row)->GetName();
      if (Db().Tree().GetChildByName(container->GetId(), name)) {
        kiv_warning(nullptr, kSource, __LINE__,
                    "This container already contains an item named '%s'.",
                    vek_box_text(name).c_str());
        unit.Commit();  // the rows before it stay moved
        return -1;
      }
      const KivDbRowPtr old_owner = VekDbTree::GetOwner(as_tree(row)->GetParent());
      as_tree(row)->SetParent(container->GetId());
      KeepOwnership(row, old_owner, VekDbTree::GetOwner(container));
      ++count;
    }
    unit.Commit();
  } catch (const std::exception& e) {
    kiv_warning(nullptr, kSource, __LINE__, "Could not move the items.\n%s", e.what());
    return -1;
  }
  return count;
}

// ---- paste

int VekImport::PasteItems(const std::list<KivDbRowPtr>& rows, int container_id) {
  ResetState();
  int count = -1;
  try {
    KivDbTransaction unit(Db());
    SnapshotSubtrees(rows);
    for (const KivDbRowPtr& row : rows) {
      if (row) PasteRow(container_id, row);
    }
    LinkSubPatches();
    ResolveDefaultItems();
    RenameClashingSubPatches();
    unit.Commit();
    ReportSubPatches("copied");
    count = count_;
  } catch (const Aborted&) {
    // reported where the write was refused
  } catch (const std::exception& e) {
    kiv_warning(nullptr, kSource, __LINE__, "Could not paste the items.\n%s", e.what());
  }
  ResetState();
  return count;
}

bool VekImport::PasteUnderImportsFolder(const std::list<KivDbRowPtr>& rows) {
  const std::string name = rows.size() == 1 && rows.front()
                               ? "Copy of " + as_tree(rows.front())->GetName()
                               : "Copy of Items";
  try {
    KivDbTransaction unit(Db());
    KivDbRowPtr folder = CreateImportFolder(name);
    // Nothing created: the unit takes the folder back.
    if (PasteItems(rows, folder->GetId()) < 1) return false;
    unit.Commit();
  } catch (const std::exception& e) {
    kiv_warning(nullptr, kSource, __LINE__, "Could not paste the items.\n%s", e.what());
    return false;
  }
  return true;
}

void VekImport::SnapshotSubtrees(const std::list<KivDbRowPtr>& rows) {
  // The rows as they are before anything is pasted: a folder pasted into its own subtree copies
  // what it held, not its copies.
  // Each row is taken once, so stored parents that form a cycle give a tree all the same.
  std::set<int> seen;
  std::vector<int> open;
  for (const KivDbRowPtr& row : rows) {
    if (row && seen.insert(row->GetId()).second) open.push_back(row->GetId());
  }
  while (!open.empty()) {
    const int id = open.back();
    open.pop_back();
    std::list<KivDbRowPtr> children;
    Db().Tree().GetChildren(id, children);
    std::vector<KivDbRowPtr>& kept = snapshot_[id];
    for (const KivDbRowPtr& child : children) {
      if (!seen.insert(child->GetId()).second) continue;
      kept.push_back(child);
      open.push_back(child->GetId());
    }
  }
}

void VekImport::PasteRow(int container, const KivDbRowPtr& row) {
  VekDbTree& node = *as_tree(row);
  KivDbRowPtr target;  // the row that takes the pasted row's children
  switch (node.GetType()) {
    case VekDbTree::eInstrument:
      target = CopyInstrument(container, row);
      break;
    case VekDbTree::eModule:
      target = row;  // the module's own contents are copied inside it
      break;
    case VekDbTree::eLibrary:
      target = PasteSubPatch(container, row);
      break;
    case VekDbTree::ePreset:
      CopyRecord(Db().Presets(), container, row, "Could not import or paste preset.",
                 [&](const KivDbRowPtr& source, const std::string& name) {
                   return Db().Presets().Copy(container, source, name, OwnerPatchIdOf(container));
                 },
                 VekDbTree::ePreset, &preset_map_);
      break;
    case VekDbTree::eMidiLink:
      CopyRecord(Db().MidiLinks(), container, row, "Could not import or paste midi links.",
                 [&](const KivDbRowPtr& source, const std::string& name) {
                   return Db().MidiLinks().Copy(container, source, name,
                                                OwnerPatchIdOf(container));
                 },
                 VekDbTree::eMidiLink, &midi_link_map_);
      break;
    case VekDbTree::ePerformance:
      CopyRecord(Db().Performances(), container, row, "Could not import or paste performance.",
                 [&](const KivDbRowPtr& source, const std::string& name) {
                   return Db().Performances().Copy(container, source, name);
                 });
      break;
    case VekDbTree::eFolder: {
      const std::string name = CopyName(container, row);
      target = Stored([&] { return Db().Tree().CreateCopy(row, container, name); },
                      "Could not import folder.");
      ++count_;
      break;
    }
    default:
      break;
  }
  if (!target) return;
  const auto children = snapshot_.find(row->GetId());
  if (children == snapshot_.end()) return;
  for (const KivDbRowPtr& child : children->second) PasteRow(target->GetId(), child);
}

template <class Table, class Copy>
void VekImport::CopyRecord(Table& table, int container, const KivDbRowPtr& row,
                           const char* warning, Copy copy, VekDbTree::EType kind,
                           std::map<std::string, int>* copies) {
  KivDbRowPtr source = table.GetById(as_tree(row)->GetItem());
  if (!source) {
    kiv_warning_text(nullptr, kSource, __LINE__, warning);
    return;
  }
  const std::string name = CopyName(container, row);
  const KivDbRowPtr made = Stored([&] { return copy(source, name); }, warning);
  // The copy stands for its source: a pasted patch whose default it was takes it as default.
  if (copies) Remember(*copies, vek_format_item_ref(kind, source->GetId()), made->GetId());
  ++count_;
}

KivDbRowPtr VekImport::CopyInstrument(int container, const KivDbRowPtr& row) {
  const int old_id = as_tree(row)->GetItem();
  KivDbRowPtr source = Db().Patches().GetById(old_id);
  if (!source) {
    kiv_warning_text(nullptr, kSource, __LINE__, "Could not import instrument.");
    return KivDbRowPtr();
  }
  const std::string name = CopyName(container, row);
  const std::string ref = vek_format_item_ref(VekDbTree::eInstrument, old_id);
  KivDbRowPtr node = Stored(
      [&] {
        KivDbRowPtr copy = Db().Patches().Copy(container, source, name);
        // The copy uses what its source uses, linked below from the source's links.
        Db().PatchLinks().DeleteByPatchOrSubPatch(copy->GetId());
        return Db().Tree().GetByTypeAndItem(VekDbTree::eInstrument, copy->GetId());
      },
      "Could not import instrument.");
  Remember(patch_map_, ref, as_tree(node)->GetItem());
  QueueUsedSubPatches(ref, old_id);
  MapUsedSubPatches(old_id);
  QueueDefaultItems(as_tree(node)->GetItem(), source);
  ++count_;
  return node;
}

KivDbRowPtr VekImport::PasteSubPatch(int container, const KivDbRowPtr& row) {
  const int old_id = as_tree(row)->GetItem();
  const std::string ref = vek_format_item_ref(VekDbTree::eLibrary, old_id);
  const std::string name = as_tree(row)->GetName();
  // Sub-patch names are unique across the library: one of that name (the source counts) is
  // used instead of a copy.
  std::list<KivDbRowPtr> same;
  Db().Tree().FindByTypeAndName(VekDbTree::eLibrary, name, same);
  KivDbRowPtr node;
  if (!same.empty()) {
    node = same.front();
    Remember(patch_map_, ref, as_tree(node)->GetItem());
    NoteSkipped(as_tree(node)->GetName());
  } else if (KivDbRowPtr source = Db().Patches().GetById(old_id)) {
    node = Stored(
        [&] {
          KivDbRowPtr copy = Db().Patches().Copy(container, source, name);
          Db().PatchLinks().DeleteByPatchOrSubPatch(copy->GetId());
          return Db().Tree().GetByTypeAndItem(VekDbTree::eLibrary, copy->GetId());
        },
        "Could not import sub-patch.");
    Remember(patch_map_, ref, as_tree(node)->GetItem());
    QueueDefaultItems(as_tree(node)->GetItem(), source);
    ++count_;
  } else {
    kiv_warning_text(nullptr, kSource, __LINE__, "Could not import sub-patch.");
    return KivDbRowPtr();
  }
  QueueUsedSubPatches(ref, old_id);
  MapUsedSubPatches(old_id);
  return node;
}

void VekImport::MapUsedSubPatches(int patch_id) {
  // The sub-patches a pasted patch uses are used by the copy too, without being copied
  // themselves or listed in the report.
  std::list<KivDbRowPtr> links;
  Db().PatchLinks().GetByPatch(patch_id, links);
  for (const KivDbRowPtr& link : links) {
    const int used_id = link.As<VekDbPatchLink>()->id_subpatch;
    const std::string ref = vek_format_item_ref(VekDbTree::eLibrary, used_id);
    if (patch_map_.count(ref)) continue;
    KivDbRowPtr used = Db().Tree().GetByTypeAndItem(VekDbTree::eLibrary, used_id);
    if (!used) continue;
    std::list<KivDbRowPtr> same;
    Db().Tree().FindByTypeAndName(VekDbTree::eLibrary, as_tree(used)->GetName(), same);
    Remember(patch_map_, ref, same.empty() ? used_id : as_tree(same.front())->GetItem());
  }
}

std::string VekImport::CopyName(int container, const KivDbRowPtr& row) {
  std::string name = as_tree(row)->GetName();
  if (Db().Tree().GetChildByName(container, name)) {
    name = "Copy of " + name;
    Db().Tree().MakeUniqueName(name, container, false);
  }
  return name;
}

void VekImport::QueueDefaultItems(int copy_id, const KivDbRowPtr& source) {
  // The copy's defaults are the copies of its source's defaults, once those are pasted; a
  // default that is not pasted along stays unset (it belongs to the source).
  const VekDbPatch& patch = *source.As<VekDbPatch>();
  if (patch.id_preset_defaut == 0 && patch.id_midi_link_defaut == 0) return;
  default_items_.push_back(
      {copy_id, vek_format_item_ref(VekDbTree::ePreset, patch.id_preset_defaut),
       vek_format_item_ref(VekDbTree::eMidiLink, patch.id_midi_link_defaut)});
}

void VekImport::KeepOwnership(const KivDbRowPtr& moved, const KivDbRowPtr& old_owner,
                              const KivDbRowPtr& new_owner) {
  // Presets and MIDI link maps belong to the nearest instrument, sub-patch or module above them.
  // Those the move takes to another owner (the row itself, or those in a moved folder; a moved
  // patch or module keeps its own) get that owner, and the patch they leave no longer names
  // them as its default.
  const int old_id = old_owner ? old_owner->GetId() : 0;
  const int new_id = new_owner ? new_owner->GetId() : 0;
  if (old_id == new_id) return;
  const int owner_item = new_owner ? as_tree(new_owner)->GetItem() : 0;
  VekDbPatch* old_patch = nullptr;
  KivDbRowPtr old_record;
  if (old_owner && as_tree(old_owner)->GetType() != VekDbTree::eModule) {
    old_record = Db().Patches().GetById(as_tree(old_owner)->GetItem());
    if (old_record) old_patch = old_record.As<VekDbPatch>();
  }
  std::vector<KivDbRowPtr> open{moved};
  std::set<int> visited;
  while (!open.empty()) {
    const KivDbRowPtr node = open.back();
    open.pop_back();
    if (!visited.insert(node->GetId()).second) continue;
    VekDbTree& tree_node = *as_tree(node);
    if (tree_node.GetType() == VekDbTree::eFolder) {
      std::list<KivDbRowPtr> children;
      tree_node.GetChildren(children);
      open.insert(open.end(), children.begin(), children.end());
    } else if (tree_node.GetType() == VekDbTree::ePreset) {
      if (KivDbRowPtr preset = Db().Presets().GetById(tree_node.GetItem())) {
        preset.As<VekDbPreset>()->SetPatch(owner_item);
        if (old_patch && old_patch->id_preset_defaut == preset->GetId()) {
          old_patch->SetDefaultPreset(KivDbRowPtr());
        }
      }
    } else if (tree_node.GetType() == VekDbTree::eMidiLink) {
      if (KivDbRowPtr map = Db().MidiLinks().GetById(tree_node.GetItem())) {
        map.As<VekDbMidiLink>()->SetPatch(owner_item);
        if (old_patch && old_patch->id_midi_link_defaut == map->GetId()) {
          old_patch->SetDefaultMidiLink(KivDbRowPtr());
        }
      }
    }
  }
}

int VekImport::OwnerPatchIdOf(int container) {
  // A preset or MIDI link map belongs to the nearest instrument, sub-patch or module above it.
  KivDbRowPtr owner = VekDbTree::GetOwner(Db().Tree().GetById(container));
  return owner ? as_tree(owner)->GetItem() : 0;
}
