// The tree view: creation, rows, sorting, the native notifications, the selection and drag and
// drop. The window is an ANSI window, so the tree sends the ANSI forms of its notifications.

#include "kiv/controls/kiv_tree_view.h"

#include <cstdlib>
#include <string>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/gui/kiv_drag_drop.h"
#include "kiv/gui/kiv_provider_data_object.h"
#include "kiv/services/kiv_resources_win32.h"
#include "kiv/gui/kiv_window.h"

namespace {
constexpr const char* kSource = "kiv_tree_view_win";
constexpr int kDeleteWarningLine = 987;
constexpr DWORD kTreeStyle = 0x5031000F;  // visible child, both scroll bars, tab stop, buttons,
                                          // lines, lines at the root, editable labels
constexpr int kIconSize = 16;
constexpr DWORD kAutoScrollInterval = 100;  // milliseconds
constexpr int kAutoScrollMargin = 10;       // pixels
constexpr UINT kExpandActions = TVE_COLLAPSE | TVE_EXPAND;  // an action without its extra flags

// A label's leading decimal number, saturating (as atoi reads it, without its overflow).
long LeadingNumber(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

bool StartsWithDigit(const std::string& text) { return !text.empty() && text[0] >= '0' && text[0] <= '9'; }
}  // namespace

// A press in the client area has coordinates from 0 up, so it cannot equal this point.
const KivPoint kiv_tree_view_no_point(-1024, -1024);

WNDPROC KivTreeView::class_procedure_ = nullptr;

// The position is the image index when every icon loads: folder.ico is 0 and preset_alt.ico is 11.
// Items hand out these numbers, so reordering the names changes the icons of existing rows.
const char* const KivTreeView::kIconNames[KivTreeView::kIconCount] = {
    "folder.ico",          "instrument.ico",          "module.ico",
    "preset.ico",          "subpatch.ico",            "midilink.ico",
    "performance.ico",     "folder_selected.ico",     "instrument_selected.ico",
    "module_selected.ico", "subpatch_selected.ico",   "preset_alt.ico",
};

// --- Deletion watches ---------------------------------------------------------------------------

// The tree keeps the watch's address only while the watch lives.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
KivTreeView::DeletionWatch::DeletionWatch(KivTreeView* tree) : tree_(tree), outer_(tree->watches_) {
  // Watches live on the call stack and form a chain, the newest first. OnRowDeleted tells the
  // whole chain, so an outer caller also learns of rows deleted during an inner call.
  tree->watches_ = this;
}
#pragma GCC diagnostic pop

KivTreeView::DeletionWatch::~DeletionWatch() {
  // Relies on watches ending in the reverse order of their making. tree_ is null when the tree was
  // deleted first.
  if (tree_) tree_->watches_ = outer_;
}

// --- Redraw pauses -------------------------------------------------------------------------------

// Only the outermost pause talks to the window; a pause whose tree went meanwhile does nothing.
KivTreeView::RedrawPause::RedrawPause(KivTreeView* tree)
    : tree_(tree), native_(tree->GetNativeWindow()), depth_(&tree->redraw_pauses_) {
  // A pause without a native window is not counted, and the destructor skips it in the same way.
  if (native_ && (*depth_)++ == 0) SendMessageA(native_, WM_SETREDRAW, FALSE, 0);
}

KivTreeView::RedrawPause::~RedrawPause() {
  // The order of the tests matters: depth_ points into the tree, so it may be touched only after
  // the tree is known to be alive. The count goes down even when an outer pause remains, and just
  // the last one turns drawing on again.
  if (!tree_.Alive() || !native_ || --*depth_ != 0 || !IsWindow(native_)) return;
  SendMessageA(native_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(native_, nullptr, TRUE);
}

// --- Creation -----------------------------------------------------------------------------------

// Focusable, so that taking the focus gives the native window the keyboard.
KivTreeView::KivTreeView() : press_point_(kiv_tree_view_no_point) { SetNoFocus(false); }

KivTreeView::~KivTreeView() {
  // Runs before the watches are cut off, so that callers further up the stack still learn which
  // items went with the tree.
  Destroy();
  // The remaining watches belong to callers that are still running. With tree_ null, their
  // destructors leave the deleted tree alone.
  for (DeletionWatch* watch = watches_; watch; watch = watch->outer_) watch->tree_ = nullptr;
}

bool KivTreeView::Create(KivActiveRect* parent, const KivPoint& position, const KivSize& size,
                         int32_t user_id, const char* name, bool multi_selection, bool icons,
                         bool drag) {
  if (!KivControl::Create(parent, position, &size, user_id, name, nullptr, 127)) return false;
  drop_target_ = nullptr;
  INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&classes);
  multi_selection_ = multi_selection;
  icons_ = icons;
  drag_ = drag;
  if (!CreateNativeWindow(WC_TREEVIEWA, name, true, kTreeStyle)) return false;
  if (icons) CreateImageList();
  if (multi_selection) {
    // Only a multi-selection tree is subclassed; a single-selection tree keeps the native mouse
    // and key handling.
    const auto previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        GetNativeWindow(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(kiv_tree_view_subclass_proc)));
    // Tree windows share one class procedure, so the one found by the first multi-selection tree
    // serves all later ones.
    if (!class_procedure_) class_procedure_ = previous;
  }
  return true;
}

void KivTreeView::CreateImageList() {
  HWND native = GetNativeWindow();
  if (!native) return;
  // The native control does not free its normal image list. The tree does, here before building a
  // new one and in Destroy.
  if (image_list_) ImageList_Destroy(image_list_);
  image_list_ = ImageList_Create(kIconSize, kIconSize, ILC_COLOR32 | ILC_MASK, kIconCount, 0);
  if (!image_list_) return;
  for (const char* name : kIconNames) {
    auto icon = static_cast<HICON>(
        LoadImageA(kiv_resource_module(), name, IMAGE_ICON, kIconSize, kIconSize, 0));
    if (!icon) continue;  // a missing icon adds no image
    // The list takes a copy of the picture, so the icon can be destroyed right away.
    ImageList_AddIcon(image_list_, icon);
    DestroyIcon(icon);
  }
  SendMessageA(native, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(image_list_));
}

// The rows go first, through the usual notices, so that every item is deleted while its owner
// still stands; then the class procedure is put back and the native window destroyed.
void KivTreeView::Destroy() {
  drop_target_ = nullptr;
  if (HWND native = GetNativeWindow()) {
    if (IsWindow(native)) {
      // Brings a TVN_DELETEITEM for each row, which ends in OnRowDeleted and deletes the item.
      // This needs the window and its notifications still working.
      ClearAll();
      if (multi_selection_ && class_procedure_) {
        // From here on, the messages sent while the window is being destroyed bypass SubclassProc.
        SetWindowLongPtrA(native, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(class_procedure_));
      }
    }
    DestroyNativeWindow();
  }
  // Rows that went without a notice.
  std::unordered_set<KivTreeViewItem*> left;
  // Moved to a local set first, because Delete runs the items' own code and the member must not
  // change under the loop. OnRowDeleted has already taken out the items whose rows were reported.
  left.swap(live_items_);
  for (KivTreeViewItem* item : left) {
    // Without a handle the item's default state questions answer false instead of asking for a row
    // that is gone.
    item->handle_ = nullptr;
    item->Delete();
  }
  if (image_list_) {
    ImageList_Destroy(image_list_);
    image_list_ = nullptr;
  }
  anchor_ = nullptr;
  rename_row_ = nullptr;
  press_point_ = kiv_tree_view_no_point;
  KivControl::Destroy();
}

// --- Rows ---------------------------------------------------------------------------------------

void KivTreeView::InsertChildren(KivTreeViewItem* parent,
                                 const std::vector<KivTreeViewItem*>& items) {
  HWND native = GetNativeWindow();
  // A parent that has no row itself gives a null handle. Nothing is inserted then, and the items
  // are deleted below instead of landing at the top level.
  HTREEITEM parent_handle = parent ? parent->handle_ : TVI_ROOT;
  LifeGuard guard(this);  // the rows' callbacks may delete the tree
  RedrawPause pause(this);
  std::vector<KivTreeViewItem*> inserted;
  inserted.reserve(items.size());
  for (KivTreeViewItem* item : items) {
    if (!item) continue;
    // Set before the item is asked for its text, so that GetText can already use the tree.
    item->tree_view_ = this;
    std::string text;
    item->GetText(text);
    TVINSERTSTRUCTA insert = {};
    insert.hParent = parent_handle;
    insert.hInsertAfter = TVI_LAST;
    TVITEMA& row = insert.item;
    row.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM;
    row.pszText = &text[0];
    // The control asks for the child count when it needs it, and TVN_GETDISPINFO answers from the
    // item. The expand button thus follows later changes without the row being updated.
    row.cChildren = I_CHILDRENCALLBACK;
    row.lParam = reinterpret_cast<LPARAM>(item);
    if (icons_) {
      row.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
      row.iImage = item->GetImageIndex();
      row.iSelectedImage = item->GetSelectedImageIndex();
    }
    auto handle = native && parent_handle
                      ? reinterpret_cast<HTREEITEM>(
                            SendMessageA(native, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)))
                      : nullptr;
    if (!handle) {  // the tree took the item: it goes now
      item->Delete();
      continue;
    }
    item->handle_ = handle;
    // Recorded until OnRowDeleted removes it, so that Destroy can find the items whose rows went
    // without a notice.
    live_items_.insert(item);
    inserted.push_back(item);
  }
  // OnInserted runs once all the rows stand, and it may delete any of them or the tree. From here
  // on, the guard is tested before the tree is used and the watch before an item is.
  DeletionWatch watch(this);
  for (KivTreeViewItem* item : inserted) {
    if (!guard.Alive()) return;
    if (!watch.Deleted(item)) item->OnInserted();
  }
  if (!guard.Alive() || !native || inserted.empty()) return;
  // Sorts all direct child rows of the parent, including those that were there before. The control
  // passes the rows' lParam values to the comparison, which are the item pointers.
  TVSORTCB sort = {parent_handle, kiv_tree_view_compare, reinterpret_cast<LPARAM>(this)};
  SendMessageA(native, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
  for (KivTreeViewItem* item : inserted) {
    if (!guard.Alive()) return;
    // IsExpanded is virtual, so an item may say yes although its new native row has no expanded
    // bit yet. Expand still declines when the item reports no children.
    if (!watch.Deleted(item) && item->IsExpanded()) Expand(item);
  }
}

void KivTreeView::InsertItem(KivTreeViewItem* parent, KivTreeViewItem* item) {
  InsertChildren(parent, std::vector<KivTreeViewItem*>{item});
}

void KivTreeView::RemoveChildren(KivTreeViewItem* item) {
  HWND native = GetNativeWindow();
  if (!native || (item && !item->handle_)) return;
  RedrawPause pause(this);
  if (!item) {  // the whole tree: one message, each row still reported as it goes
    SendMessageA(native, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    return;
  }
  std::vector<KivTreeViewItem*> children;
  // The children are collected before any is deleted, because a deleted row can no longer lead to
  // its next sibling.
  for (HTREEITEM child = GetChildHandle(item->handle_); child; child = NextRow(child, TVGN_NEXT)) {
    if (KivTreeViewItem* object = GetItemObject(child)) children.push_back(object);
  }
  RemoveItems(children);
}

// An item listed twice, or below another listed item, is gone by the time its turn comes.
void KivTreeView::RemoveItems(const std::vector<KivTreeViewItem*>& items) {
  HWND native = GetNativeWindow();
  if (!native) return;
  LifeGuard guard(this);  // a deleted row's item may delete the tree
  RedrawPause pause(this);
  DeletionWatch watch(this);
  for (KivTreeViewItem* item : items) {
    if (!guard.Alive()) return;
    // The watch is asked before handle_ is read: a deleted item's pointer may no longer be
    // followed, but it can still be looked up in the set.
    if (!item || watch.Deleted(item) || !item->handle_) continue;
    // Deletes the rows below as well. Each one is reported through OnRowDeleted, which is how the
    // watch learns of listed items further down.
    SendMessageA(native, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item->handle_));
  }
}

void KivTreeView::RefreshItems(const std::vector<KivTreeViewItem*>& items) {
  DeletionWatch watch(this);
  for (KivTreeViewItem* item : items) {
    // Closed rows are left as they are; OnExpand is called when they open.
    if (!item || watch.Deleted(item) || !item->IsExpanded()) continue;
    // The item's own operations are called directly instead of through TVM_EXPAND: close, clear
    // the native bit, then open again. Any of them may delete the item, hence the test before each
    // further step.
    item->OnCollapse();
    if (!watch.Deleted(item)) item->SetCollapsed();
    if (!watch.Deleted(item)) item->OnExpand();
  }
}

void KivTreeView::RefreshItem(KivTreeViewItem* item) {
  RefreshItems(std::vector<KivTreeViewItem*>{item});
}

void KivTreeView::OnRowDeleted(KivTreeViewItem* item) {
  // The tree drops its own references first, while the item's handle can still be compared with
  // the anchor and the rename row.
  if (drop_target_ == item) drop_target_ = nullptr;
  if (anchor_ == item->handle_) anchor_ = nullptr;
  if (rename_row_ == item->handle_) rename_row_ = nullptr;
  // Every watch is told before Delete runs, since the object may not exist afterwards.
  for (DeletionWatch* watch = watches_; watch; watch = watch->outer_) watch->deleted_.insert(item);
  live_items_.erase(item);
  item->handle_ = nullptr;
  // Comes last: it usually frees the item and may run the owner's code, so nothing is touched
  // after it.
  item->Delete();
}

void KivTreeView::Expand(KivTreeViewItem* item) {
  HWND native = GetNativeWindow();
  if (!native || !item || !item->handle_ || !item->HasChildren()) return;
  // Once this bit is set, the control opens the row without sending TVN_ITEMEXPANDING. Clearing it
  // makes the notification come again, so that OnExpand gets to run.
  SetItemState(item->handle_, 0, TVIS_EXPANDEDONCE);
  const int position = GetVScrollPos();
  SendMessageA(native, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item->handle_));
  SetVScrollPos(position);
}

void KivTreeView::EnsureVisible(KivTreeViewItem* item) {
  if (GetNativeWindow() && item && item->handle_) {
    SendMessageA(GetNativeWindow(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item->handle_));
  }
}

int CALLBACK kiv_tree_view_compare(LPARAM item_a, LPARAM item_b, LPARAM) {
  auto* a = reinterpret_cast<KivTreeViewItem*>(item_a);
  auto* b = reinterpret_cast<KivTreeViewItem*>(item_b);
  std::string text_a;
  std::string text_b;
  if (a) a->GetText(text_a);
  if (b) b->GetText(text_b);
  // "2 b" comes before "10 a" because 2 is less than 10, where plain text order would put the 1
  // first. "007" and "7" have the same value, so the locale comparison below decides.
  if (StartsWithDigit(text_a) && StartsWithDigit(text_b)) {
    const long number_a = LeadingNumber(text_a);
    const long number_b = LeadingNumber(text_b);
    if (number_a != number_b) return number_a < number_b ? -1 : 1;
  }
  const int order =
      CompareStringA(LOCALE_USER_DEFAULT, 0, text_a.c_str(), -1, text_b.c_str(), -1);
  // A failed comparison returns 0, which is neither constant, and so counts as equal.
  return order == CSTR_LESS_THAN ? -1 : order == CSTR_GREATER_THAN ? 1 : 0;
}

// --- Native rows --------------------------------------------------------------------------------

UINT KivTreeView::GetItemState(HTREEITEM handle, UINT mask) {
  HWND native = GetNativeWindow();
  if (!native || !handle) return 0;
  // Masked again, so that callers can compare the answer with zero whatever other bits come back.
  return static_cast<UINT>(SendMessageA(native, TVM_GETITEMSTATE,
                                        reinterpret_cast<WPARAM>(handle), mask)) & mask;
}

void KivTreeView::SetItemState(HTREEITEM handle, UINT state, UINT mask) {
  TVITEMA item = {};
  item.mask = TVIF_STATE;
  item.hItem = handle;
  item.state = state;
  item.stateMask = mask;
  SetItemFull(item);
}

bool KivTreeView::SetItemFull(const TVITEMA& item) {
  HWND native = GetNativeWindow();
  return native && item.hItem &&
         SendMessageA(native, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item)) != FALSE;
}

KivTreeViewItem* KivTreeView::GetItemObject(HTREEITEM handle) {
  HWND native = GetNativeWindow();
  if (!native || !handle) return nullptr;
  TVITEMA item = {};
  item.mask = TVIF_PARAM | TVIF_HANDLE;
  item.hItem = handle;
  if (!SendMessageA(native, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
  return reinterpret_cast<KivTreeViewItem*>(item.lParam);
}

// One message serves every walk over the rows. TVGN_ROOT and TVGN_CARET need no starting row, and
// TVGN_NEXTVISIBLE follows the display order, passing over rows below a closed parent.
HTREEITEM KivTreeView::NextRow(HTREEITEM row, UINT relation) {
  HWND native = GetNativeWindow();
  if (!native) return nullptr;
  return reinterpret_cast<HTREEITEM>(
      SendMessageA(native, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(row)));
}

HTREEITEM KivTreeView::GetChildHandle(HTREEITEM handle) {
  return handle ? NextRow(handle, TVGN_CHILD) : nullptr;
}

HTREEITEM KivTreeView::GetCaret() { return NextRow(nullptr, TVGN_CARET); }

HTREEITEM KivTreeView::HitTestItem(int x, int y, UINT* flags) {
  TVHITTESTINFO hit = {};
  hit.pt.x = x;
  hit.pt.y = y;
  HWND native = GetNativeWindow();
  HTREEITEM row = native ? reinterpret_cast<HTREEITEM>(SendMessageA(
                               native, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)))
                         : nullptr;
  // Without a window the flags are still set, so callers may test them without looking at the row
  // first.
  if (flags) *flags = native ? hit.flags : TVHT_NOWHERE;
  return row;
}

KivTreeViewItem* KivTreeView::ItemFromPoint(const KivPoint& point) {
  return GetItemObject(HitTestItem(point.x, point.y, nullptr));
}

// --- Selection ----------------------------------------------------------------------------------

bool KivTreeView::IsItemSelected(HTREEITEM handle) {
  return GetItemState(handle, TVIS_SELECTED) != 0;
}

void KivTreeView::SetItemSelected(HTREEITEM handle, bool selected) {
  // A row already in the wanted state is left alone and does not count as a change, which keeps an
  // action that alters nothing from being reported.
  if (!handle || IsItemSelected(handle) == selected) return;
  SetItemState(handle, selected ? TVIS_SELECTED : 0, TVIS_SELECTED);
  // Setting the state bit brings no TVN_SELCHANGED, so the change has to be noted by hand.
  selection_touched_ = true;
}

void KivTreeView::MoveCaret(HTREEITEM row, bool keep_previous) {
  HWND native = GetNativeWindow();
  if (!native) return;
  HTREEITEM previous = GetCaret();
  // Looked up before the move, because the control deselects the previous caret row as it selects
  // the new one; the selection is put back afterwards.
  const bool keep = keep_previous && previous && previous != row && IsItemSelected(previous);
  SendMessageA(native, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(row));
  if (keep) SetItemSelected(previous, true);
}

void KivTreeView::ClearSelection() {
  // The caret goes first, which deselects its row; the loop then clears the rows selected by their
  // state bit alone.
  MoveCaret(nullptr, false);
  for (HTREEITEM row = NextRow(nullptr, TVGN_ROOT); row; row = NextRow(row, TVGN_NEXTVISIBLE)) {
    SetItemSelected(row, false);
  }
}

void KivTreeView::ReduceToCaret() {
  HTREEITEM caret = GetCaret();
  for (HTREEITEM row = NextRow(nullptr, TVGN_ROOT); row; row = NextRow(row, TVGN_NEXTVISIBLE)) {
    if (row != caret) SetItemSelected(row, false);
  }
}

bool KivTreeView::SelectRange(HTREEITEM a, HTREEITEM b) {
  HTREEITEM first = nullptr;
  // Finds which of the two rows comes first on display, so the caller may give them in either
  // order.
  for (HTREEITEM row = NextRow(nullptr, TVGN_ROOT); row && !first;
       row = NextRow(row, TVGN_NEXTVISIBLE)) {
    if (row == a || row == b) first = row;
  }
  if (!first) return false;
  const HTREEITEM last = first == a ? b : a;
  MoveCaret(b, false);
  enum { kBefore, kInside, kAfter } phase = kBefore;
  // Example with rows 1 to 5, a = 4 and b = 2: first is 2 and last is 4. Rows 2, 3 and 4 end up
  // selected, 1 and 5 not, and the caret is on 2. The end is tested after the row is set, so last
  // is included and a equal to b selects a single row.
  for (HTREEITEM row = NextRow(nullptr, TVGN_ROOT); row; row = NextRow(row, TVGN_NEXTVISIBLE)) {
    if (phase == kBefore && row == first) phase = kInside;
    SetItemSelected(row, phase == kInside);
    if (phase == kInside && row == last) phase = kAfter;
  }
  return true;
}

int KivTreeView::CountSelected() {
  int count = 0;
  for (HTREEITEM row = NextRow(nullptr, TVGN_ROOT); row; row = NextRow(row, TVGN_NEXTVISIBLE)) {
    if (IsItemSelected(row)) ++count;
  }
  return count;
}

int KivTreeView::GetSelectedItems(std::vector<KivTreeViewItem*>& items) {
  items.clear();
  if (!multi_selection_) {
    // With single selection the caret row is the selection; a tree without a caret gives an empty
    // list.
    if (KivTreeViewItem* item = GetItemObject(GetCaret())) items.push_back(item);
    return static_cast<int>(items.size());
  }
  for (HTREEITEM row = NextRow(nullptr, TVGN_ROOT); row; row = NextRow(row, TVGN_NEXTVISIBLE)) {
    if (!IsItemSelected(row)) continue;
    if (KivTreeViewItem* item = GetItemObject(row)) items.push_back(item);
  }
  return static_cast<int>(items.size());
}

// Focusing a tree without a caret may select its first row: that is part of this one report.
void KivTreeView::SelectItem(KivTreeViewItem* item) {
  HWND native = GetNativeWindow();
  if (!native || !item || !item->handle_) return;
  LifeGuard guard(this);
  const bool outer = BeginSelectionBatch();
  ::SetFocus(native);
  // The batch is not closed here, since its flags went with the tree.
  if (!guard.Alive()) return;
  MoveCaret(item->handle_, false);
  // Set even when the caret was on this row already, so that the parent gets its notice in either
  // case.
  selection_touched_ = true;
  EndSelectionBatch(outer);
}

bool KivTreeView::BeginSelectionBatch() {
  const bool outer = suppress_selection_notice_;
  suppress_selection_notice_ = true;
  // Only the outermost batch starts afresh; an inner one must not wipe out a change the outer one
  // has yet to report.
  if (!outer) selection_touched_ = false;
  return outer;
}

void KivTreeView::EndSelectionBatch(bool outer_suppressed) {
  // An inner batch puts back true and reports nothing; the touched flag stays for the outer batch
  // to send.
  suppress_selection_notice_ = outer_suppressed;
  if (!outer_suppressed) FlushSelection();
}

void KivTreeView::FlushSelection() {
  if (!selection_touched_) return;
  // Cleared before the notice, because the parent may change the selection again or delete the
  // tree in response. Nothing is touched after the call.
  selection_touched_ = false;
  NotifySelection();
}

void KivTreeView::NotifySelection() { SendCode(kiv_notify_tree_selection); }

bool KivTreeView::NotifyItem(uint32_t code, KivTreeViewItem* item) {
  return SendCode(code, reinterpret_cast<intptr_t>(item));
}

bool KivTreeView::DeleteSelection(bool report) {
  std::vector<KivTreeViewItem*> selected;
  // An empty selection answers false, without a warning.
  if (GetSelectedItems(selected) == 0) return false;
  for (KivTreeViewItem* item : selected) {
    if (item->CanDelete()) continue;
    if (report) {
      std::string text;
      item->GetText(text);
      std::string warning = "\"" + text + "\" cannot be deleted.";
      // With three rows selected and a row labelled Bass refusing, the text reads: "Bass" cannot
      // be deleted. Please change your selection. With one row selected the second sentence is
      // left out.
      if (selected.size() > 1) warning += " Please change your selection.";
      KivWindow* window = GetWindow();
      kiv_warning_text(window ? window->GetHandle() : nullptr, kSource, kDeleteWarningLine,
                       warning.c_str());
    }
    return false;
  }
  return true;
}

// --- Label editing and scrolling ------------------------------------------------------------------

bool KivTreeView::IsEditingLabel() {
  HWND native = GetNativeWindow();
  return native && SendMessageA(native, TVM_GETEDITCONTROL, 0, 0) != 0;
}

namespace {
// The edit control exists only while a label is being edited. True means that the command was sent
// to it, not that it had anything to undo, cut or paste.
bool SendToLabelEdit(HWND tree, UINT message) {
  HWND edit = tree ? reinterpret_cast<HWND>(SendMessageA(tree, TVM_GETEDITCONTROL, 0, 0)) : nullptr;
  if (!edit) return false;
  SendMessageA(edit, message, 0, 0);
  return true;
}
}  // namespace

bool KivTreeView::EditUndo() { return SendToLabelEdit(GetNativeWindow(), EM_UNDO); }
bool KivTreeView::EditCut() { return SendToLabelEdit(GetNativeWindow(), WM_CUT); }
bool KivTreeView::EditCopy() { return SendToLabelEdit(GetNativeWindow(), WM_COPY); }
bool KivTreeView::EditPaste() { return SendToLabelEdit(GetNativeWindow(), WM_PASTE); }
bool KivTreeView::EditClear() { return SendToLabelEdit(GetNativeWindow(), WM_CLEAR); }

int KivTreeView::GetHScrollPos() {
  return GetNativeWindow() ? GetScrollPos(GetNativeWindow(), SB_HORZ) : 0;
}

int KivTreeView::GetVScrollPos() {
  return GetNativeWindow() ? GetScrollPos(GetNativeWindow(), SB_VERT) : 0;
}

// The tree scrolls its content to the bar's new place (a bare SetScrollPos would move only the
// bar).
void KivTreeView::SetHScrollPos(int position) {
  if (HWND native = GetNativeWindow()) {
    // The position travels in the upper 16 bits of the parameter, so values from 0 to 65535 arrive
    // unchanged.
    SendMessageA(native, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position), 0);
  }
}

void KivTreeView::SetVScrollPos(int position) {
  if (HWND native = GetNativeWindow()) {
    SendMessageA(native, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position), 0);
  }
}

// --- Native notifications -----------------------------------------------------------------------

LRESULT KivTreeView::OnNativeMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lparam);
    // Only notifications of the tree's own window are handled; those of any other control get the
    // default handling.
    if (header && header->hwndFrom == GetNativeWindow()) {
      return OnNotify(window, message, wparam, lparam);
    }
  }
  return kiv_default_window_proc(window, message, wparam, lparam);
}

LRESULT KivTreeView::OnNotify(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND native = GetNativeWindow();
  const auto* header = reinterpret_cast<const NMHDR*>(lparam);
  // These are views of the same lparam. The notification code decides which of them is valid, so
  // each case reads only its own.
  const auto* tree = reinterpret_cast<const NMTREEVIEWA*>(lparam);
  auto* display = reinterpret_cast<NMTVDISPINFOA*>(lparam);
  switch (header->code) {
    case TVN_KEYDOWN: {
      const WORD key = reinterpret_cast<const NMTVKEYDOWN*>(lparam)->wVKey;
      if (key == VK_RETURN || key == VK_ESCAPE) {
        // The parameter says whether to cancel: Escape drops the typed text and Enter keeps it.
        // Both lead to TVN_ENDLABELEDIT.
        SendMessageA(native, TVM_ENDEDITLABELNOW, key == VK_ESCAPE, 0);
      } else if (key == VK_DELETE) {
        LifeGuard guard(this);
        // This only checks and warns unless a subclass does more. Such a subclass, or code run
        // during the warning, may delete the tree.
        DeleteSelection(true);
        if (!guard.Alive()) return 0;
      } else if (key == VK_F2) {
        SendMessageA(native, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(GetCaret()));
        return 0;
      }
      break;
    }
    case TVN_BEGINLABELEDITA: {
      KivTreeViewItem* item = GetItemObject(display->item.hItem);
      std::vector<KivTreeViewItem*> selected;
      // A nonzero answer refuses the edit. With several rows selected it would not be clear which
      // one is meant, so exactly one is required.
      if (!item || GetSelectedItems(selected) != 1 || !item->IsEditable()) return 1;
      item->OnBeginRename();
      return 0;
    }
    case TVN_ENDLABELEDITA:
      return OnEndLabelEdit(*display);
    case TVN_DELETEITEMA:
      if (auto* item = reinterpret_cast<KivTreeViewItem*>(tree->itemOld.lParam)) OnRowDeleted(item);
      return 0;
    case TVN_ITEMEXPANDINGA: {
      auto* item = reinterpret_cast<KivTreeViewItem*>(tree->itemNew.lParam);
      if (!item) return 0;
      // A nonzero answer stops the expansion, which keeps a row that is already open from being
      // filled a second time. Otherwise OnExpand inserts the child rows before the control opens
      // the row.
      if ((tree->action & kExpandActions) == TVE_EXPAND) {
        // The native bit, whatever a subclass answers.
        if (item->KivTreeViewItem::IsExpanded()) return 1;
        item->OnExpand();
      } else if ((tree->action & kExpandActions) == TVE_COLLAPSE) {
        item->OnCollapse();
      }
      return 0;
    }
    case TVN_ITEMEXPANDEDA: {
      auto* item = reinterpret_cast<KivTreeViewItem*>(tree->itemNew.lParam);
      if (item && (tree->action & kExpandActions) == TVE_COLLAPSE) {
        DeletionWatch watch(this);
        // The child rows go once the row has closed. Their deletion runs the items' code, which
        // may delete this item too, so the watch is asked before it is used again.
        RemoveChildren(item);
        if (!watch.Deleted(item)) item->SetCollapsed();
      }
      return 0;
    }
    case TVN_GETDISPINFOA:
      if (display->item.mask & TVIF_CHILDREN) {
        auto* item = reinterpret_cast<KivTreeViewItem*>(display->item.lParam);
        // The expand button appears only where the item both has children and calls itself a
        // container.
        display->item.cChildren = item && item->HasChildren() && item->IsContainer() ? 1 : 0;
      }
      return 0;
    case TVN_SELCHANGEDA:
      // During a batch the change is just noted; EndSelectionBatch or FlushSelection reports it.
      if (suppress_selection_notice_) {
        selection_touched_ = true;
        return 0;
      }
      return SendCode(kiv_notify_tree_selection) ? 1 : 0;
    case NM_SETFOCUS: {
      LifeGuard guard(this);
      // Each of these steps can run code that deletes the tree, so the guard is asked again before
      // the next.
      RequestFocus();
      if (guard.Alive()) Invalidate(nullptr, false);
      if (guard.Alive()) SendCode(kiv_notify_focus_taken);
      return 0;
    }
    case NM_KILLFOCUS:
      Invalidate(nullptr, false);
      return 0;
    default:
      break;
  }
  return kiv_default_window_proc(window, message, wparam, lparam);
}

// The tree keeps the typed label only when the item's text changed with it.
LRESULT KivTreeView::OnEndLabelEdit(const NMTVDISPINFOA& info) {
  KivTreeViewItem* item = GetItemObject(info.item.hItem);
  if (!item) return 0;
  // The control passes no text when the edit was cancelled.
  if (!info.item.pszText) {
    item->OnCancelRename();
    return 0;
  }
  LifeGuard guard(this);
  DeletionWatch watch(this);
  std::string old_text;
  item->GetText(old_text);
  item->Rename(info.item.pszText);
  // Rename runs the owner's code, which may rebuild the rows or delete the tree. The item is asked
  // for its new text only if both are still there.
  if (!guard.Alive() || watch.Deleted(item)) return 0;
  std::string new_text;
  item->GetText(new_text);
  return new_text != old_text ? 1 : 0;
}

// --- Drag and drop --------------------------------------------------------------------------------

void KivTreeView::BeginDrag() {
  std::vector<KivTreeViewItem*> items;
  if (!drag_ || GetSelectedItems(items) == 0) return;
  KivDataObject* data = KivProviderDataObject::Create();
  if (!data) return;
  // Releases the data object on every way out, including those taken after the tree was deleted,
  // since it uses nothing of the tree. It runs after the finished notice, which still passes the
  // object on.
  struct Release {
    KivDataObject* data;
    ~Release() { kiv_data_object_release(data); }
  } release{data};
  LifeGuard guard(this);
  DeletionWatch watch(this);
  int32_t index = 0;
  for (; index < static_cast<int32_t>(items.size()); ++index) {
    // Filling the data for one row may delete another that is still in the list; the whole drag is
    // then given up.
    if (watch.Deleted(items[index])) return;
    KivNotification start;
    start.sender = this;
    start.code = kiv_notify_tree_drag;
    start.value = reinterpret_cast<intptr_t>(items[index]);
    start.extra = reinterpret_cast<intptr_t>(data);
    start.extra2 = index;
    // A refusal, or the tree's deletion, ends the drag before it starts, so no finished notice
    // follows.
    if (!NotifyParent(start) || !guard.Alive()) return;
  }
  const KivDragResult result = kiv_do_drag_drop(GetParentRect(), data, nullptr);
  if (!guard.Alive()) return;
  KivNotification finished;
  finished.sender = this;
  finished.code = kiv_notify_tree_drag_finished;
  finished.extra = reinterpret_cast<intptr_t>(data);
  // The loop leaves index at the number of items: for three rows it is 3, and the last index
  // reported is 2.
  finished.extra2 = index - 1;
  finished.extra3 = result;
  NotifyParent(finished);
}

void KivTreeView::SetDropHighlight(KivTreeViewItem* item) {
  if (HWND native = GetNativeWindow()) {
    SendMessageA(native, TVM_SELECTITEM, TVGN_DROPHILITE,
                 reinterpret_cast<LPARAM>(item ? item->handle_ : nullptr));
  }
}

// Near an edge the tree scrolls one column or row, at most every 100 ms.
void KivTreeView::AutoScroll(const KivPoint& point) {
  HWND native = GetNativeWindow();
  const DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick count wraps round: from 0xFFFFFFF0 to 0x60
  // it is 0x70, which is 112 ms and enough to scroll.
  if (!native || now - last_scroll_time_ <= kAutoScrollInterval) return;
  RECT client;
  GetClientRect(native, &client);
  // In a client area 200 pixels wide, x from 0 to 9 scrolls left and x from 190 up scrolls right.
  // The vertical test below works alike, so a corner scrolls both ways.
  if (point.x < kAutoScrollMargin || point.x >= client.right - kAutoScrollMargin) {
    SendMessageA(native, WM_HSCROLL, point.x < kAutoScrollMargin ? SB_LINELEFT : SB_LINERIGHT, 0);
    last_scroll_time_ = now;
  }
  if (point.y < kAutoScrollMargin || point.y >= client.bottom - kAutoScrollMargin) {
    SendMessageA(native, WM_VSCROLL, point.y < kAutoScrollMargin ? SB_LINEUP : SB_LINEDOWN, 0);
    last_scroll_time_ = now;
  }
}

int KivTreeView::OfferDrag(const KivPoint& point, KivDataObject* data, bool over) {
  if (!drag_ || !data) return 1;
  int effect = 1;
  KivTreeViewItem* item = ItemFromPoint(point);
  // Only a row with children is asked; empty space and childless rows keep the refusing effect 1.
  if (item && item->HasChildren()) effect = item->QueryDrop(data);
  if (effect == kiv_drop_copy || effect == kiv_drop_move) {
    drop_target_ = item;
    SetDropHighlight(item);
  } else if (over) {
    drop_target_ = nullptr;
    SetDropHighlight(nullptr);
  }
  // Scrolls after the row under the pointer was looked up, so the effect belongs to the row that
  // was there before the scroll.
  AutoScroll(point);
  return effect;
}

int KivTreeView::OnDragEnter(const KivPoint& point, KivDataObject* data) {
  return OfferDrag(point, data, false);
}

int KivTreeView::OnDragOver(const KivPoint& point, KivDataObject* data) {
  return OfferDrag(point, data, true);
}

void KivTreeView::OnDragLeave() {
  drop_target_ = nullptr;
  SetDropHighlight(nullptr);
}

int KivTreeView::OnDrop(const KivPoint& point, KivDataObject* data) {
  SetDropHighlight(nullptr);
  KivTreeViewItem* target = drop_target_;
  // Cleared before Drop runs, as Drop may change the rows or delete the tree.
  drop_target_ = nullptr;
  if (!drag_ || !target) return 1;
  // The drop counts only when the pointer is still on the row that last accepted the data;
  // scrolling may have put another row there.
  return ItemFromPoint(point) == target ? target->Drop(data) : 1;
}
