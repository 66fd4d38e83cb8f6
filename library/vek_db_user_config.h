#pragma once
// A small key-value store of texts the application keeps in the library: one row per
// configuration type (the key), with a subtype and the text.

#include <string>

#include "library/kiv_db_typed_table.h"

class VekDbUserConfig : public KivDbRow {
 public:
  // A stored row carries its type as its id.
  VekDbUserConfig(KivDbTable* table, int id) : KivDbRow(table, id), id_type(id) {}
  VekDbUserConfig(KivDbTable* table, int type, int subtype, const std::string& data);

  void GetData(std::string& out) const { out = data; }
  // Stores the text.
  void SetData(const std::string& text);

  int id_type = 0;
  int id_subtype = 0;
  std::string data;
};

class VekDbUserConfigTable : public TKivDbTable<VekDbUserConfig> {
 public:
  // The known rows: (2, 2) the last preset text of the document, (3, 1) the MIDI program bank.
  static constexpr int kLastPresetType = 2;
  static constexpr int kLastPresetSubtype = 2;
  static constexpr int kMidiBankType = 3;
  static constexpr int kMidiBankSubtype = 1;

  explicit VekDbUserConfigTable(KivDb* db);

  KivDbRowPtr Create(int type, int subtype, const std::string& data);
  KivDbRowPtr GetByKey(int type, int subtype);

  // The setters keep one row per type, updated in place whatever subtype it had.
  void SetLastPresetText(const std::string& text);
  void GetLastPresetText(std::string& out);
  void SetMidiBankText(const std::string& text);
  void GetMidiBankText(std::string& out);

 private:
  void Store(int type, int subtype, const std::string& text);
  void Load(int type, int subtype, std::string& out);
};
