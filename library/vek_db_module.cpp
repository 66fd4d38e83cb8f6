#include "library/vek_db_module.h"

#include "kiv/kiv_utf8_converter.h"
#include "library/vek_db_tree.h"

namespace {

TKivDbColumn<VekDbModule, std::string> module_nom_interne("nom_interne",
                                                          &VekDbModule::nom_interne);
TKivDbColumn<VekDbModule, std::string> module_categorie("categorie", &VekDbModule::categorie);

}  // namespace

VekDbModule::VekDbModule(KivDbTable* table, int id) : KivDbRow(table, id) {}

VekDbModule::VekDbModule(KivDbTable* table, const std::string& internal_name,
                         const std::string& category, bool category_is_utf8)
    : KivDbRow(table), nom_interne(internal_name) {
  if (category_is_utf8) {
    categorie = category;
  } else {
    KivUTF8Converter::Instance().AnsiToUtf8(category, categorie);
  }
}

VekDbModuleTable::VekDbModuleTable(KivDb* db, VekDbTreeTable* tree)
    : TKivDbTable<VekDbModule>(db, "Module", "id_module"), tree_(tree) {
  AddColumn(&module_nom_interne);
  AddColumn(&module_categorie);
}

KivDbRowPtr VekDbModuleTable::Create(int parent_id, const std::string& name,
                                     const std::string& internal_name,
                                     const std::string& category, bool category_is_utf8) {
  KivDbTransaction transaction(*GetDb());
  KivDbRowPtr module = Insert(VekDbModule(this, internal_name, category, category_is_utf8));
  if (!module) throw KivDbException(1, "the new module could not be read back");
  tree_->CreateItem(name, VekDbTree::eModule, module->GetId(), parent_id, false, false);
  transaction.Commit();
  return module;
}

KivDbRowPtr VekDbModuleTable::GetByInternalName(const std::string& internal_name) {
  return GetFirstWhereEquals("nom_interne", KivDbValue::Text(internal_name));
}
