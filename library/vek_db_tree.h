#pragma once
// The library tree: one node (a row of "Arbre") for every stored item and every folder, with the
// item's display name, its kind, the id of its row in the item's own table and its parent node.
// Names are UTF-8 wherever they go in or come out, as they are stored; they are compared by their
// folded form (KivUTF8Converter::FoldUtf8).

#include <list>
#include <ostream>
#include <string>

#include "kiv/core/kiv_msg.h"
#include "library/kiv_db_typed_table.h"
#include "library/vek_db_replacement.h"

class VekDb;
class VekDbTreeTable;

class VekDbTree : public KivDbRow {
 public:
  enum EType {
    eRoot = 1,
    ePatchFolder = 2,
    eModuleFolder = 3,
    eLibraryFolder = 4,
    eContainer5 = 5,  // counted as a container, no other use
    eImportsFolder = 6,
    eInstrument = 7,
    eModule = 8,
    ePreset = 9,
    eLibrary = 10,  // a sub-patch
    eSoundFile = 11,
    eMidiLink = 12,
    eFolder = 13,
    eUnused14 = 14,
    ePerformanceFolder = 15,
    ePerformance = 16,
    eHiddenPresetsFolder = 17,
  };

  // Whether a stored kind is one of the enumeration's (a library may hold others, which are
  // never read into a node).
  static bool IsKnownKind(int kind) { return kind >= eRoot && kind <= eHiddenPresetsFolder; }

  VekDbTree(KivDbTable* table, int id);
  // A new node, not yet stored.
  VekDbTree(KivDbTable* table, const std::string& name, EType kind, int item, int parent,
            bool expanded);

  void GetName(std::string& out) const { out = nom; }
  const std::string& GetName() const { return nom; }
  const std::string& GetFoldedName() const { return nom_minuscule; }
  // Whether the argument is this node's name, case folded.
  bool HasName(const std::string& name) const;

  EType GetType() const { return type; }
  int GetItem() const { return item; }
  int GetParentId() const { return parent; }
  bool IsExpanded() const { return ouvert; }
  bool IsLocked() const { return locked; }
  void SetLocked(bool value) { locked = value; }

  bool IsContainer() const;
  bool IsExpandedContainer() const { return IsContainer() && ouvert; }
  bool IsInModuleFolder() const;
  bool IsEditable() const;

  KivDbRowPtr GetParent() const;
  void GetChildren(std::list<KivDbRowPtr>& out) const;

  // SetParent stores and announces a change only, and refuses (throws) a move that would put a
  // node deeper than VekDbTreeTable::kMaxDepth; the others store every time.
  void SetParent(int id);
  void SetItem(int value);
  void SetType(EType kind);
  void SetExpanded(bool expanded);

  // Renames the node; a sub-patch's users are rewritten to the new name. With the confirmation
  // the user gave for this rename (ValidateChildName), a sibling of that name is deleted with its
  // item in the same unit of work.
  void Rename(const std::string& new_name, const VekDbReplacement& replacement = {});

  // Asked on a container before a child of the kind gets the name. When the user confirms
  // replacing a same-named preset or MIDI link map, the confirmation goes to `replacement`, for
  // the one store the caller makes of that name: the store carries it out, and a failed or
  // abandoned save, or any other store, loses nothing.
  bool ValidateChildName(const std::string& name, EType kind, bool silent,
                         VekDbReplacement* replacement);

  // The names from below the root down to this node, each XML-escaped and followed by
  // "<separator/>"; nothing for the root.
  void WritePath(std::ostream& out) const;
  // The nearest instrument, module or sub-patch at or above the node (null when none).
  static KivDbRowPtr GetOwner(const KivDbRowPtr& node);
  // The name of the nearest instrument, module or sub-patch at or above the node, else "Unknown".
  static std::string GetOwnerName(const KivDbRowPtr& node);

  // Stored members.
  VekDbTreeTable* tree_table;
  std::string nom;
  std::string nom_minuscule;
  EType type = eRoot;
  int item = 0;
  int parent = 0;
  bool ouvert = false;
  bool locked = false;  // memory only

 private:
  void RenameSubPatchReferences(const std::string& old_name, const std::string& new_name);
};

template <>
struct KivDbCodec<VekDbTree::EType> {
  // A kind outside the enumeration reads as 0, which is no kind (the tree table never reads such
  // a node).
  static void Parse(const char* text, VekDbTree::EType* value);
  static std::string Literal(VekDbTree::EType value) { return std::to_string(value); }
  static KivDbValue Bind(VekDbTree::EType value) { return KivDbValue::Integer(value); }
};

// Sent by a node after a rename.
class VekDbRenameMsg : public KivMsgOf<VekDbRenameMsg> {
 public:
  VekDbRenameMsg(std::string old_name, std::string new_name, VekDbTree::EType kind, int node_id,
                 int item_id)
      : old_name(std::move(old_name)),
        new_name(std::move(new_name)),
        kind(kind),
        node_id(node_id),
        item_id(item_id) {}

  std::string old_name;
  std::string new_name;
  VekDbTree::EType kind;
  int node_id;
  int item_id;
};

// Sent by a node after it moved to another parent.
class VekDbParentChangedMsg : public KivMsgOf<VekDbParentChangedMsg> {
 public:
  VekDbParentChangedMsg(int node_id, int old_parent, int new_parent)
      : node_id(node_id), old_parent(old_parent), new_parent(new_parent) {}
  int node_id;
  int old_parent;
  int new_parent;
};

class VekDbTreeTable : public TKivDbTable<VekDbTree> {
 public:
  // A node lies at most this many levels below the root (whose children are at level 1): a new
  // node or a move that would go deeper is refused, so that an exchange document of any branch
  // nests within what the reader takes (kVekExchangeMaxDepth).
  static constexpr int kMaxDepth = 127;

  explicit VekDbTreeTable(VekDb* db);

  // How many levels the node lies below the root (the root 0; a chain that reaches no root, or
  // loops, counts as deeper than kMaxDepth once it is that long).
  int LevelOf(int node_id);
  // How many levels the deepest node below the node lies below it (0 without children).
  int HeightBelow(int node_id);
  // Throws when a node of that height below it would end deeper than kMaxDepth under the parent.
  void CheckDepth(int parent_id, int height);
  // Throws KivDbRowGone when no node of the id is stored (0, the roots' parent, always is).
  void RequireStoredParent(int parent_id);

  VekDb& GetVekDb() const { return *vek_db_; }

  void GetChildren(int parent_id, std::list<KivDbRowPtr>& out);
  // The children, then the descendants of each container child in turn; a node is listed once
  // even when the stored parents form a cycle.
  void GetDescendants(int parent_id, std::list<KivDbRowPtr>& out);
  int CountChildren(int parent_id);
  KivDbRowPtr GetChildByName(int parent_id, const std::string& name);
  void FindByTypeAndName(VekDbTree::EType kind, const std::string& name,
                         std::list<KivDbRowPtr>& out);
  KivDbRowPtr GetByTypeAndItem(VekDbTree::EType kind, int item);
  // The name of an item's node (empty when it has none).
  std::string GetItemName(VekDbTree::EType kind, int item);
  KivDbRowPtr GetFirstOfType(VekDbTree::EType kind);
  KivDbRowPtr GetRoot() { return GetFirstOfType(VekDbTree::eRoot); }
  KivDbRowPtr GetModuleFolderRoot() { return GetFirstOfType(VekDbTree::eModuleFolder); }
  KivDbRowPtr GetImportsRoot() { return GetFirstOfType(VekDbTree::eImportsFolder); }
  KivDbRowPtr GetPerformancesRoot() { return GetFirstOfType(VekDbTree::ePerformanceFolder); }
  KivDbRowPtr GetHiddenPresetsRoot() { return GetFirstOfType(VekDbTree::eHiddenPresetsFolder); }

  void DeleteChildren(int parent_id);
  // Deletes every node below the parent (the parent stays; item rows are not touched).
  void DeleteSubtree(int parent_id);

  // The key names are compared by (the folded name stored beside each name).
  static std::string Fold(const std::string& name);

  // Makes the name unique among the parent's children by appending " 2", " 3", ... to it.
  void MakeUniqueName(std::string& name, int parent_id, bool always);

  using Replacement = VekDbReplacement;

  // Stores a new node. When the name is taken by a sibling that is marked deleted, that sibling
  // is brought back for the new item instead; a live sibling is never taken over, unless the
  // user confirmed replacing it for this store.
  KivDbRowPtr CreateItem(const std::string& name, VekDbTree::EType kind, int item, int parent_id,
                         bool expanded, const Replacement& replacement = Replacement());
  KivDbRowPtr CreateCopy(const KivDbRowPtr& source, int parent_id, const std::string& name);
  // Stores a new item row of the table and its node as one unit of work; answers the stored row.
  template <class Row>
  KivDbRowPtr CreateItemRow(TKivDbTable<Row>& table, const Row& row, const std::string& name,
                            VekDbTree::EType kind, int parent_id, bool expanded,
                            const Replacement& replacement = Replacement());

  // Carries out the replacement when the store puts its name under its container and the
  // confirmed sibling is not the node being stored. Part of the caller's unit of work.
  void CarryOutReplacement(const Replacement& replacement, int parent_id,
                           const std::string& folded_name, int stored_id);
  // A child of the parent that holds the folded name while marked deleted (its object still
  // held) still holds it in the file's unique index: its stored row goes now, so that another
  // node can take the name. Part of the caller's unit of work.
  void FreeNameOfDeletedChild(int parent_id, const std::string& folded_name, int stored_id);

 protected:
  // Nodes of a kind outside the enumeration are left out, with a warning.
  bool AcceptsRow(int argc, const char* const* names, const char* const* values,
                  std::string* refusal) const override;
  // After a rollback: a name or a parent that changed back is announced as a rename or a move.
  void AnnounceReloaded(KivDbRow& row, const std::vector<const char*>& columns,
                        const std::vector<KivDbValue>& old_values) override;

 private:
  // The parent's child of that folded name, also when it is marked deleted.
  KivDbRowPtr GetChildIncludingDeleted(int parent_id, const std::string& folded_name);
  // Brings a node marked deleted back for a new item (the caller's unit of work undoes it all
  // on failure).
  void Revive(VekDbTree& node, VekDbTree::EType kind, int item, bool expanded);

  VekDb* vek_db_;
};

template <class Row>
KivDbRowPtr VekDbTreeTable::CreateItemRow(TKivDbTable<Row>& table, const Row& row,
                                          const std::string& name, VekDbTree::EType kind,
                                          int parent_id, bool expanded,
                                          const Replacement& replacement) {
  KivDbTransaction transaction(*GetDb());
  KivDbRowPtr stored = table.Insert(row);
  if (!stored) {
    throw KivDbException(1, std::string("a new row of ") + table.GetTableName() +
                                " could not be read back");
  }
  CreateItem(name, kind, stored->GetId(), parent_id, expanded, replacement);
  transaction.Commit();
  return stored;
}
