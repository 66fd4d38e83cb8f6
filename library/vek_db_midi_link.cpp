/*
 * Maps MIDI link rows to the MidiLink table and stores them together with a tree node, which holds
 * their name. The column objects bind column names to members, and the table's constructor
 * registers them, so that an update can refer to a column by its name. New maps and copies both go
 * through the tree's CreateItemRow. A row gets back to the tree through its table pointer when it
 * is asked for its name.
 */
#include "library/vek_db_midi_link.h"

#include "library/vek_db_tree.h"

namespace {

// The column objects have static storage, so the pointers given to AddColumn do not depend on the
// life of a table object. The texts and dates they bind are members inherited from
// VekDbAuthoredRow.
TKivDbColumn<VekDbMidiLink, std::string> midi_link_auteur("auteur", &VekDbMidiLink::auteur);
TKivDbColumn<VekDbMidiLink, std::string> midi_link_copyright("copyright",
                                                             &VekDbMidiLink::copyright);
TKivDbColumn<VekDbMidiLink, std::string> midi_link_commentaire("commentaire",
                                                               &VekDbMidiLink::commentaire);
TKivDbColumn<VekDbMidiLink, std::string> midi_link_source("source", &VekDbMidiLink::source);
TKivDbColumn<VekDbMidiLink, std::tm> midi_link_date_creation("date_creation",
                                                             &VekDbMidiLink::date_creation);
TKivDbColumn<VekDbMidiLink, std::tm> midi_link_date_modification(
    "date_modification", &VekDbMidiLink::date_modification);
TKivDbColumn<VekDbMidiLink, int> midi_link_id_patch("id_patch", &VekDbMidiLink::id_patch);

}  // namespace

// The table must be a VekDbMidiLinkTable: static_cast does not check it, and GetName relies on the
// result.
VekDbMidiLink::VekDbMidiLink(KivDbTable* table, int id)
    : VekDbAuthoredRow(table, id), midi_link_table(static_cast<VekDbMidiLinkTable*>(table)) {}

VekDbMidiLink::VekDbMidiLink(KivDbTable* table, const std::string& author,
                             const std::string& copyright_text, const std::string& comment,
                             const std::string& source_text, const std::tm& creation,
                             const std::tm& modification, int patch_id)
    : VekDbAuthoredRow(table, author, copyright_text, comment, source_text, creation,
                       modification),
      midi_link_table(static_cast<VekDbMidiLinkTable*>(table)),
      id_patch(patch_id) {}

void VekDbMidiLink::GetName(std::string& out) const {
  // The node is found by type and row id together, since the id alone would not tell a map from a
  // patch with the same number.
  out = midi_link_table->Tree().GetItemName(VekDbTree::eMidiLink, GetId());
}

void VekDbMidiLink::SetPatch(int patch_id) {
  // An unchanged id causes no write: with id_patch at 4, SetPatch(4) returns here, while
  // SetPatch(0) goes on to store 0.
  if (patch_id == id_patch) return;
  id_patch = patch_id;
  UpdateColumn("id_patch");
}

VekDbMidiLinkTable::VekDbMidiLinkTable(KivDb* db, VekDbTreeTable* tree)
    : TKivDbTable<VekDbMidiLink>(db, "MidiLink", "id_midilink"), tree_(tree) {
  AddColumn(&midi_link_auteur);
  AddColumn(&midi_link_copyright);
  AddColumn(&midi_link_commentaire);
  AddColumn(&midi_link_source);
  AddColumn(&midi_link_date_creation);
  AddColumn(&midi_link_date_modification);
  AddColumn(&midi_link_id_patch);
}

KivDbRowPtr VekDbMidiLinkTable::Create(int parent_id, const std::string& name,
                                       const std::string& author, const std::string& copyright,
                                       const std::string& comment, const std::string& source,
                                       const std::tm& creation, const std::tm& modification,
                                       int patch_id, const VekDbReplacement& replacement) {
  return tree_->CreateItemRow(*this,
                              VekDbMidiLink(this, author, copyright, comment, source, creation,
                                            modification, patch_id),
                              name, VekDbTree::eMidiLink, parent_id, false, replacement);
}

KivDbRowPtr VekDbMidiLinkTable::Copy(int parent_id, const KivDbRowPtr& source,
                                     const std::string& name, int patch_id) {
  // The source must be a MIDI link row, as its members are read without a check. Both dates are
  // taken over as they are, so the copy does not count as modified now; the patch id comes from
  // the caller, not from the source.
  const VekDbMidiLink* from = source.As<VekDbMidiLink>();
  return tree_->CreateItemRow(
      *this,
      VekDbMidiLink(this, from->auteur, from->copyright, from->commentaire, from->source,
                    from->date_creation, from->date_modification, patch_id),
      name, VekDbTree::eMidiLink, parent_id, false);
}
