#pragma once
// Patches: instruments and the sub-patches that instruments include, named by their tree node.

#include <list>
#include <string>

#include "library/kiv_db_typed_table.h"
#include "library/vek_db_authored_row.h"

class VekDbPatchTable;
class VekDbTreeTable;
class VekDbMidiLinkTable;
class VekDbPresetTable;
class VekDbPatchLinkTable;

class VekDbPatch : public VekDbAuthoredRow {
 public:
  VekDbPatch(KivDbTable* table, int id);
  VekDbPatch(KivDbTable* table, const std::string& author, const std::string& copyright,
             const std::string& comment, const std::string& source, const std::tm& creation,
             const std::tm& modification, bool is_subpatch, int inputs, int outputs,
             int default_preset_id, int default_midi_link_id);

  // The name of its tree node (a sub-patch's or an instrument's).
  void GetName(std::string& out) const;

  // Null when none is set or the row no longer exists.
  KivDbRowPtr GetDefaultPreset() const;
  KivDbRowPtr GetDefaultMidiLink() const;
  // Stores the row's id, or 0 for null; the modification date is not touched.
  void SetDefaultPreset(const KivDbRowPtr& preset);
  void SetDefaultMidiLink(const KivDbRowPtr& midi_link);

  void AddSubPatchLink(const KivDbRowPtr& subpatch);
  // Rebuilds this patch's links from the "#include" lines of its text; the names of included
  // sub-patches the library lacks go to the list (folded). True when every include resolved.
  bool RebuildSubPatchLinks(std::list<std::string>& missing);

  VekDbPatchTable* patch_table;
  bool subpatch = false;
  int nombre_entrees = 0;
  int nombre_sorties = 0;
  int id_preset_defaut = 0;
  int id_midi_link_defaut = 0;
};

class VekDbPatchTable : public TKivDbTable<VekDbPatch> {
 public:
  VekDbPatchTable(KivDb* db, VekDbTreeTable* tree, VekDbMidiLinkTable* midi_links,
                  VekDbPresetTable* presets, VekDbPatchLinkTable* patch_links);

  // Stores the patch and its tree node (type 10 for a sub-patch, else 7) as one unit of work.
  KivDbRowPtr Create(int parent_id, const std::string& name, const std::string& author,
                     const std::string& copyright, const std::string& comment,
                     const std::string& source, const std::tm& creation,
                     const std::tm& modification, bool is_subpatch, int inputs, int outputs,
                     int default_preset_id, int default_midi_link_id);
  // A patch with the source's texts, dates, kind and counts, no defaults, its sub-patch links
  // rebuilt, and its expanded node.
  KivDbRowPtr Copy(int parent_id, const KivDbRowPtr& source, const std::string& name);

  // A deleted patch takes every link in which it is the user or the sub-patch with it.
  void OnDeleteRecord(int id) override;

  VekDbTreeTable& Tree() const { return *tree_; }
  VekDbMidiLinkTable& MidiLinks() const { return *midi_links_; }
  VekDbPresetTable& Presets() const { return *presets_; }
  VekDbPatchLinkTable& PatchLinks() const { return *patch_links_; }

 private:
  VekDbTreeTable* tree_;
  VekDbMidiLinkTable* midi_links_;
  VekDbPresetTable* presets_;
  VekDbPatchLinkTable* patch_links_;
};
