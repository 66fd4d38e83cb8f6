#pragma once
// MIDI link maps: the texts that link MIDI controllers to an instrument's parameters.

#include <string>

#include "library/kiv_db_typed_table.h"
#include "library/vek_db_replacement.h"
#include "library/vek_db_authored_row.h"

class VekDbMidiLinkTable;
class VekDbTreeTable;

class VekDbMidiLink : public VekDbAuthoredRow {
 public:
  VekDbMidiLink(KivDbTable* table, int id);
  VekDbMidiLink(KivDbTable* table, const std::string& author, const std::string& copyright,
                const std::string& comment, const std::string& source, const std::tm& creation,
                const std::tm& modification, int patch_id);

  // The name of its tree node (type 12).
  void GetName(std::string& out) const;
  // Stores the owning instrument's Patch id (0 for none) when it changes; the modification date
  // is not touched.
  void SetPatch(int patch_id);

  VekDbMidiLinkTable* midi_link_table;
  int id_patch = 0;
};

class VekDbMidiLinkTable : public TKivDbTable<VekDbMidiLink> {
 public:
  VekDbMidiLinkTable(KivDb* db, VekDbTreeTable* tree);

  // Stores the map and its node as one unit of work. With the user's confirmation for this
  // store, a map of that name there is replaced.
  KivDbRowPtr Create(int parent_id, const std::string& name, const std::string& author,
                     const std::string& copyright, const std::string& comment,
                     const std::string& source, const std::tm& creation,
                     const std::tm& modification, int patch_id,
                     const VekDbReplacement& replacement = VekDbReplacement());
  KivDbRowPtr Copy(int parent_id, const KivDbRowPtr& source, const std::string& name,
                   int patch_id);

  VekDbTreeTable& Tree() const { return *tree_; }

 private:
  VekDbTreeTable* tree_;
};
