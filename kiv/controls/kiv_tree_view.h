#pragma once
// The system tree-view control as a toolkit control (Windows build). Rows are KivTreeViewItem
// objects supplied by the owner; the tree maps the native notifications to the rows' virtual
// operations, sorts rows (leading numbers by value, then the user's locale), renames rows in
// place, and runs drag and drop with the toolkit's data objects. A multi-selection tree keeps a
// selection of its own on top of the native single selection: Shift and Ctrl clicks, Shift with
// the arrow and page keys, and a click on a selected label that renames it after the
// double-click time.
//
// To its parent it reports 0x3000 (the selection changed), 0x3001 (open a row: a double click,
// or Enter on one selected row; value: the item), 0x3002 (a drag starts, once per selected row;
// value: the item, extra: the data object to fill, extra2: the row's index; a false answer
// abandons the drag), 0x3003 (the drag finished; extra: the data object, extra2: the last
// index, extra3: the KivDragResult) and 0x1000 (the tree gained the keyboard focus).

#include <windows.h>
#include <commctrl.h>

#include <set>
#include <unordered_set>
#include <vector>

#include "kiv/gui/kiv_control.h"
#include "kiv/controls/kiv_tree_view_item.h"

class KivDataObject;

// The procedure installed on multi-selection trees: the tree found through the window's user
// data handles the message.
LRESULT CALLBACK kiv_tree_view_subclass_proc(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam);

class KivTreeView : public KivControl {
 public:
  // The number of row icons, in the order of their names (image indexes refer to it).
  static constexpr int kIconCount = 12;
  static const char* const kIconNames[kIconCount];

  KivTreeView();
  // The native window goes too, so that no message reaches a deleted tree.
  ~KivTreeView() override;

  bool Create(KivActiveRect* parent, const KivPoint& position, const KivSize& size,
              int32_t user_id, const char* name, bool multi_selection, bool icons, bool drag);

  // Removes the item's child rows (the top level for null); their items delete themselves.
  virtual void RemoveChildren(KivTreeViewItem* item);
  // Removes the items' rows (and the rows below them); their items delete themselves.
  virtual void RemoveItems(const std::vector<KivTreeViewItem*>& items);
  // Closes and reopens every expanded item.
  virtual void RefreshItems(const std::vector<KivTreeViewItem*>& items);
  // Inserts rows for the items below the parent (the top level for null), sorts the parent's
  // rows and expands the inserted items that say they are expanded. The tree takes the items.
  virtual void InsertChildren(KivTreeViewItem* parent, const std::vector<KivTreeViewItem*>& items);
  // Whether the selection may be deleted: some row is selected and every selected item
  // allows it. With report, a warning names the first refusing item. Deletes nothing.
  virtual bool DeleteSelection(bool report);
  // The image list of the module's icon resources (kIconNames).
  virtual void CreateImageList();
  // The procedure of a multi-selection tree's native window.
  virtual LRESULT SubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  void InsertItem(KivTreeViewItem* parent, KivTreeViewItem* item);
  void RefreshItem(KivTreeViewItem* item);
  void ClearAll() { RemoveChildren(nullptr); }
  // The selected items (top to bottom; a single-selection tree's caret row); their count.
  int GetSelectedItems(std::vector<KivTreeViewItem*>& items);
  // Focus to the tree, the caret to the item's row, and one 0x3000.
  void SelectItem(KivTreeViewItem* item);
  void EnsureVisible(KivTreeViewItem* item);
  // Opens a container's row, keeping the vertical scroll position.
  void Expand(KivTreeViewItem* item);
  int CountSelected();
  // The caret to b and the visible rows from a through b (either order) selected, every other
  // visible row not; false when neither row is visible.
  bool SelectRange(HTREEITEM a, HTREEITEM b);
  // No caret, and no visible row selected.
  void ClearSelection();
  bool IsItemSelected(HTREEITEM handle);
  void SetItemSelected(HTREEITEM handle, bool selected);
  UINT GetItemState(HTREEITEM handle, UINT mask);
  void SetItemState(HTREEITEM handle, UINT state, UINT mask);
  bool SetItemFull(const TVITEMA& item);
  KivTreeViewItem* GetItemObject(HTREEITEM handle);
  HTREEITEM GetChildHandle(HTREEITEM handle);
  HTREEITEM GetCaret();
  // The row under a point of the client area, and where on it (TVHT_*).
  HTREEITEM HitTestItem(int x, int y, UINT* flags);
  KivTreeViewItem* ItemFromPoint(const KivPoint& point);
  bool IsEditingLabel();
  // Editing commands for the open label edit; false when no label is being edited.
  bool EditUndo();
  bool EditCut();
  bool EditCopy();
  bool EditPaste();
  bool EditClear();
  int GetHScrollPos();
  int GetVScrollPos();
  // Scrolls the content (and the bar) to the position.
  void SetHScrollPos(int position);
  void SetVScrollPos(int position);
  // Drags the selected items: 0x3002 per item to fill the data, the drag loop, 0x3003.
  void BeginDrag();

  void Destroy() override;
  int OnDragEnter(const KivPoint& point, KivDataObject* data) override;
  int OnDragOver(const KivPoint& point, KivDataObject* data) override;
  void OnDragLeave() override;
  int OnDrop(const KivPoint& point, KivDataObject* data) override;
  LRESULT OnNativeMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;

  bool IsMultiSelection() const { return multi_selection_; }
  bool HasIcons() const { return icons_; }
  bool HasDrag() const { return drag_; }
  HIMAGELIST GetImageList() const { return image_list_; }
  KivTreeViewItem* GetDropTarget() const { return drop_target_; }
  HTREEITEM GetAnchor() const { return anchor_; }

 private:
  friend LRESULT CALLBACK kiv_tree_view_subclass_proc(HWND, UINT, WPARAM, LPARAM);

  // The procedure of the tree-view class, which every subclassed tree passes messages on to.
  static WNDPROC class_procedure_;

  // Rows deleted while a caller holds on to items: the caller checks before touching one.
  class DeletionWatch {
   public:
    explicit DeletionWatch(KivTreeView* tree);
    ~DeletionWatch();
    DeletionWatch(const DeletionWatch&) = delete;
    DeletionWatch& operator=(const DeletionWatch&) = delete;
    bool Deleted(const KivTreeViewItem* item) const { return deleted_.count(item) != 0; }

   private:
    friend class KivTreeView;
    KivTreeView* tree_;
    DeletionWatch* outer_;
    std::set<const KivTreeViewItem*> deleted_;
  };

  // The selection changes of one handled message reach the parent as one 0x3000, at its end.
  bool BeginSelectionBatch();
  void EndSelectionBatch(bool outer_suppressed);
  void FlushSelection();

  // Rows change without the native control laying itself out after each one (it lays out once
  // when the outermost pause ends); nested pauses are one.
  class RedrawPause {
   public:
    explicit RedrawPause(KivTreeView* tree);
    ~RedrawPause();
    RedrawPause(const RedrawPause&) = delete;
    RedrawPause& operator=(const RedrawPause&) = delete;

   private:
    LifeGuard tree_;  // a row's callback may delete the tree meanwhile
    HWND native_;
    int* depth_;
  };

  LRESULT CallClassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT WithoutRedraw(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnNotify(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnEndLabelEdit(const NMTVDISPINFOA& info);
  void OnRowDeleted(KivTreeViewItem* item);
  // The caret to the row; the row that had it stays selected when it was and `keep` is set.
  void MoveCaret(HTREEITEM row, bool keep_previous);
  // Every visible row but the caret loses its selection.
  void ReduceToCaret();
  HTREEITEM NextRow(HTREEITEM row, UINT relation);
  void NotifySelection();
  bool NotifyItem(uint32_t code, KivTreeViewItem* item);
  int OfferDrag(const KivPoint& point, KivDataObject* data, bool over);
  void AutoScroll(const KivPoint& point);
  void SetDropHighlight(KivTreeViewItem* item);

  LRESULT OnLeftDown(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnLeftUp(LPARAM lparam);
  LRESULT OnRightDown(WPARAM wparam, LPARAM lparam);
  LRESULT OnMouseMoveMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnKeyDownMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnVerticalKey(HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool shift);

  bool multi_selection_ = false;
  bool icons_ = false;
  bool drag_ = false;
  HIMAGELIST image_list_ = nullptr;
  KivTreeViewItem* drop_target_ = nullptr;
  HTREEITEM anchor_ = nullptr;
  bool ctrl_toggle_ = false;
  bool rename_pending_ = false;
  bool suppress_selection_notice_ = false;
  bool selection_touched_ = false;  // the selection changed while notices were held back
  HTREEITEM rename_row_ = nullptr;  // the row a pending click-rename is for
  KivPoint press_point_;
  DWORD last_scroll_time_ = 0;
  DeletionWatch* watches_ = nullptr;
  int redraw_pauses_ = 0;
  // The items of the rows in the tree: what is left of them when the native rows went without
  // a notice (a window destroyed first) is deleted with the tree.
  std::unordered_set<KivTreeViewItem*> live_items_;
};

// The point that stands for no press.
extern const KivPoint kiv_tree_view_no_point;

// The sort order of rows: leading decimal numbers by value when both labels start with a digit
// and the numbers differ, else the user's locale; -1, 0 or 1.
int CALLBACK kiv_tree_view_compare(LPARAM item_a, LPARAM item_b, LPARAM tree);
