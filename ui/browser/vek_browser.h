#pragma once
// The library browser: the instrument window's pane that shows the library tree below the
// instrument's row and through which the user opens, renames, copies, pastes, drags, deletes,
// imports and exports library items, makes folders and asks for an item's information. It keeps
// the tree in step with the library by observing the tree table's row messages, answers the
// library commands of the command table and offers its own context menu. Opening a row is the
// window's: the browser sends a VekOpenDbRowCmd up the command chain.
//
// Rows travel on the clipboard and in drags twice: as their ids marked with the library's
// identity ("DABA") and as an exchange document ("QXML"). Ids of this library are pasted or
// dropped as rows; data of another library arrives through its exchange document, as copies
// in a new folder under the imports folder.
//
// Deleting asks first, takes the selected rows with everything below them as one unit of work,
// and answers only while the browser holds the focus (a stray Delete in the panel deletes
// nothing). GUI thread only.
//
// Other instances (of this process or another) change the library file too, and nothing tells
// the browser: when it becomes visible, gains the focus or is used, it reads the tree again if
// the file changed since it last read it, keeping what was selected.

#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kiv/controls/kiv_tree_view.h"
#include "kiv/core/kiv_msg.h"
#include "kiv/gui/kiv_active_rect.h"
#include "library/kiv_db_row.h"
#include "library/vek_exchange_writer.h"
#include "library/vek_import.h"

class Vek;
class VekBrowserItem;
class VekDb;
class VekDbTree;
class VekDbTreeTable;

// The item information dialog, for the window, the library and the row; true when it changed
// something. Whoever provides the dialog installs it (none: the Info command is unavailable).
using VekItemInfoDialog = std::function<bool(KivWindowHandle, VekDb*, const KivDbRowPtr&)>;

class VekBrowser : public KivActiveRect, public KivObserver, public VekImportBrowser {
 public:
  // The tree view's user id.
  static constexpr int kTreeViewId = 4300;

  VekBrowser();
  ~VekBrowser() override;

  bool Create(KivActiveRect* parent, const KivPoint& position, const KivSize& size, Vek* vek,
              VekDb* database, const KivDbRowPtr& root_row, VekImport* importer,
              const char* name);
  void Destroy() override;
  bool OnSize(int kind) override;

  // Whether the command is one of the library's (the browser answers and executes it).
  static bool IsBrowserCommand(int command_id);
  bool QueryCommand(int command_id, std::string& label, bool& checkable, bool& checked) override;
  bool DoCommand(int command_id) override;
  bool HasContextMenu(const KivPoint& point) override { return true; }
  bool GetContextMenu(const KivPoint& point, std::vector<int>& command_ids) override;
  bool Notify(const KivNotification& notification) override;
  void OnMessage(const KivMsg& message) override;

  // Opens the row's ancestors, shows and selects the row.
  void RevealRow(const KivDbRowPtr& row) override;
  // Rebuilds the children of the item (null: the top level).
  void RefreshChildren(VekBrowserItem* item);
  // Deletes the row, everything below it and the records they stand for, as one unit of work;
  // false (after a warning, the library and the tree as they were) when the library refused.
  bool DeleteRowRecursively(const KivDbRowPtr& row);
  bool DeleteRowsRecursively(const std::vector<KivDbRowPtr>& rows);

  // The tree's scroll position, kept between two openings of the window.
  KivPoint GetTreeScroll();
  void SetTreeScroll(const KivPoint& scroll);

  // The rows of a "DABA" text that belong to this library and still exist, in order.
  std::list<KivDbRowPtr> RowsFromIdText(const std::string& text);
  // Whether rows offered with these ids (none when `has_ids` is false) are another library's:
  // they can only come as copies made from their exchange document.
  bool IsOfAnotherLibrary(bool has_ids, const std::string& ids) const;
  // This browser's "DABA" text of the rows.
  std::string IdTextOf(const std::list<KivDbRowPtr>& rows);
  // The exchange document of the rows (empty when it cannot be written).
  std::string ExchangeTextOf(const std::list<KivDbRowPtr>& rows);
  // Stores an exchange document of another library in a new folder under the imports folder
  // and shows it; false (reported) when nothing was stored.
  bool PasteExchangeText(const std::string& text);

  // The item of a tree row shown now (null when the row is not shown).
  VekBrowserItem* FindItem(int row_id) const;
  const KivDbRowPtr& GetRootRow() const { return root_row_; }
  VekDb* GetDatabase() const { return database_; }
  KivTreeView* GetTreeView() { return &tree_view_; }
  // Kept by the items: every item in the tree view by its row's id.
  void EnterItem(int row_id, VekBrowserItem* item) { item_map_[row_id] = item; }
  void LeaveItem(int row_id, VekBrowserItem* item);

  // The selected rows, top to bottom.
  std::list<KivDbRowPtr> SelectedRows();
  // Whether the keyboard focus is in the browser (its tree or its label edit).
  bool HoldsFocus();
  // Whether a row's label is being edited in the tree.
  bool IsEditingLabel() { return tree_view_.GetNativeWindow() && tree_view_.IsEditingLabel(); }

  static void SetItemInfoDialog(VekItemInfoDialog dialog);

  // Reads the tree again when another instance changed the library file since it was last
  // read, keeping the selection and the scroll position; true when it did.
  bool CatchUp();
  // The next tick of the window's timer catches up (the browser gained the focus: a click on a
  // row that is being handled must find its row).
  void CatchUpSoon() { catch_up_due_ = true; }
  // Called by the window's timer: catches up when that is due or the browser became visible.
  void OnWindowTimer(bool visible);
  // Tells the user why a rename failed; the tree catches up soon.
  void ReportRenameFailure(const std::string& shown_name, const std::exception& failure);
  // Stores whether the folder is shown open, when that changed (the browser, if any, catches up
  // when another instance deleted the folder).
  static void StoreExpanded(VekBrowser* browser, VekDbTree& node, bool expanded);

 private:
  bool QueryLibraryCommand(int command_id, std::string& label);
  // CatchUp, where a failure to read leaves the tree as it is shown.
  void CatchUpBeforeUse();
  // Whether its items are in use (a label edit or a drag of this browser's): no catching up.
  bool IsInUse();
  void Copy();
  bool Paste();
  void DeleteSelection();
  void NewFolder();
  void Export();
  void Import();
  void OpenRow(const KivDbRowPtr& row);
  bool OnOpenItem(VekBrowserItem* item);
  bool BeginDrag(KivDataObject* data, int index);
  void EndDrag();
  bool ProcessPendingRefreshes();
  void OnRowAdded(const KivDbRowPtr& row);
  std::vector<KivTreeViewItem*> BuildItems(VekBrowserItem* parent,
                                           const std::list<KivDbRowPtr>& rows);
  // Rebuilds the container that shows the row (the top level for rows under the root).
  void RefreshParentOf(int parent_id);
  KivWindowHandle Owner();
  int SelectedCount();

  Vek* vek_ = nullptr;
  KivDbRowPtr root_row_;
  VekDb* database_ = nullptr;
  VekDbTreeTable* tree_table_ = nullptr;
  KivTreeView tree_view_;
  VekExchangeWriter exchange_writer_;
  VekImport* importer_ = nullptr;
  std::vector<KivDbRowPtr> drag_selection_;
  bool ready_ = false;
  std::map<int, VekBrowserItem*> item_map_;
  std::set<int> pending_containers_;
  KivPoint kept_scroll_;
  // The library file's data version when the tree was last read (-1: never).
  int64_t read_version_ = -1;
  bool catch_up_due_ = false;
  bool was_visible_ = false;
};
