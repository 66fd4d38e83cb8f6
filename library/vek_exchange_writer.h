#pragma once
// Writes library items as one exchange document: instruments and sub-patches with their
// presets, MIDI link maps, folders and used sub-patches, modules with what is stored under them,
// performances with the items they refer to, and folders with their contents.

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "library/kiv_db_row.h"
#include "library/vek_db_tree.h"

class VekDb;

// One item the user chose, as the library browser shows it: its tree row, whether it is
// selected, and the item it is shown under (null at the top).
class VekExchangeItem {
 public:
  virtual ~VekExchangeItem();
  virtual KivDbRowPtr GetRow() const = 0;
  virtual bool IsSelected() const = 0;
  virtual const VekExchangeItem* GetParentItem() const = 0;
};

class VekExchangeWriter {
 public:
  VekExchangeWriter() = default;
  virtual ~VekExchangeWriter();
  VekExchangeWriter(const VekExchangeWriter&) = delete;
  VekExchangeWriter& operator=(const VekExchangeWriter&) = delete;

  // Writes one complete document for the items, in the order given. Items whose record or tree
  // row is missing are left out. A failed stream keeps its error state for the caller; the
  // writer fails the stream itself rather than nest items deeper than a reader takes
  // (kVekExchangeMaxDepth), which only a library tree deeper than the tree allows can ask for.
  void Write(VekDb& db, const std::vector<const VekExchangeItem*>& items, std::ostream& out);

  // The folder kind name of a tree row ("PatchFolder", "PresetMidiLinkFolder", ... "Unknown").
  static std::string GetFolderKindName(const KivDbRowPtr& row);

 protected:
  // Whether a selected item takes everything below it along: the "Export_Sub_Items" preference
  // of the process registry (true when it is not set).
  virtual bool ReadExportSubItems();

 private:
  // An item that a performance refers to and that is not written yet.
  struct Pending {
    VekDbTree::EType kind;
    int id;
    std::string ref;
    int owner;  // the Patch id of the instrument it is written into, or 0
  };

  // Counts the item elements open while one is written: each item element opens at most one
  // container element above the items in it, and the innermost holds text elements, so items
  // nested n deep keep elements within 2n + 2 levels.
  class Nesting {
   public:
    explicit Nesting(VekExchangeWriter& writer);
    ~Nesting();
    // False when this item would nest too deep: the stream has failed and nothing is written.
    bool Fits() const { return fits_; }

   private:
    VekExchangeWriter& writer_;
    bool fits_;
  };

  static bool HasSelectedAncestor(const VekExchangeItem& item);
  // Writes the item of a tree row of type 7, 8, 9, 10, 12 or 16 (a patch followed by the
  // sub-patches it uses); nothing when its record is missing or the row is of another type. With
  // the presence check the item is written as a dependency of a performance.
  void WriteItem(const KivDbRowPtr& node, bool presence_check);
  void WritePatch(const KivDbRowPtr& record, const KivDbRowPtr& node, bool dependency,
                  bool presence_check);
  // The patch's presets or MIDI link maps, then those of its items that are pending.
  void WriteOwnedItems(const KivDbRowPtr& node, int patch_id, VekDbTree::EType kind,
                       bool dependency);
  void WriteUsedSubPatches(int patch_id);
  void WriteAuthoredItem(const KivDbRowPtr& record, const KivDbRowPtr& node, bool presence_check);
  void WriteModule(const KivDbRowPtr& record, const KivDbRowPtr& node);
  void WritePerformance(const KivDbRowPtr& record, const KivDbRowPtr& node);
  void WriteFolder(const KivDbRowPtr& node);
  void WriteChildFolders(const KivDbRowPtr& node);
  void WritePendingReferences();

  bool IsSelectedRow(int row_id) const { return selected_rows_.count(row_id) != 0; }
  bool TakesChild(int child_id) const { return export_sub_items_ || IsSelectedRow(child_id); }
  // Whether the folder, one of its children or a row in one of its user folders is selected.
  bool HoldsSelectedRow(const KivDbRowPtr& folder);
  // The reference text a performance writes for a linked item (queued when not written yet).
  std::string LinkRef(VekDbTree::EType kind, int id, int owner);
  void TakePending(VekDbTree::EType kind, int id);

  VekDb* db_ = nullptr;
  std::ostream* out_ = nullptr;
  bool export_sub_items_ = true;
  std::set<int> selected_rows_;
  std::set<int> written_patches_;
  std::set<int> walked_subpatches_;
  std::set<int> written_folders_;
  std::map<int, std::string> patch_refs_;
  std::map<int, std::string> preset_refs_;
  std::map<int, std::string> midi_link_refs_;
  std::vector<Pending> pending_;
  size_t item_depth_ = 0;
};
