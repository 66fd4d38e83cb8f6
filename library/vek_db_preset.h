#pragma once
// Presets: the parameter texts of an instrument, named by their node in the library tree.

#include <string>

#include "library/kiv_db_typed_table.h"
#include "library/vek_db_replacement.h"
#include "library/vek_db_authored_row.h"

class VekDbPresetTable;
class VekDbTreeTable;

class VekDbPreset : public VekDbAuthoredRow {
 public:
  VekDbPreset(KivDbTable* table, int id);
  VekDbPreset(KivDbTable* table, const std::string& author, const std::string& copyright,
              const std::string& comment, const std::string& source, const std::tm& creation,
              const std::tm& modification, int patch_id);

  // The name of its tree node.
  void GetName(std::string& out) const;
  // Stores the owner (the Patch or Module id, 0 for none) when it changes; the modification date
  // is not touched.
  void SetPatch(int patch_id);

  VekDbPresetTable* preset_table;
  int id_patch = 0;
};

class VekDbPresetTable : public TKivDbTable<VekDbPreset> {
 public:
  VekDbPresetTable(KivDb* db, VekDbTreeTable* tree);

  // Stores the preset and its tree node (type 9) under the parent as one unit of work; with the
  // user's confirmation for this store, a preset of that name there is replaced.
  KivDbRowPtr Create(int parent_id, const std::string& name, const std::string& author,
                     const std::string& copyright, const std::string& comment,
                     const std::string& source, const std::tm& creation,
                     const std::tm& modification, int patch_id,
                     const VekDbReplacement& replacement = VekDbReplacement());
  // A preset with the source's texts and dates, owned by the patch, and its expanded node.
  KivDbRowPtr Copy(int parent_id, const KivDbRowPtr& source, const std::string& name,
                   int patch_id);

  VekDbTreeTable& Tree() const { return *tree_; }

 private:
  VekDbTreeTable* tree_;
};
