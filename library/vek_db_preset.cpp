/*
 * Stores presets and names them through the library tree. The texts and dates are handled by the
 * VekDbAuthoredRow base, and this row adds the id of its owner and a pointer to its table, through
 * which it reaches the tree. Create and Copy build an unstored row and pass it to the tree table
 * together with the data of its node.
 */
#include "library/vek_db_preset.h"

#include "library/vek_db_tree.h"

namespace {

TKivDbColumn<VekDbPreset, std::string> preset_auteur("auteur", &VekDbPreset::auteur);
TKivDbColumn<VekDbPreset, std::string> preset_copyright("copyright", &VekDbPreset::copyright);
TKivDbColumn<VekDbPreset, std::string> preset_commentaire("commentaire",
                                                          &VekDbPreset::commentaire);
TKivDbColumn<VekDbPreset, std::string> preset_source("source", &VekDbPreset::source);
TKivDbColumn<VekDbPreset, std::tm> preset_date_creation("date_creation",
                                                        &VekDbPreset::date_creation);
TKivDbColumn<VekDbPreset, std::tm> preset_date_modification("date_modification",
                                                            &VekDbPreset::date_modification);
TKivDbColumn<VekDbPreset, int> preset_id_patch("id_patch", &VekDbPreset::id_patch);

}  // namespace

// The unchecked cast requires a VekDbPresetTable; GetName later relies on this pointer to reach
// the tree.
VekDbPreset::VekDbPreset(KivDbTable* table, int id)
    : VekDbAuthoredRow(table, id), preset_table(static_cast<VekDbPresetTable*>(table)) {}

VekDbPreset::VekDbPreset(KivDbTable* table, const std::string& author,
                         const std::string& copyright_text, const std::string& comment,
                         const std::string& source_text, const std::tm& creation,
                         const std::tm& modification, int patch_id)
    : VekDbAuthoredRow(table, author, copyright_text, comment, source_text, creation,
                       modification),
      preset_table(static_cast<VekDbPresetTable*>(table)),
      id_patch(patch_id) {}

// The row has no name column, so the name is looked up by kind and item id. With no such node, the
// result is an empty string.
void VekDbPreset::GetName(std::string& out) const {
  out = preset_table->Tree().GetItemName(VekDbTree::ePreset, GetId());
}

void VekDbPreset::SetPatch(int patch_id) {
  // An unchanged owner costs no write to the database.
  if (patch_id == id_patch) return;
  id_patch = patch_id;
  UpdateColumn("id_patch");
}

VekDbPresetTable::VekDbPresetTable(KivDb* db, VekDbTreeTable* tree)
    : TKivDbTable<VekDbPreset>(db, "Preset", "id_preset"), tree_(tree) {
  AddColumn(&preset_auteur);
  AddColumn(&preset_copyright);
  AddColumn(&preset_commentaire);
  AddColumn(&preset_source);
  AddColumn(&preset_date_creation);
  AddColumn(&preset_date_modification);
  AddColumn(&preset_id_patch);
}

KivDbRowPtr VekDbPresetTable::Create(int parent_id, const std::string& name,
                                     const std::string& author, const std::string& copyright,
                                     const std::string& comment, const std::string& source,
                                     const std::tm& creation, const std::tm& modification,
                                     int patch_id, const VekDbReplacement& replacement) {
  // The replacement travels with the name and parent because it is valid for just that pair; the
  // default one replaces nothing.
  return tree_->CreateItemRow(*this,
                              VekDbPreset(this, author, copyright, comment, source, creation,
                                          modification, patch_id),
                              name, VekDbTree::ePreset, parent_id, false, replacement);
}

// Texts and dates come from the source, but the owner comes from the caller, so a preset of patch
// 3 can be copied to patch 8 without a later SetPatch. The source must hold a preset.
KivDbRowPtr VekDbPresetTable::Copy(int parent_id, const KivDbRowPtr& source,
                                   const std::string& name, int patch_id) {
  const VekDbPreset* from = source.As<VekDbPreset>();
  return tree_->CreateItemRow(
      *this,
      VekDbPreset(this, from->auteur, from->copyright, from->commentaire, from->source,
                  from->date_creation, from->date_modification, patch_id),
      name, VekDbTree::ePreset, parent_id, true);
}
