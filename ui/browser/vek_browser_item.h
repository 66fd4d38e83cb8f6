#pragma once
// One row of the library browser's tree, bound to one library tree node: its text and icons by
// kind, whether it opens, may be renamed, deleted or moved, its expanded state kept in the
// library, its children built when it opens, the rename of its node after a label edit, and the
// drops of library rows onto it (a move, or with Ctrl held a copy).
//
// The toolkit's two container questions are answered as the tree needs them: HasChildren says
// whether the node is a container by its kind (what may hold rows, an empty folder included),
// IsContainer whether it holds rows in the library now.

#include "kiv/controls/kiv_tree_view_item.h"
#include "library/kiv_db_row.h"
#include "library/vek_db_tree.h"

class VekBrowser;
class VekDb;
class VekImport;

class VekBrowserItem : public KivTreeViewItem {
 public:
  VekBrowserItem(VekBrowser* browser, KivTreeView* tree_view, const KivDbRowPtr& row,
                 VekDb* database, VekBrowserItem* parent_item, VekImport* importer);
  ~VekBrowserItem() override;

  KivDbRowPtr GetRow() const { return row_; }
  VekDbTree& Node() const { return *row_.As<VekDbTree>(); }
  // Whether the node lies directly under the browser's root (such rows stay where they are).
  bool IsTopLevel() const;

  bool IsExpanded() override;
  bool IsEditable() override;
  bool CanDelete() override { return IsEditable(); }
  bool HasChildren() override;
  bool IsContainer() override;
  bool CanAccept(KivTreeViewItem* item) override;
  void GetText(std::string& text) override;
  int GetImageIndex() override;
  int GetSelectedImageIndex() override;
  void OnExpand() override;
  void SetCollapsed() override;
  void Rename(const char* text) override;
  int QueryDrop(KivDataObject* data) override;
  int Drop(KivDataObject* data) override;

  // The icons of a kind (indexes into the tree's icons; -1 for none).
  static int ImageOfKind(int kind);
  static int SelectedImageOfKind(int kind);

 private:
  // The rows a drop carries when they are this library's (none otherwise), and whether the drop
  // copies (Ctrl held) rather than moves.
  bool DroppedRows(KivDataObject* data, std::list<KivDbRowPtr>& rows);
  // Whether the data carries another library's rows with their exchange document.
  bool CarriesAnotherLibrarysRows(KivDataObject* data);
  static bool CopyRequested();

  VekDb* database_;
  KivDbRowPtr row_;
  VekBrowser* browser_;
  VekImport* importer_;
};
