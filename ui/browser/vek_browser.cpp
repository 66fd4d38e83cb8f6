/*
 * Shows the rows of a library table as a tree and carries out commands, clipboard work and drags
 * on the selected ones. Changes reach the tree in two ways: row messages patch single items or
 * note containers to refresh later, and a data version that differs from the one last read makes
 * CatchUp rebuild everything. A rebuild replaces the items, so code that spans one keeps rows or
 * row ids and finds the items again through the item map. Commands catch up first, unless a label
 * is being edited or rows are being dragged.
 */
#include "ui/browser/vek_browser.h"

#include <windows.h>

#include <sstream>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/gui/kiv_clipboard.h"
#include "kiv/gui/kiv_drag_drop.h"
#include "kiv/gui/kiv_notification.h"
#include "kiv/gui/kiv_window.h"
#include "kiv/services/kiv_file_utils.h"
#include "kiv/services/kiv_registry.h"
#include "library/vek_box_text.h"
#include "library/vek_db.h"
#include "library/vek_db_tree.h"
#include "library/vek_exchange_format.h"
#include "ui/browser/vek_browser_item.h"
#include "ui/browser/vek_library_delete.h"
#include "ui/browser/vek_library_identity.h"
#include "ui/browser/vek_row_id_text.h"
#include "ui/commands/vek_command_id.h"
#include "ui/dialogs/vek_dialog_support.h"
#include "ui/dialogs/vek_text_entry_dialog.h"
#include "ui/window/vek_deferred_commands.h"
#include "vek/synth_document.h"
#include "vek/vek.h"
#include "vek/vek_processing_guard.h"

namespace {

// One dialog function serves all browsers of the process. While it is empty, the Info command is
// not offered and does nothing.
VekItemInfoDialog& item_info_dialog() {
  static VekItemInfoDialog dialog;
  return dialog;
}

VekDbTree::EType KindOf(const KivDbRowPtr& row) { return row.As<VekDbTree>()->GetType(); }

// The menu label with the accelerator text (after the tab) kept.
void SetLabel(std::string& label, const char* text) {
  // A label made of Open, a tab and Ctrl+O, given the text Open P&reset, becomes Open P&reset, a
  // tab and Ctrl+O. Without a tab the text stands alone.
  const size_t tab = label.find('\t');
  label = text + (tab == std::string::npos ? std::string() : label.substr(tab));
}

// The kinds Enter and a double click open and close rather than hand to the window.
bool TogglesOnOpen(VekDbTree::EType kind) {
  // A kind that is not listed here goes to VekOpenDbRowCmd when OnOpenItem handles it, so a new
  // folder kind must be added to this list.
  switch (kind) {
    case VekDbTree::ePatchFolder:
    case VekDbTree::eModuleFolder:
    case VekDbTree::eLibraryFolder:
    case VekDbTree::eContainer5:
    case VekDbTree::eImportsFolder:
    case VekDbTree::eFolder:
    case VekDbTree::ePerformanceFolder:
      return true;
    default:
      return false;
  }
}

// An item the exchange writer takes: a selected row under the nearest selected row above it.
class ExportItem : public VekExchangeItem {
 public:
  ExportItem(KivDbRowPtr row, const ExportItem* parent) : row_(std::move(row)), parent_(parent) {}
  KivDbRowPtr GetRow() const override { return row_; }
  bool IsSelected() const override { return true; }
  const VekExchangeItem* GetParentItem() const override { return parent_; }

 private:
  KivDbRowPtr row_;
  // Not owned: it points to an item held by the map in ExchangeTextOf, which must live until the
  // writer is done.
  const ExportItem* parent_;
};

// Writes the text to the file as a whole: into a file beside it first, which then replaces it,
// so that a failure leaves no half-written file behind.
bool WriteWholeFile(const std::string& path, const std::string& text) {
  const std::wstring target = vek_dialog_wide(path);
  // The partial file lies in the target's own directory, so the move is a rename on one volume. A
  // partial file left from an earlier run is overwritten by CREATE_ALWAYS.
  const std::wstring partial = target + L".partial";
  HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // A short write, as on a full disk, counts as a failure too. The flush comes before the rename
  // so that the target is not replaced by a file whose data could not be written out.
  const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size() && FlushFileBuffers(file);
  // Closed before the move: the file was opened without sharing, so it cannot be renamed while
  // this handle is open.
  CloseHandle(file);
  if (!ok || !MoveFileExW(partial.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(partial.c_str());
    return false;
  }
  return true;
}

}  // namespace

void VekBrowser::SetItemInfoDialog(VekItemInfoDialog dialog) {
  item_info_dialog() = std::move(dialog);
}

VekBrowser::VekBrowser() = default;

// Works with or without an earlier Destroy: that sets tree_table_ to null, so the browser is not
// detached twice.
VekBrowser::~VekBrowser() {
  if (tree_table_) tree_table_->KivSubject::Detach(this);
  tree_table_ = nullptr;
  ready_ = false;
  // The rows' items leave the item map as they go: before the map does.
  tree_view_.Destroy();
}

// The database may be null, which gives a browser without rows. A library that cannot be read only
// brings a warning: the windows exist by then, so the result is still true.
bool VekBrowser::Create(KivActiveRect* parent, const KivPoint& position, const KivSize& size,
                        Vek* vek, VekDb* database, const KivDbRowPtr& root_row,
                        VekImport* importer, const char* name) {
  vek_ = vek;
  database_ = database;
  root_row_ = root_row;
  importer_ = importer;
  tree_table_ = database ? &database->Tree() : nullptr;
  if (tree_table_) tree_table_->KivSubject::Attach(this);
  bool ok = KivActiveRect::Create(parent, &position, &size, nullptr, nullptr, 0, name,
                                  KivBackground(KivBackground::kWindow));
  ok = ok && tree_view_.Create(this, KivPoint(0, 0), size, kTreeViewId, nullptr, true, true, true);
  // OnMessage, Notify and the browser's own commands do nothing while this is false, so they do
  // not work on a tree that was not created or is already destroyed.
  ready_ = ok;
  if (ok) {
    try {
      // Taken before the rows are read, as in CatchUp, so that a change made during the read still
      // counts as new. Without a database the version is -1.
      read_version_ = database_ ? database_->GetDataVersion() : -1;
      RefreshChildren(nullptr);
    } catch (const std::exception& e) {
      kiv_warning(Owner(), __FILE__, __LINE__, "The library cannot be shown.\n%s", e.what());
    }
  }
  return ok;
}

void VekBrowser::Destroy() {
  tree_view_.Destroy();
  ready_ = false;
  if (tree_table_) tree_table_->KivSubject::Detach(this);
  tree_table_ = nullptr;
  KivActiveRect::Destroy();
}

bool VekBrowser::OnSize(int kind) {
  // A size message may come before the tree has its native window or after it lost it.
  if (tree_view_.GetNativeWindow()) tree_view_.Resize(GetSize(), false);
  KivActiveRect::OnSize(kind);
  return true;
}

// Null while the browser is in no window; message boxes then open without an owner.
KivWindowHandle VekBrowser::Owner() {
  KivWindow* window = GetWindow();
  return window ? window->GetHandle() : nullptr;
}

// ---- items -----------------------------------------------------------------------------------

VekBrowserItem* VekBrowser::FindItem(int row_id) const {
  // Null means that the row has no item now, not that it is gone from the library: rows in folders
  // not yet opened have none.
  auto found = item_map_.find(row_id);
  return found == item_map_.end() ? nullptr : found->second;
}

// Erases the entry only if it still belongs to this item. When the map already holds a newer item
// for the same row, the old one's leaving must not make the new one unfindable.
void VekBrowser::LeaveItem(int row_id, VekBrowserItem* item) {
  auto found = item_map_.find(row_id);
  if (found != item_map_.end() && found->second == item) item_map_.erase(found);
}

// The caller owns the items until it hands them to the tree view. A null parent makes items for
// the top level. When making one of them throws, those made before it are deleted and the
// exception goes on to the caller.
std::vector<KivTreeViewItem*> VekBrowser::BuildItems(VekBrowserItem* parent,
                                                     const std::list<KivDbRowPtr>& rows) {
  std::vector<KivTreeViewItem*> items;
  // With the room reserved, push_back cannot throw after new has succeeded, which would leak the
  // item.
  items.reserve(rows.size());
  try {
    for (const KivDbRowPtr& row : rows) {
      items.push_back(new VekBrowserItem(this, &tree_view_, row, database_, parent, importer_));
    }
  } catch (...) {
    for (KivTreeViewItem* item : items) delete item;
    throw;
  }
  return items;
}

// Reads the children of one item again, or the whole tree for null and for the root row. The items
// below are replaced, so pointers to them must not be used after this call, and the selection is
// cleared: a caller that wants it back saves the row ids first, as CatchUp does.
void VekBrowser::RefreshChildren(VekBrowserItem* item) {
  if (!tree_table_) return;
  const bool top = !item || (root_row_ && item->GetRow()->GetId() == root_row_->GetId());
  // A closed folder needs no refresh, since its children are read when it is opened.
  if (!top && !item->IsExpanded()) return;
  tree_view_.ClearSelection();
  std::list<KivDbRowPtr> rows;
  if (top) {
    tree_view_.ClearAll();
    if (root_row_) tree_table_->GetChildren(root_row_->GetId(), rows);
  } else {
    tree_view_.RemoveChildren(item);
    item->Node().GetChildren(rows);
  }
  tree_view_.InsertChildren(top ? nullptr : item, BuildItems(top ? nullptr : item, rows));
}

void VekBrowser::RefreshParentOf(int parent_id) {
  // The root's children form the top level without an item for the root itself, so FindItem would
  // not find it and its id is compared first.
  if (root_row_ && parent_id == root_row_->GetId()) {
    RefreshChildren(nullptr);
  } else if (VekBrowserItem* parent = FindItem(parent_id)) {
    RefreshChildren(parent);
  }
}

// Scrolls to the row, selects it and opens it if it has children, even when its ancestors are
// still closed. This writes the ancestors' open state to the library.
void VekBrowser::RevealRow(const KivDbRowPtr& row) {
  if (!row || !tree_table_) return;
  tree_view_.RequestFocus();
  // Up to the nearest row shown, storing each ancestor on the way as expanded; opening that row
  // then builds the chain of expanded rows down to this one.
  KivDbRowPtr current = row;
  // Take a row in B, which is in A, with only A shown: the walk stores B and A as expanded, then
  // finds A's item and opens it, which builds B with its children. The level limit ends the walk
  // even if the parents formed a circle.
  for (int level = 0; current && level <= VekDbTreeTable::kMaxDepth + 1; ++level) {
    if (VekBrowserItem* shown = FindItem(current->GetId())) {
      if (shown->HasChildren() && !shown->KivTreeViewItem::IsExpanded()) {
        StoreExpanded(this, shown->Node(), true);
        tree_view_.Expand(shown);
      }
      break;
    }
    current = current.As<VekDbTree>()->GetParent();
    if (!current || (root_row_ && current->GetId() == root_row_->GetId())) {
      // A row under the root that is not shown: the top level is older than the row.
      if (current) RefreshChildren(nullptr);
      break;
    }
    StoreExpanded(this, *current.As<VekDbTree>(), true);
  }
  // Looked up only now, because the steps above may have made the item. It is still missing when
  // the row does not lie under the root or when the ancestors could not be opened.
  VekBrowserItem* item = FindItem(row->GetId());
  if (!item) return;
  tree_view_.EnsureVisible(item);
  tree_view_.SelectItem(item);
  if (item->HasChildren() && !item->Node().IsExpanded()) tree_view_.Expand(item);
}

// While this is true, CatchUp does not rebuild the tree, as that would delete the items the edit
// or the drag works on.
bool VekBrowser::IsInUse() {
  // A label being edited or rows being dragged belong to the items shown now.
  return IsEditingLabel() || !drag_selection_.empty();
}

// Rebuilds the tree if the library's data version moved since the last read, and puts selection
// and scroll position back. True only when it did rebuild; an unchanged library costs one version
// query. Exceptions from the library reach the caller.
bool VekBrowser::CatchUp() {
  if (!ready_ || !database_ || IsInUse()) return false;
  // Read before the tree is: a change made while it is read shows at the next catch-up.
  const int64_t version = database_->GetDataVersion();
  if (version == read_version_) return false;
  // Ids rather than items, which do not survive the rebuild.
  std::vector<int> selected;
  for (const KivDbRowPtr& row : SelectedRows()) selected.push_back(row->GetId());
  const KivPoint scroll = GetTreeScroll();
  RefreshChildren(nullptr);
  // Stored only after the rebuild succeeded: when RefreshChildren throws, the old version stays
  // and the next call tries again.
  read_version_ = version;
  // The first row found again is selected with SelectItem, the others are added to it. With rows
  // 4, 7 and 9 selected and 4 deleted meanwhile, 7 goes through SelectItem and 9 through
  // SetItemSelected.
  bool first = true;
  for (int id : selected) {
    VekBrowserItem* item = FindItem(id);
    if (!item) continue;
    if (first) {
      tree_view_.SelectItem(item);
    } else {
      tree_view_.SetItemSelected(item->GetHandle(), true);
    }
    first = false;
  }
  // After the selection, since selecting an item may scroll the tree.
  SetTreeScroll(scroll);
  Invalidate(nullptr, false);
  return true;
}

void VekBrowser::OnWindowTimer(bool visible) {
  // A catch-up falls due when the window turns from hidden to visible. It stays due over later
  // ticks until the window is visible and the tree is not in use.
  catch_up_due_ = catch_up_due_ || (visible && !was_visible_);
  was_visible_ = visible;
  if (!visible || !catch_up_due_ || IsInUse()) return;
  // Cleared before the attempt, so that a library that fails is not asked again at every tick.
  catch_up_due_ = false;
  try {
    CatchUp();
  } catch (const std::exception& e) {
    // Shown as it was; the next catch-up tries again.
    kiv_trace(__FILE__, __LINE__, "the browser did not catch up: %s", e.what());
  }
}

void VekBrowser::StoreExpanded(VekBrowser* browser, VekDbTree& node, bool expanded) {
  // Without a change nothing is written, so callers may store a state without looking at the
  // present one.
  if (node.IsExpanded() == expanded) return;
  try {
    node.SetExpanded(expanded);
  } catch (const std::exception& e) {
    // How a folder is shown is no work of the user's to lose: the tree shows it all the same.
    // A row another instance deleted leaves the tree once it catches up.
    kiv_trace(__FILE__, __LINE__, "the folder's open state was not stored: %s", e.what());
    // Only a row that is gone makes the shown tree wrong; after another failure, such as a busy
    // library, the items still match their rows. The browser may be null.
    if (browser && dynamic_cast<const KivDbRowGone*>(&e)) browser->CatchUpSoon();
  }
}

// A deleted row gets its own wording, while other failures show the library's reason. A catch-up
// is asked for in both cases.
void VekBrowser::ReportRenameFailure(const std::string& shown_name,
                                     const std::exception& failure) {
  std::string text;
  if (dynamic_cast<const KivDbRowGone*>(&failure)) {
    text = "\"" + shown_name +
           "\" is no longer in the library: another instance of the application deleted it.";
  } else {
    text = "\"" + shown_name + "\" could not be renamed.\n\n" + failure.what();
  }
  kiv_warning_text(Owner(), __FILE__, __LINE__, text.c_str());
  CatchUpSoon();
}

// Without a native window this gives the position last read or set, so one set before the window
// exists is not lost.
KivPoint VekBrowser::GetTreeScroll() {
  if (tree_view_.GetNativeWindow()) {
    kept_scroll_ = KivPoint(tree_view_.GetHScrollPos(), tree_view_.GetVScrollPos());
  }
  return kept_scroll_;
}

void VekBrowser::SetTreeScroll(const KivPoint& scroll) {
  kept_scroll_ = scroll;
  if (!tree_view_.GetNativeWindow()) return;
  tree_view_.SetHScrollPos(scroll.x);
  tree_view_.SetVScrollPos(scroll.y);
}

// Gives rows instead of items, so the result stays usable when the tree is rebuilt. Items of
// another type are passed over, and without a native window the list is empty.
std::list<KivDbRowPtr> VekBrowser::SelectedRows() {
  std::list<KivDbRowPtr> rows;
  if (!tree_view_.GetNativeWindow()) return rows;
  std::vector<KivTreeViewItem*> items;
  tree_view_.GetSelectedItems(items);
  for (KivTreeViewItem* item : items) {
    if (auto* row_item = dynamic_cast<VekBrowserItem*>(item)) rows.push_back(row_item->GetRow());
  }
  return rows;
}

int VekBrowser::SelectedCount() {
  return tree_view_.GetNativeWindow() ? tree_view_.CountSelected() : 0;
}

bool VekBrowser::HoldsFocus() {
  HWND native = tree_view_.GetNativeWindow();
  if (!native) return false;
  HWND focus = GetFocus();
  // Child windows count as well: the edit control of a label is a child of the tree and holds the
  // focus during an edit.
  return focus && (focus == native || IsChild(native, focus));
}

// ---- row messages ------------------------------------------------------------------------------

void VekBrowser::OnMessage(const KivMsg& message) {
  if (!ready_) return;
  if (auto* deleted = dynamic_cast<const TKivRowDeleteMsg<VekDbTree>*>(&message)) {
    const KivDbRowPtr& row = deleted->GetRow();
    if (!row) return;
    // A row that is not shown has no item, and then there is nothing to remove.
    if (VekBrowserItem* item = FindItem(row->GetId())) tree_view_.RemoveItems({item});
    Invalidate(nullptr, false);
  } else if (auto* added = dynamic_cast<const TKivRowAddMsg<VekDbTree>*>(&message)) {
    if (added->GetRow()) OnRowAdded(added->GetRow());
  } else if (auto* moved = dynamic_cast<const VekDbParentChangedMsg*>(&message)) {
    // A move only notes the two containers. Rebuilding them here could delete items in the middle
    // of a drag; ProcessPendingRefreshes does it once the drag is over.
    pending_containers_.insert(moved->old_parent);
    pending_containers_.insert(moved->new_parent);
  } else if (auto* renamed = dynamic_cast<const VekDbRenameMsg*>(&message)) {
    // Renamed elsewhere (another window, the document's commands): the label follows.
    if (VekBrowserItem* item = FindItem(renamed->node_id)) {
      TVITEMA native = {};
      native.mask = TVIF_TEXT;
      native.hItem = item->GetHandle();
      // As the tree shows every name: in the code page.
      std::string text = vek_box_text(renamed->new_name);
      // The structure needs a writable pointer, and the text must live until SetItemFull returns.
      // For an empty name the pointer leads to the terminating zero.
      native.pszText = &text[0];
      tree_view_.SetItemFull(native);
    }
  }
}

void VekBrowser::OnRowAdded(const KivDbRowPtr& row) {
  // Without this test the row would get a second item.
  if (FindItem(row->GetId())) return;  // shown already (a row brought back by a rollback)
  const int parent_id = row.As<VekDbTree>()->GetParentId();
  // A new row directly under the root shows at once, at the top level.
  if (root_row_ && parent_id == root_row_->GetId()) {
    tree_view_.InsertChildren(nullptr, BuildItems(nullptr, {row}));
    Invalidate(nullptr, false);
    return;
  }
  VekBrowserItem* parent = FindItem(parent_id);
  // A row in a folder that is not shown or not open gets no item now; it is read with its siblings
  // when the folder opens.
  if (!parent || !parent->IsExpanded()) return;
  // The qualified call asks the tree view's own state, which can differ from the answer of
  // VekBrowserItem: a folder may count as open there and still have to be opened in the view.
  if (!parent->KivTreeViewItem::IsExpanded()) {
    tree_view_.Expand(parent);  // builds its children, the new row among them
  } else {
    tree_view_.InsertChildren(parent, BuildItems(parent, {row}));
  }
  Invalidate(nullptr, false);
}

// ---- commands ------------------------------------------------------------------------------------

bool VekBrowser::IsBrowserCommand(int command_id) {
  // Undo is missing on purpose: it belongs to the browser only while a label is being edited,
  // which QueryCommand and DoCommand test themselves.
  switch (command_id) {
    case ID_FILE_OPEN_PRESET:
    case ID_EDIT_DELETE:
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE:
    case ID_FILE_IMPORT:
    case ID_FILE_EXPORT:
    case ID_FILE_NEW_FOLDER:
    case ID_EDIT_INFO:
      return true;
    default:
      return false;
  }
}

bool VekBrowser::GetContextMenu(const KivPoint&, std::vector<int>& command_ids) {
  command_ids = {ID_FILE_NEW_FOLDER, ID_FILE_OPEN_PRESET, 0,
                 ID_FILE_IMPORT,     ID_FILE_EXPORT,      0,
                 ID_EDIT_UNDO,       ID_EDIT_REDO,        ID_EDIT_COPY,
                 ID_EDIT_PASTE,      ID_EDIT_DELETE,      0,
                 ID_EDIT_INFO};
  return true;
}

// Commands that are not the browser's go to the base class, and so does Undo unless a label is
// being edited. If the library throws while the selection is looked at, the command is simply not
// available.
bool VekBrowser::QueryCommand(int command_id, std::string& label, bool& checkable,
                              bool& checked) {
  if (!IsBrowserCommand(command_id) && command_id != ID_EDIT_UNDO) {
    return KivActiveRect::QueryCommand(command_id, label, checkable, checked);
  }
  if (command_id == ID_EDIT_UNDO && !IsEditingLabel()) {
    return KivActiveRect::QueryCommand(command_id, label, checkable, checked);
  }
  if (!ready_) return false;
  try {
    return QueryLibraryCommand(command_id, label);
  } catch (const std::exception&) {
    return false;
  }
}

// While a label is being edited, the edit commands refer to its text and do not depend on the
// selected rows.
bool VekBrowser::QueryLibraryCommand(int command_id, std::string& label) {
  const bool editing = IsEditingLabel();
  switch (command_id) {
    case ID_FILE_OPEN_PRESET: {
      std::list<KivDbRowPtr> rows = SelectedRows();
      SynthDocument* document = vek_ ? vek_->GetCurrentDocument() : nullptr;
      if (rows.size() != 1 || (document && document->IsComparing())) return false;
      // These are the kinds OpenRow opens; the two lists must change together, or the menu offers
      // a command that does nothing.
      switch (KindOf(rows.front())) {
        case VekDbTree::eInstrument: SetLabel(label, "Open Inst&rument"); return true;
        case VekDbTree::ePreset: SetLabel(label, "Open P&reset"); return true;
        case VekDbTree::eLibrary: SetLabel(label, "Open Sub-Patc&h"); return true;
        case VekDbTree::eMidiLink: SetLabel(label, "Open &MidiLinks"); return true;
        case VekDbTree::ePerformance: SetLabel(label, "Open &Performance"); return true;
        default: return false;
      }
    }
    case ID_EDIT_DELETE:
      if (editing) return true;
      return HoldsFocus() && tree_view_.DeleteSelection(false);
    case ID_EDIT_UNDO:
    case ID_EDIT_CUT:
      return editing;
    case ID_EDIT_COPY:
      return editing || SelectedCount() >= 1;
    case ID_EDIT_PASTE:
      // Looks only at the number of targets and the clipboard formats. Whether the copied rows
      // still exist and may go under the target is settled in Paste.
      return editing || (SelectedCount() <= 1 &&
                         (kiv_clipboard_has_format(kiv_clipboard_row_ids()) ||
                          kiv_clipboard_has_format(kiv_clipboard_exchange_xml())));
    case ID_FILE_IMPORT:
      return importer_ != nullptr;
    case ID_FILE_EXPORT:
      return SelectedCount() >= 1;
    case ID_FILE_NEW_FOLDER: {
      std::list<KivDbRowPtr> rows = SelectedRows();
      return rows.size() == 1 && rows.front().As<VekDbTree>()->IsContainer() &&
             !rows.front().As<VekDbTree>()->IsInModuleFolder();
    }
    case ID_EDIT_INFO: {
      std::list<KivDbRowPtr> rows = SelectedRows();
      if (rows.size() != 1 || !item_info_dialog()) return false;
      // The same four kinds are tested again in DoCommand before the dialog is called.
      switch (KindOf(rows.front())) {
        case VekDbTree::eInstrument: SetLabel(label, "Instrument &Info..."); return true;
        case VekDbTree::eLibrary: SetLabel(label, "Sub-Patch &Info..."); return true;
        case VekDbTree::ePreset: SetLabel(label, "Preset &Info..."); return true;
        case VekDbTree::eMidiLink: SetLabel(label, "Midi Link &Info..."); return true;
        default: return false;
      }
    }
    default:
      return false;
  }
}

// The browser's own commands return true even when the browser is not ready or the selection does
// not fit, and they do not go on to the base class. Undo goes there unless a label is being
// edited.
bool VekBrowser::DoCommand(int command_id) {
  const bool editing = ready_ && IsEditingLabel();
  if (command_id == ID_EDIT_UNDO) {
    return editing ? tree_view_.EditUndo() : KivActiveRect::DoCommand(command_id);
  }
  if (!IsBrowserCommand(command_id)) return KivActiveRect::DoCommand(command_id);
  if (!ready_) return true;
  // What another instance changed shows before the command acts on the selection.
  if (!editing) CatchUpBeforeUse();
  switch (command_id) {
    case ID_FILE_OPEN_PRESET: {
      std::list<KivDbRowPtr> rows = SelectedRows();
      // Counted again here, because the catch-up above may have dropped a row that was selected
      // when the menu was shown.
      if (rows.size() == 1) OpenRow(rows.front());
      return true;
    }
    case ID_EDIT_DELETE:
      if (editing) {
        tree_view_.EditClear();
      } else {
        DeleteSelection();
      }
      return true;
    case ID_EDIT_CUT:
      if (editing) tree_view_.EditCut();
      return true;
    case ID_EDIT_COPY:
      if (editing) {
        tree_view_.EditCopy();
      } else {
        Copy();
      }
      return true;
    case ID_EDIT_PASTE:
      if (editing) {
        tree_view_.EditPaste();
      } else {
        Paste();
      }
      return true;
    case ID_FILE_IMPORT:
      Import();
      return true;
    case ID_FILE_EXPORT:
      Export();
      return true;
    case ID_FILE_NEW_FOLDER:
      NewFolder();
      return true;
    case ID_EDIT_INFO: {
      std::list<KivDbRowPtr> rows = SelectedRows();
      if (rows.size() == 1 && item_info_dialog()) {
        const VekDbTree::EType kind = KindOf(rows.front());
        if (kind == VekDbTree::eInstrument || kind == VekDbTree::eLibrary ||
            kind == VekDbTree::ePreset || kind == VekDbTree::eMidiLink) {
          item_info_dialog()(Owner(), database_, rows.front());
        }
      }
      return true;
    }
    default:
      return true;
  }
}

void VekBrowser::OpenRow(const KivDbRowPtr& row) {
  switch (KindOf(row)) {
    case VekDbTree::eInstrument:
    case VekDbTree::ePreset:
    case VekDbTree::eLibrary:
    case VekDbTree::eMidiLink:
    case VekDbTree::ePerformance: {
      // The command lives on the stack, so it must be finished when ExecuteCommand returns.
      VekOpenDbRowCmd command(row);
      ExecuteCommand(&command);
      break;
    }
    default:
      break;
  }
}

// ---- notifications -------------------------------------------------------------------------------

bool VekBrowser::Notify(const KivNotification& notification) {
  if (!ready_) return false;
  try {
    switch (notification.code) {
      case kiv_notify_tree_open:
        // The value carries a KivTreeViewItem pointer and is cast back to exactly that type first.
        // The dynamic_cast then gives null for an item of another class, which OnOpenItem refuses.
        return OnOpenItem(dynamic_cast<VekBrowserItem*>(
            reinterpret_cast<KivTreeViewItem*>(notification.value)));
      case kiv_notify_tree_drag:
        return BeginDrag(reinterpret_cast<KivDataObject*>(notification.extra),
                         static_cast<int>(notification.extra2));
      case kiv_notify_tree_drag_finished:
        EndDrag();
        return true;
      case kiv_notify_focus_taken:
        if (notification.sender == &tree_view_) CatchUpSoon();
        return false;
      default:
        return false;
    }
  } catch (const std::exception&) {
    return false;
  }
}

void VekBrowser::CatchUpBeforeUse() {
  try {
    CatchUp();
  } catch (const std::exception& e) {
    // The command acts on what is shown and reports what the library refuses.
    kiv_trace(__FILE__, __LINE__, "the browser did not catch up: %s", e.what());
  }
}

// Opens or closes a folder and hands other kinds to the window as a command, whose success is the
// result. A row that vanished meanwhile counts as handled, since there is nothing left to open.
bool VekBrowser::OnOpenItem(VekBrowserItem* item) {
  if (!item) return false;
  // The item goes if the tree is read again: its row is looked up again afterwards.
  const int row_id = item->GetRow()->GetId();
  CatchUpBeforeUse();
  item = FindItem(row_id);
  if (!item) return true;  // another instance deleted it: the tree shows that now
  if (!TogglesOnOpen(item->Node().GetType())) {
    VekOpenDbRowCmd command(item->GetRow());
    ExecuteCommand(&command);
    return command.IsDone();
  }
  if (item->IsExpanded()) {
    // The children are removed, not just hidden, so the next opening reads them from the library
    // again.
    tree_view_.RemoveChildren(item);
    SendMessageA(tree_view_.GetNativeWindow(), TVM_EXPAND, TVE_COLLAPSE,
                 reinterpret_cast<LPARAM>(item->GetHandle()));
    // Collapsing by message sends no expand notification, so the item is told here.
    item->SetCollapsed();
  } else {
    tree_view_.Expand(item);
  }
  return true;
}

// ---- clipboard and drags -------------------------------------------------------------------------

std::string VekBrowser::IdTextOf(const std::list<KivDbRowPtr>& rows) {
  std::vector<int> ids;
  for (const KivDbRowPtr& row : rows) ids.push_back(row->GetId());
  return vek_row_id_text(vek_library_identity(*database_), ids);
}

std::list<KivDbRowPtr> VekBrowser::RowsFromIdText(const std::string& text) {
  std::list<KivDbRowPtr> rows;
  if (!database_) return rows;
  const VekRowIdText parsed = vek_parse_row_id_text(text);
  if (parsed.library_identity != vek_library_identity(*database_)) return rows;
  // Ids without a row are skipped: of 5 and 9, with 9 deleted, only row 5 comes back. The order of
  // the ids is kept.
  for (int id : parsed.ids) {
    KivDbRowPtr row = tree_table_->GetById(id);
    if (row) rows.push_back(row);
  }
  return rows;
}

bool VekBrowser::IsOfAnotherLibrary(bool has_ids, const std::string& ids) const {
  // Missing ids and a missing database also count as another library: the ids are of no use then,
  // and Paste turns to the exchange document.
  return !has_ids || !database_ ||
         vek_parse_row_id_text(ids).library_identity != vek_library_identity(*database_);
}

// Wraps the rows for the exchange writer and returns its text, or an empty string when the stream
// failed, which callers take as having no document.
std::string VekBrowser::ExchangeTextOf(const std::list<KivDbRowPtr>& rows) {
  std::map<int, std::unique_ptr<ExportItem>> items;
  std::vector<const VekExchangeItem*> ordered;
  for (const KivDbRowPtr& row : rows) {
    // Under the nearest selected row above it, so that the writer takes each row once.
    const ExportItem* parent = nullptr;
    KivDbRowPtr above = row.As<VekDbTree>()->GetParent();
    // With A and A's grandchild C selected but not B between them, C gets A as its parent. Only
    // rows handled earlier are in the map, so an ancestor must come before its descendants in the
    // list.
    for (int level = 0; above && !parent && level <= VekDbTreeTable::kMaxDepth; ++level) {
      auto found = items.find(above->GetId());
      if (found != items.end()) parent = found->second.get();
      above = above.As<VekDbTree>()->GetParent();
    }
    auto item = std::make_unique<ExportItem>(row, parent);
    // The plain pointer stays valid when the map grows, because the item sits in its own
    // allocation.
    ordered.push_back(item.get());
    items[row->GetId()] = std::move(item);
  }
  std::ostringstream out;
  exchange_writer_.Write(*database_, ordered, out);
  return out ? out.str() : std::string();
}

void VekBrowser::Copy() {
  try {
    const std::list<KivDbRowPtr> rows = SelectedRows();
    if (rows.empty()) return;
    KivClipboard& clipboard = KivClipboard::Instance();
    KivDataObject* data = clipboard.ReleaseProvider();
    if (!data) return;
    // Two formats go out: the ids let a paste in this library work on the rows themselves, and the
    // document lets another library make copies.
    data->SetText(0, kiv_clipboard_row_ids(), IdTextOf(rows));
    const std::string document = ExchangeTextOf(rows);
    if (!document.empty()) data->SetText(0, kiv_clipboard_exchange_xml(), document);
    // Comes last, so an exception while the texts are being made leaves the function before the
    // data is provided.
    clipboard.SetProvider();
  } catch (const std::exception&) {
    // Nothing goes to the clipboard.
  }
}

// Takes at most one selected row as the target. Rows of this library go under it, or under the
// Imports folder when nothing is selected or when the user agrees because the target cannot take
// them.
bool VekBrowser::Paste() {
  KivClipboard& clipboard = KivClipboard::Instance();
  KivConsumerDataObject* data = clipboard.GetConsumer();
  if (!data) return false;
  // Gives the consumer object back on every way out, the early returns and exceptions included.
  struct Release {
    KivClipboard& clipboard;
    KivConsumerDataObject* data;
    ~Release() { clipboard.ReleaseConsumer(data); }
  } release{clipboard, data};
  std::string ids;
  std::string document;
  const bool has_ids = data->GetTextAll(0, kiv_clipboard_row_ids(), ids);
  const bool has_document = data->GetTextAll(0, kiv_clipboard_exchange_xml(), document);
  if (!has_ids && !has_document) return false;
  const std::list<KivDbRowPtr> selected = SelectedRows();
  if (selected.size() > 1) return false;
  // Rows of another library arrive as copies made from their exchange document.
  if (IsOfAnotherLibrary(has_ids, ids)) return has_document && PasteExchangeText(document);
  const std::list<KivDbRowPtr> rows = RowsFromIdText(ids);
  // The ids belong to this library at this point, so an empty list means that none of the copied
  // rows exists any more. If some remain, those are pasted.
  if (rows.empty()) {
    kiv_warning_text(Owner(), __FILE__, __LINE__, "Paste error : The copied item was deleted.");
    return false;
  }
  if (selected.empty()) return importer_->PasteUnderImportsFolder(rows);
  if (importer_->CanPasteInto(rows, selected.front(), true)) {
    return importer_->PasteItems(rows, selected.front()->GetId()) > 0;
  }
  if (kiv_question_text(Owner(), "Can not paste under selected item. Do you want to paste under "
                                 "Imports folder ?")) {
    return importer_->PasteUnderImportsFolder(rows);
  }
  return false;
}

bool VekBrowser::PasteExchangeText(const std::string& text) {
  if (!importer_) return false;
  KivDbRowPtr folder = importer_->ImportText(text, "Copy of Items");
  // Without a folder nothing was imported, so there is nothing to reveal.
  if (!folder) return false;
  RevealRow(folder);
  return true;
}

bool VekBrowser::BeginDrag(KivDataObject* data, int index) {
  // All selected rows travel together in data item 0, so the other indexes have nothing to add.
  if (index != 0) return true;
  if (!data) return false;
  try {
    drag_selection_.clear();
    const std::list<KivDbRowPtr> rows = SelectedRows();
    // From here on IsInUse holds catch-ups back until EndDrag empties this list.
    drag_selection_.assign(rows.begin(), rows.end());
    data->SetText(0, kiv_clipboard_row_ids(), IdTextOf(rows));
    // Without its exchange document the drag still moves and copies rows inside this library.
    const std::string document = ExchangeTextOf(rows);
    if (!document.empty()) data->SetText(0, kiv_clipboard_exchange_xml(), document);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void VekBrowser::EndDrag() {
  try {
    ProcessPendingRefreshes();
  } catch (const std::exception&) {
    // The tree shows what it showed; the next rebuild catches up.
  }
  // Emptied even when the refresh failed; otherwise IsInUse would stay true and the tree would not
  // catch up again.
  drag_selection_.clear();
}

bool VekBrowser::ProcessPendingRefreshes() {
  while (!pending_containers_.empty()) {
    const int id = *pending_containers_.begin();
    // Taken out before its refresh, so a container whose refresh throws is not tried endlessly,
    // while the others stay noted for the next call. Starting from begin() each time also picks up
    // containers noted during a refresh.
    pending_containers_.erase(pending_containers_.begin());
    if (root_row_ && id == root_row_->GetId()) {
      RefreshChildren(nullptr);
    } else if (VekBrowserItem* item = FindItem(id)) {
      if (item->IsExpanded()) RefreshChildren(item);
    }
  }
  return true;
}

// ---- delete, new folder, import, export ------------------------------------------------------

bool VekBrowser::DeleteRowRecursively(const KivDbRowPtr& row) {
  return DeleteRowsRecursively({row});
}

bool VekBrowser::DeleteRowsRecursively(const std::vector<KivDbRowPtr>& rows) {
  try {
    // The rows go in one call, so the library treats them as one deletion. After a success the
    // tree is not rebuilt here: OnMessage removes the items as the delete messages arrive.
    vek_delete_rows_recursively(*database_, rows);
    return true;
  } catch (const std::exception& e) {
    kiv_warning(Owner(), __FILE__, __LINE__, "Could not delete the items.\n%s", e.what());
  }
  // The library is as it was: so is the tree.
  try {
    // Items may already have left the tree before the deletion failed; reading it again brings
    // them back.
    RefreshChildren(nullptr);
  } catch (const std::exception&) {
  }
  return false;
}

void VekBrowser::DeleteSelection() {
  // Only a Delete meant for the browser: not one pressed while the panel holds the focus.
  if (!HoldsFocus() || !tree_view_.DeleteSelection(true)) return;
  const std::list<KivDbRowPtr> rows = SelectedRows();
  if (rows.empty()) return;
  std::string question;
  bool holds_rows = false;
  for (const KivDbRowPtr& row : rows) {
    // One row with children is enough for the question to warn about contents. Later rows are then
    // not counted, as the condition stops early.
    holds_rows = holds_rows || tree_table_->CountChildren(row->GetId()) != 0;
  }
  if (rows.size() == 1) {
    question = "Do you want to delete \"" + rows.front().As<VekDbTree>()->GetName() + "\"" +
               (holds_rows ? " and everything it contains?" : "?");
  } else {
    question = "Do you want to delete the " + std::to_string(rows.size()) + " selected items" +
               (holds_rows ? " and everything they contain?" : "?");
  }
  // The rows were fetched before the question and are held through it, so those the user was asked
  // about are deleted even if the tree is rebuilt while the box is open.
  if (!kiv_question_text(Owner(), question.c_str())) return;
  DeleteRowsRecursively(std::vector<KivDbRowPtr>(rows.begin(), rows.end()));
}

void VekBrowser::NewFolder() {
  const std::list<KivDbRowPtr> rows = SelectedRows();
  if (rows.size() != 1 || !rows.front().As<VekDbTree>()->IsContainer()) return;
  // The id is kept, not the item, as the tree may be rebuilt while the dialog is open.
  const int parent_id = rows.front()->GetId();
  VekTextEntryModel model{"New Folder", "Enter folder name:", "Untitled Folder"};
  tree_table_->MakeUniqueName(model.text, parent_id, false);
  for (;;) {
    if (!VekTextEntryDialog::Run(Owner(), model) || model.text.empty()) return;
    std::string name = model.text;
    // Serves as the test for a free name: if the text comes back unchanged, it is free. If not,
    // the changed name becomes the next suggestion and the dialog opens again, until a name fits
    // or the user cancels or leaves it empty.
    tree_table_->MakeUniqueName(name, parent_id, false);
    if (name != model.text) {
      model.text = name;
      kiv_warning_text(Owner(), __FILE__, __LINE__, "An item with that name already exists.");
      continue;
    }
    KivDbRowPtr folder;
    std::string reason;
    try {
      folder = tree_table_->CreateItem(name, VekDbTree::eFolder, 0, parent_id, false);
    } catch (const std::exception& e) {
      // Why, where the library says (another instance deleted the parent, or kept it busy).
      reason = std::string("\n\n") + e.what();
      folder = KivDbRowPtr();
    }
    if (!folder) {
      kiv_warning_text(Owner(), __FILE__, __LINE__, ("Could not create folder." + reason).c_str());
      CatchUpSoon();
      return;
    }
    // Opens the parent if needed and selects the new folder.
    RevealRow(folder);
    return;
  }
}

void VekBrowser::Import() {
  if (!importer_) return;
  // A named object, so that it lasts until the import command returns; a temporary would end with
  // its own statement.
  VekProcessingGuard suspended(vek_, false);
  importer_->ImportCommand(Owner(), this);
}

void VekBrowser::Export() {
  const std::list<KivDbRowPtr> rows = SelectedRows();
  if (rows.empty()) return;
  const std::string extension = vek_exchange_extension();
  const KivFileType type((kiv_app_name() + " Exchange File").c_str(), "", extension.c_str());
  // Suggests the row's own name for a single row and Items for several, each with the exchange
  // extension.
  const std::string name = (rows.size() == 1 ? rows.front().As<VekDbTree>()->GetName()
                                             : std::string("Items")) +
                           extension;
  std::string path;
  if (!kiv_save_file_dialog(Owner(), path, "Export", type, nullptr, name.c_str())) return;
  std::string document;
  try {
    document = ExchangeTextOf(rows);
  } catch (const std::exception&) {
    document.clear();
  }
  // An empty document already counts as a failure, so WriteWholeFile is not called and an existing
  // file at the path keeps its contents.
  if (document.empty() || !WriteWholeFile(path, document)) {
    kiv_warning(Owner(), __FILE__, __LINE__, "Could not export the items to %s.",
                vek_box_text(path).c_str());
  }
}
