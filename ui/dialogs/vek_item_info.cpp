/*
 * Holds the texts and dates of one library tree row's record for a dialog, and writes back what
 * the dialog changed. The constructor takes a snapshot, and Apply later compares the edited texts
 * with it so that only differing ones are stored. The default mark is kept apart from these texts:
 * an instrument's is a registry setting, a MIDI link map's is a field in the patch record of the
 * instrument above it.
 */
#include "ui/dialogs/vek_item_info.h"

#include "kiv/services/kiv_registry.h"
#include "library/vek_db.h"
#include "library/vek_db_midi_link.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "vek/vek_registry.h"

namespace {

VekDbTree* Node(const KivDbRowPtr& row) { return row.As<VekDbTree>(); }

}  // namespace

VekItemInfo::VekItemInfo(KivWindowHandle owner, VekDb* database, const KivDbRowPtr& row)
    : owner_(owner), row_(row), database_(database) {
  if (!row_) return;
  // The name comes from the tree node, so it is set even for a row whose kind has no record here.
  name_ = Node(row_)->GetName();
  const KivDbRowPtr record = LoadRecord();
  if (!record) return;
  const auto* authored = record.As<VekDbAuthoredRow>();
  authored->GetAuthor(author_);
  authored->GetCopyright(copyright_);
  authored->GetComment(comment_);
  // A date that can't be read is left as an all-zero tm.
  if (!authored->GetCreationDate(created_)) created_ = std::tm{};
  if (!authored->GetModificationDate(modified_)) modified_ = std::tm{};
}

int VekItemInfo::GetKind() const { return row_ ? Node(row_)->GetType() : 0; }

// A node's item is an id within the table its kind selects, so the kind must be checked before the
// lookup. Instruments and libraries share the patch table.
KivDbRowPtr VekItemInfo::LoadRecord() const {
  if (!database_ || !row_) return KivDbRowPtr();
  const int item = Node(row_)->GetItem();
  switch (GetKind()) {
    case VekDbTree::eInstrument:
    case VekDbTree::eLibrary:
      return database_->Patches().GetById(item);
    case VekDbTree::ePreset:
      return database_->Presets().GetById(item);
    case VekDbTree::eMidiLink:
      return database_->MidiLinks().GetById(item);
    default:
      return KivDbRowPtr();
  }
}

// The search starts at the row itself, so an instrument is its own owner; null means no instrument
// was found on the way up.
KivDbRowPtr VekItemInfo::FindOwningInstrument(const KivDbRowPtr& row) {
  KivDbRowPtr node = row;
  // The library bounds the tree's depth; the count only guards against a damaged file's loop.
  for (int depth = 0; node && depth <= VekDbTreeTable::kMaxDepth + 1; ++depth) {
    if (Node(node)->GetType() == VekDbTree::eInstrument) return node;
    node = Node(node)->GetParent();
  }
  return KivDbRowPtr();
}

bool VekItemInfo::CanBeDefault() const {
  switch (GetKind()) {
    case VekDbTree::eInstrument:
      return true;
    case VekDbTree::ePreset:
    case VekDbTree::eMidiLink:
      return static_cast<bool>(FindOwningInstrument(row_));
    default:
      return false;
  }
}

// For a preset the answer is false even where CanBeDefault agrees, as only instruments and MIDI
// link maps are compared with a stored default.
bool VekItemInfo::IsDefault() const {
  if (!CanBeDefault()) return false;
  const int item = Node(row_)->GetItem();
  if (GetKind() == VekDbTree::eInstrument) {
    int instrument = 0;
    VekRegistry::GetDefaultInstrument(instrument);
    return instrument == item;
  }
  if (GetKind() != VekDbTree::eMidiLink || !database_) return false;
  // The owner can't be null here, because CanBeDefault has already found it for this kind.
  const KivDbRowPtr patch =
      database_->Patches().GetById(Node(FindOwningInstrument(row_))->GetItem());
  return patch && patch.As<VekDbPatch>()->id_midi_link_defaut == item;
}

void VekItemInfo::ApplyTexts(const KivDbRowPtr& record, const std::string& author,
                             const std::string& copyright, const std::string& comment) {
  if (!record) return;
  auto* authored = record.As<VekDbAuthoredRow>();
  // Compared with the snapshot, not with the record's present text: a field the user left alone is
  // not written over a value stored since.
  if (comment != comment_) authored->SetComment(comment);
  if (author != author_) authored->SetAuthor(author);
  if (copyright != copyright_) authored->SetCopyright(copyright);
}

bool VekItemInfo::Apply(const std::string& author, const std::string& copyright,
                        const std::string& comment, bool is_default) {
  const int kind = GetKind();
  // Worked out before anything is written, since IsDefault reads the stored state.
  const bool default_changed = CanBeDefault() && is_default != IsDefault();
  switch (kind) {
    case VekDbTree::eInstrument:
      if (default_changed) {
        // 0 stands for no default. It is written only when this instrument held the mark, so
        // clearing the box can't take the mark from another one.
        VekRegistry::SetDefaultInstrument(is_default ? Node(row_)->GetItem() : 0);
        kiv_registry_save();
      }
      ApplyTexts(LoadRecord(), author, copyright, comment);
      break;
    case VekDbTree::eLibrary:
    case VekDbTree::ePreset:
      // A preset's dialog never changes the instrument's default preset.
      ApplyTexts(LoadRecord(), author, copyright, comment);
      break;
    case VekDbTree::eMidiLink: {
      const KivDbRowPtr record = LoadRecord();
      ApplyTexts(record, author, copyright, comment);
      if (default_changed && database_) {
        const KivDbRowPtr patch =
            database_->Patches().GetById(Node(FindOwningInstrument(row_))->GetItem());
        // A null row clears the instrument's default map, and this is reached only if the map was
        // that default.
        if (patch) patch.As<VekDbPatch>()->SetDefaultMidiLink(is_default ? record : KivDbRowPtr());
      }
      break;
    }
    default:
      break;
  }
  // True is returned for every kind, even when no record was found, so it doesn't tell whether
  // anything was stored.
  return true;
}
