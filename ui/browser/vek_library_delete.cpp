#include "ui/browser/vek_library_delete.h"

#include <list>
#include <set>

#include "library/kiv_db.h"
#include "library/vek_db.h"
#include "library/vek_db_midi_link.h"
#include "library/vek_db_midi_program.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_performance.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "vek/vek_registry.h"

namespace {

// Stored rows go at once (DeleteByIdNow), also those somebody holds, so that the whole deletion
// is written inside its unit of work: a failure rolls all of it back, and nothing of it is left
// to happen later outside the unit.
class SubtreeDeletion {
 public:
  explicit SubtreeDeletion(VekDb& db) : db_(db) {}

  // Children first, in the tree's order; a node reached twice (stored parents that loop) is
  // deleted once.
  void Delete(const KivDbRowPtr& row) {
    if (!row || row->IsDeleted() || !visited_.insert(row->GetId()).second) return;
    std::list<KivDbRowPtr> children;
    db_.Tree().GetChildren(row->GetId(), children);
    for (const KivDbRowPtr& child : children) Delete(child);
    DeleteRecord(*row.As<VekDbTree>());
    db_.Tree().DeleteByIdNow(row->GetId());
  }

  const std::set<int>& DeletedPatches() const { return deleted_patches_; }

 private:
  void DeleteRecord(const VekDbTree& node) {
    const int item = node.GetItem();
    if (item == 0) return;
    switch (node.GetType()) {
      case VekDbTree::eInstrument:
      case VekDbTree::eLibrary:
        deleted_patches_.insert(item);
        db_.Patches().DeleteByIdNow(item);
        break;
      case VekDbTree::ePreset:
        ClearDefaults(kPreset, item);
        if (db_.MidiPrograms().Exists()) db_.MidiPrograms().DeleteByPreset(item);
        db_.Presets().DeleteByIdNow(item);
        break;
      case VekDbTree::eMidiLink:
        ClearDefaults(kMidiLink, item);
        db_.MidiLinks().DeleteByIdNow(item);
        break;
      case VekDbTree::ePerformance:
        db_.Performances().DeleteByIdNow(item);
        break;
      default:
        break;
    }
  }

  enum Default { kPreset, kMidiLink };

  // Every instrument that names the item as its default preset (or MIDI link map) forgets it.
  void ClearDefaults(Default which, int item) {
    std::list<KivDbRowPtr> patches;
    db_.Patches().SelectWhereEquals(which == kPreset ? "id_preset_defaut" : "id_midi_link_defaut",
                                    KivDbValue::Integer(item), patches);
    for (const KivDbRowPtr& patch : patches) {
      if (which == kPreset) {
        patch.As<VekDbPatch>()->SetDefaultPreset(KivDbRowPtr());
      } else {
        patch.As<VekDbPatch>()->SetDefaultMidiLink(KivDbRowPtr());
      }
    }
  }

  VekDb& db_;
  std::set<int> visited_;
  std::set<int> deleted_patches_;
};

}  // namespace

void vek_delete_rows_recursively(VekDb& db, const std::vector<KivDbRowPtr>& rows) {
  SubtreeDeletion deletion(db);
  {
    KivDbTransaction unit(db);
    for (const KivDbRowPtr& row : rows) deletion.Delete(row);
    unit.Commit();
  }
  // The setting is outside the file: it changes only once the deletion is stored.
  int default_instrument = 0;
  if (VekRegistry::GetDefaultInstrument(default_instrument) &&
      deletion.DeletedPatches().count(default_instrument) != 0) {
    VekRegistry::SetDefaultInstrument(0);
  }
}
