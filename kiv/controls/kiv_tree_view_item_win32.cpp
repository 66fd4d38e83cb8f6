/*
 * Answers a row's state questions by asking the native control through the tree; a row without a
 * tree or a handle answers false. The default operations mostly just note misuse on the debugger
 * output, and a note does not stop the call that caused it.
 */
#include "kiv/controls/kiv_tree_view_item.h"

#include "kiv/controls/kiv_tree_view.h"
#include "kiv/platform/kiv_platform.h"

bool KivTreeViewItem::IsSelected() {
  return tree_view_ && handle_ && tree_view_->GetItemState(handle_, TVIS_SELECTED) != 0;
}

bool KivTreeViewItem::IsExpanded() {
  return tree_view_ && handle_ && tree_view_->GetItemState(handle_, TVIS_EXPANDED) != 0;
}

bool KivTreeViewItem::HasChildren() {
  return tree_view_ && handle_ && tree_view_->GetChildHandle(handle_) != nullptr;
}

void KivTreeViewItem::RequireContainer() {
  if (!HasChildren()) kiv_platform_debug_output("Not a container!\n");
}

void KivTreeViewItem::RequireEditable() {
  if (!IsEditable()) kiv_platform_debug_output("Not editable!\n");
}

void KivTreeViewItem::SetCollapsed() {
  RequireContainer();
  // Clears the one bit and leaves the child rows alone; removing them is the tree's part, in its
  // collapse notification.
  if (tree_view_ && handle_) tree_view_->SetItemState(handle_, 0, TVIS_EXPANDED);
}

void KivTreeViewItem::OnBeginRename() { RequireEditable(); }
void KivTreeViewItem::Rename(const char*) { RequireEditable(); }
void KivTreeViewItem::OnCancelRename() { RequireEditable(); }

void KivTreeViewItem::Open() {
  if (IsExpanded()) kiv_platform_debug_output("Container already open!\n");
  // Reached for an open row as well.
  if (tree_view_) tree_view_->Expand(this);
}

void KivTreeViewItem::Close() {
  if (!IsExpanded()) kiv_platform_debug_output("Container already closed!\n");
}

void KivTreeViewItem::Refresh() {
  if (tree_view_) tree_view_->RefreshItem(this);
}
