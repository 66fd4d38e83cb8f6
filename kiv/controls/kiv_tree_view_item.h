#pragma once
// A row of the toolkit's tree view (Windows build). The owner derives its rows from this class;
// the tree view asks them for their text and icons, whether they are containers, editable,
// deletable and drop targets, and tells them when they open, close, are renamed, are dropped on
// and are deleted. A row owns nothing of the tree; the tree deletes a row's object (through
// Delete) when its native row goes.

#include <windows.h>
#include <commctrl.h>

#include <string>

class KivDataObject;
class KivTreeView;

class KivTreeViewItem {
 public:
  explicit KivTreeViewItem(KivTreeView* tree_view = nullptr) : tree_view_(tree_view) {}
  virtual ~KivTreeViewItem() = default;
  KivTreeViewItem(const KivTreeViewItem&) = delete;
  KivTreeViewItem& operator=(const KivTreeViewItem&) = delete;

  // The native row's selected and expanded bits.
  virtual bool IsSelected();
  virtual bool IsExpanded();
  virtual bool IsEditable() { return false; }
  virtual bool CanDelete() { return false; }
  // Whether the native row has a child row.
  virtual bool HasChildren();
  virtual bool IsContainer() { return HasChildren(); }
  // Whether a dragged item may be dropped here (for the owner; the tree does not ask).
  virtual bool CanAccept(KivTreeViewItem* item) { return HasChildren(); }
  // The row's label as the control shows and sorts it: in the ANSI code page, as Rename gets
  // what the user typed.
  virtual void GetText(std::string& text) = 0;
  // Image indexes into the tree's icons; -1 for none.
  virtual int GetImageIndex() { return -1; }
  virtual int GetSelectedImageIndex() { return -1; }
  // The row was inserted.
  virtual void OnInserted() {}
  // Deletes the object (its row is gone).
  virtual void Delete() { delete this; }
  // The row opens: a container inserts its children here.
  virtual void OnExpand() { RequireContainer(); }
  // The row closes (its child rows are removed afterwards).
  virtual void OnCollapse() { RequireContainer(); }
  // Clears the native expanded bit.
  virtual void SetCollapsed();
  // Label editing begins, ends with a text, or is cancelled.
  virtual void OnBeginRename();
  virtual void Rename(const char* text);
  virtual void OnCancelRename();
  // The drop effect of data dragged over this row (2 copy, 4 move, anything else refused), and
  // the drop itself; 1 (none) by default.
  virtual int QueryDrop(KivDataObject* data) { return 1; }
  virtual int Drop(KivDataObject* data) { return 1; }

  // Expands the row (noting it when it is open already); closing is the tree's collapse, which
  // does nothing; Refresh rebuilds the row.
  void Open();
  void Close();
  void Refresh();
  // Notes on the debugger output when the row is no container.
  void RequireContainer();
  // Notes on the debugger output when the row is not editable.
  void RequireEditable();

  KivTreeView* GetTreeView() const { return tree_view_; }
  HTREEITEM GetHandle() const { return handle_; }
  void* GetData() const { return data_; }
  void SetData(void* data) { data_ = data; }

 private:
  friend class KivTreeView;

  KivTreeView* tree_view_;
  HTREEITEM handle_ = nullptr;
  void* data_ = nullptr;
};
