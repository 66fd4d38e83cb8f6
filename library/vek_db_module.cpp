/*
 * Stores module types as rows of an internal name and a category, each created through the tree
 * together with the node that names it, and finds them again by internal name.
 */
#include "library/vek_db_module.h"

#include "library/vek_db_tree.h"

namespace {

TKivDbColumn<VekDbModule, std::string> module_nom_interne("nom_interne",
                                                          &VekDbModule::nom_interne);
TKivDbColumn<VekDbModule, std::string> module_categorie("categorie", &VekDbModule::categorie);

}  // namespace

VekDbModule::VekDbModule(KivDbTable* table, int id) : KivDbRow(table, id) {}

VekDbModule::VekDbModule(KivDbTable* table, const std::string& internal_name,
                         const std::string& category)
    : KivDbRow(table), nom_interne(internal_name), categorie(category) {}

VekDbModuleTable::VekDbModuleTable(KivDb* db, VekDbTreeTable* tree)
    : TKivDbTable<VekDbModule>(db, "Module", "id_module"), tree_(tree) {
  AddColumn(&module_nom_interne);
  AddColumn(&module_categorie);
}

KivDbRowPtr VekDbModuleTable::Create(int parent_id, const std::string& name,
                                     const std::string& internal_name,
                                     const std::string& category) {
  // The display name goes to the node and not into the row, which keeps only the internal name and
  // category.
  return tree_->CreateItemRow(*this, VekDbModule(this, internal_name, category), name,
                              VekDbTree::eModule, parent_id, false);
}

KivDbRowPtr VekDbModuleTable::GetByInternalName(const std::string& internal_name) {
  // This searches the row's own column and not the tree, so the node's name plays no part in the
  // match.
  return GetFirstWhereEquals("nom_interne", KivDbValue::Text(internal_name));
}
