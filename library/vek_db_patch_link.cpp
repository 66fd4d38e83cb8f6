/*
 * Stores which patch uses which sub-patch, as rows of two ids, and finds or deletes them by one id
 * or by both. The file-level column objects tie a database column to a member of the row; the
 * table's constructor registers them, and the criteria name the same columns as text.
 */
#include "library/vek_db_patch_link.h"

namespace {

TKivDbColumn<VekDbPatchLink, int> link_id_patch("id_patch", &VekDbPatchLink::id_patch);
TKivDbColumn<VekDbPatchLink, int> link_id_subpatch("id_subpatch", &VekDbPatchLink::id_subpatch);

}  // namespace

VekDbPatchLinkTable::VekDbPatchLinkTable(KivDb* db)
    : TKivDbTable<VekDbPatchLink>(db, "PatchLink", "id_patchlink") {
  AddColumn(&link_id_patch);
  AddColumn(&link_id_subpatch);
}

KivDbRowPtr VekDbPatchLinkTable::Create(int patch_id, int subpatch_id) {
  // Delete and insert share one transaction, so a failed insert does not lose the old link.
  KivDbTransaction transaction(*GetDb());
  DeleteByPatchAndSubPatch(patch_id, subpatch_id);
  KivDbRowPtr link = Insert(VekDbPatchLink(this, patch_id, subpatch_id));
  transaction.Commit();
  return link;
}

void VekDbPatchLinkTable::GetByPatch(int patch_id, std::list<KivDbRowPtr>& out) {
  SelectWhere(KivDbCriteria::Equals("id_patch", patch_id), out);
}

void VekDbPatchLinkTable::GetBySubPatch(int subpatch_id, std::list<KivDbRowPtr>& out) {
  SelectWhere(KivDbCriteria::Equals("id_subpatch", subpatch_id), out);
}

void VekDbPatchLinkTable::DeleteByPatch(int patch_id) {
  DeleteWhere(KivDbCriteria::Equals("id_patch", patch_id));
}

void VekDbPatchLinkTable::DeleteByPatchAndSubPatch(int patch_id, int subpatch_id) {
  DeleteWhere(KivDbCriteria::Equals("id_patch", patch_id).And("id_subpatch", subpatch_id));
}

// With links (3, 7) and (7, 9), the call for 7 deletes both.
void VekDbPatchLinkTable::DeleteByPatchOrSubPatch(int id) {
  DeleteWhere(KivDbCriteria::Equals("id_patch", id).Or("id_subpatch", id));
}
