#pragma once
// Which patch uses which sub-patch. Links carry no tree node.

#include "library/kiv_db_typed_table.h"

class VekDbPatchLink : public KivDbRow {
 public:
  VekDbPatchLink(KivDbTable* table, int id) : KivDbRow(table, id) {}
  VekDbPatchLink(KivDbTable* table, int patch_id, int subpatch_id)
      : KivDbRow(table), id_patch(patch_id), id_subpatch(subpatch_id) {}

  int id_patch = 0;
  int id_subpatch = 0;
};

class VekDbPatchLinkTable : public TKivDbTable<VekDbPatchLink> {
 public:
  explicit VekDbPatchLinkTable(KivDb* db);

  // Stores the pair once: an equal pair is deleted first.
  KivDbRowPtr Create(int patch_id, int subpatch_id);
  // The links whose user is the patch / that use the sub-patch.
  void GetByPatch(int patch_id, std::list<KivDbRowPtr>& out);
  void GetBySubPatch(int subpatch_id, std::list<KivDbRowPtr>& out);
  void DeleteByPatch(int patch_id);
  void DeleteByPatchAndSubPatch(int patch_id, int subpatch_id);
  // Every link in which the patch is the user or the used sub-patch.
  void DeleteByPatchOrSubPatch(int id);
};
