#pragma once
// The module types known to the library, named by their node in the tree.

#include <string>

#include "library/kiv_db_typed_table.h"

class VekDbTreeTable;

class VekDbModule : public KivDbRow {
 public:
  VekDbModule(KivDbTable* table, int id);
  VekDbModule(KivDbTable* table, const std::string& internal_name, const std::string& category);

  std::string nom_interne;
  std::string categorie;
};

class VekDbModuleTable : public TKivDbTable<VekDbModule> {
 public:
  VekDbModuleTable(KivDb* db, VekDbTreeTable* tree);

  // Stores the module and its tree node (type 8) as one unit of work.
  KivDbRowPtr Create(int parent_id, const std::string& name, const std::string& internal_name,
                     const std::string& category);
  // The first module whose internal name is exactly the name.
  KivDbRowPtr GetByInternalName(const std::string& internal_name);

 private:
  VekDbTreeTable* tree_;
};
