/*
 * Keeps configuration texts in the UserConfig table, one row per type. The setters go through
 * Store, which finds the row by type alone and inserts or overwrites it in one transaction; the
 * getters go through Load, which needs both type and subtype to match.
 */
#include "library/vek_db_user_config.h"


namespace {

TKivDbColumn<VekDbUserConfig, int> user_config_id_type("id_type", &VekDbUserConfig::id_type);
TKivDbColumn<VekDbUserConfig, int> user_config_id_subtype("id_subtype",
                                                          &VekDbUserConfig::id_subtype);
TKivDbColumn<VekDbUserConfig, std::string> user_config_data("data", &VekDbUserConfig::data);

}  // namespace

VekDbUserConfig::VekDbUserConfig(KivDbTable* table, int type, int subtype,
                                 const std::string& text)
    : KivDbRow(table), id_type(type), id_subtype(subtype), data(text) {}

void VekDbUserConfig::SetData(const std::string& text) {
  // The member is set first because UpdateColumn receives only the column's name, not the new
  // text.
  data = text;
  UpdateColumn("data");
}

VekDbUserConfigTable::VekDbUserConfigTable(KivDb* db)
    : TKivDbTable<VekDbUserConfig>(db, "UserConfig", "id_type") {
  AddColumn(&user_config_id_type);
  AddColumn(&user_config_id_subtype);
  AddColumn(&user_config_data);
}

KivDbRowPtr VekDbUserConfigTable::Create(int type, int subtype, const std::string& text) {
  return Insert(VekDbUserConfig(this, type, subtype, text));
}

KivDbRowPtr VekDbUserConfigTable::GetByKey(int type, int subtype) {
  return GetFirstWhere(KivDbCriteria::Equals("id_type", type).And("id_subtype", subtype));
}

void VekDbUserConfigTable::Store(int type, int subtype, const std::string& text) {
  // One unit: the row another instance stores meanwhile is found and written over, never
  // stored a second time under its key.
  KivDbTransaction unit(*GetDb());
  // The row of the type is written anew, so a deletion still pending on it is dropped.
  if (KivDbRow* pending = FindCachedRow(type, false)) pending->ClearDeleted();
  // The subtype is left out of this lookup, so a row of the type with another subtype is found and
  // reused.
  KivDbRowPtr row = GetById(type);
  VekDbUserConfig* config = row.As<VekDbUserConfig>();
  if (!row) {
    Create(type, subtype, text);
  } else if (config->id_subtype == subtype) {
    config->SetData(text);
  } else {
    // With a row (2, 1) stored, Store(2, 2, text) lands here: subtype and text change together,
    // and a later GetByKey(2, 1) finds nothing.
    config->id_subtype = subtype;
    config->data = text;
    UpdateColumns2(*config, "id_subtype", "data");
  }
  unit.Commit();
}

void VekDbUserConfigTable::Load(int type, int subtype, std::string& out) {
  KivDbRowPtr row = GetByKey(type, subtype);
  if (row) {
    row.As<VekDbUserConfig>()->GetData(out);
  } else {
    // To the caller, a missing row and a stored empty text look the same.
    out.clear();
  }
}

void VekDbUserConfigTable::SetLastPresetText(const std::string& text) {
  Store(kLastPresetType, kLastPresetSubtype, text);
}

void VekDbUserConfigTable::GetLastPresetText(std::string& out) {
  Load(kLastPresetType, kLastPresetSubtype, out);
}

void VekDbUserConfigTable::SetMidiBankText(const std::string& text) {
  Store(kMidiBankType, kMidiBankSubtype, text);
}

void VekDbUserConfigTable::GetMidiBankText(std::string& out) {
  Load(kMidiBankType, kMidiBankSubtype, out);
}
