/*
 * Stands for one library row in the tree view, answering questions about label, image, children
 * and editability from the row's node in the library at the moment they are asked. An item is
 * entered in the browser's map under its row id while it lives, so the browser can get from a row
 * to its item. Child items are created when a row is expanded, each handed the same browser,
 * database and importer. A drop is judged by QueryDrop and carried out by Drop through the
 * importer or the browser. Renaming and dropping can destroy the item midway, so both work from
 * local copies.
 */
#include "ui/browser/vek_browser_item.h"

#include <windows.h>

#include <list>
#include <vector>

#include "kiv/controls/kiv_tree_view.h"
#include "kiv/gui/kiv_active_rect.h"
#include "kiv/gui/kiv_data_object.h"
#include "kiv/gui/kiv_drag_drop.h"
#include "kiv/services/kiv_utf8_converter.h"
#include "library/vek_box_text.h"
#include "library/vek_db.h"
#include "library/vek_import.h"
#include "ui/browser/vek_browser.h"

VekBrowserItem::VekBrowserItem(VekBrowser* browser, KivTreeView* tree_view,
                               const KivDbRowPtr& row, VekDb* database,
                               VekBrowserItem* parent_item, VekImport* importer)
    : KivTreeViewItem(tree_view),
      database_(database),
      row_(row),
      browser_(browser),
      importer_(importer) {
  (void)parent_item;  // the tree view keeps the parent of each row
  if (importer_) importer_->Init(database);
  if (browser_) browser_->EnterItem(row_->GetId(), this);
}

VekBrowserItem::~VekBrowserItem() {
  // The item passes itself along with the id because EnterItem overwrites an earlier entry: a
  // newer item may already stand under the same row id.
  if (browser_) browser_->LeaveItem(row_->GetId(), this);
}

// True for a row directly below the browser's root row; without a browser or a root row the answer
// is false.
bool VekBrowserItem::IsTopLevel() const {
  const KivDbRowPtr& root = browser_ ? browser_->GetRootRow() : KivDbRowPtr();
  return root && Node().GetParentId() == root->GetId();
}

bool VekBrowserItem::IsExpanded() { return Node().IsExpandedContainer(); }

// Rows directly under the root can't be renamed, whatever their node answers; Rename relies on
// this check too.
bool VekBrowserItem::IsEditable() { return !IsTopLevel() && Node().IsEditable(); }

bool VekBrowserItem::HasChildren() { return Node().IsContainer(); }

// Counts the rows stored below this one, whereas HasChildren asks the node itself. CanAccept uses
// HasChildren, so a container with no rows yet can still take items.
bool VekBrowserItem::IsContainer() {
  return database_->Tree().CountChildren(row_->GetId()) != 0;
}

bool VekBrowserItem::CanAccept(KivTreeViewItem* item) {
  return HasChildren() && dynamic_cast<VekBrowserItem*>(item) != nullptr;
}

// The library's names are UTF-8; the tree shows the ANSI code page (a character it lacks shows
// as its default character).
void VekBrowserItem::GetText(std::string& text) { text = vek_box_text(Node().GetName()); }

int VekBrowserItem::ImageOfKind(int kind) {
  switch (kind) {
    case VekDbTree::ePatchFolder:
    case VekDbTree::eModuleFolder:
    case VekDbTree::eLibraryFolder:
    case VekDbTree::eImportsFolder:
    case VekDbTree::eFolder:
    case VekDbTree::ePerformanceFolder:
    case VekDbTree::eHiddenPresetsFolder:
      return 0;
    case VekDbTree::eInstrument: return 1;
    case VekDbTree::eModule: return 2;
    case VekDbTree::ePreset: return 3;
    case VekDbTree::eLibrary: return 4;
    case VekDbTree::eMidiLink: return 5;
    case VekDbTree::ePerformance: return 6;
    default: return -1;
  }
}

// Maps through the normal image: an instrument has image 1 and gets 8, while a preset has 3 and
// keeps it. An unknown kind stays -1.
int VekBrowserItem::SelectedImageOfKind(int kind) {
  switch (ImageOfKind(kind)) {
    case 0: return 7;
    case 1: return 8;
    case 2: return 9;
    case 4: return 10;
    default: return ImageOfKind(kind);  // presets, link maps and performances keep theirs
  }
}

int VekBrowserItem::GetImageIndex() { return ImageOfKind(Node().GetType()); }

int VekBrowserItem::GetSelectedImageIndex() { return SelectedImageOfKind(Node().GetType()); }

void VekBrowserItem::OnExpand() {
  RequireContainer();
  std::list<KivDbRowPtr> children;
  Node().GetChildren(children);
  std::vector<KivTreeViewItem*> items;
  // With the space reserved, push_back can't fail after an item was created, so the cleanup below
  // knows every finished item.
  items.reserve(children.size());
  try {
    for (const KivDbRowPtr& child : children) {
      items.push_back(
          new VekBrowserItem(browser_, GetTreeView(), child, database_, this, importer_));
    }
  } catch (...) {
    // These items haven't reached the tree view yet, so they are deleted here; their destructors
    // also take them out of the browser's map.
    for (KivTreeViewItem* item : items) delete item;
    throw;
  }
  GetTreeView()->InsertChildren(this, items);
  // Stored last, so a failed read or insertion doesn't record the folder as open.
  VekBrowser::StoreExpanded(browser_, Node(), true);
}

void VekBrowserItem::SetCollapsed() {
  KivTreeViewItem::SetCollapsed();
  VekBrowser::StoreExpanded(browser_, Node(), false);
}

void VekBrowserItem::Rename(const char* text) {
  if (!text || !IsEditable()) return;
  // A label left as shown keeps the stored name, characters the code page lacks included.
  if (text == vek_box_text(Node().GetName())) return;
  std::string typed;
  KivUTF8Converter::Instance().AnsiToUtf8(text, typed);
  if (typed.empty() || typed == Node().GetName()) return;
  // The item may go while the tree follows the rename (or the row's deletion elsewhere).
  const KivDbRowPtr row = row_;
  VekBrowser* const browser = browser_;
  // Taken before the attempt, so a failure is reported under the name the user saw.
  const std::string old_name = Node().GetName();
  try {
    VekDbReplacement replacement;
    if (!Node().HasName(typed)) {
      KivDbRowPtr parent = Node().GetParent();
      // A missing parent or a refused name ends the rename without a report. The replacement is
      // handed to the check by address and then passed on to the row's Rename.
      if (!parent ||
          !parent.As<VekDbTree>()->ValidateChildName(typed, Node().GetType(), false, &replacement)) {
        return;
      }
    }
    row.As<VekDbTree>()->Rename(typed, replacement);
    // The stored name can differ from the typed one. The item is looked up again by row id because
    // this one may be gone.
    if (row.As<VekDbTree>()->GetName() != typed && browser) {
      if (VekBrowserItem* shown = browser->FindItem(row->GetId())) browser->RefreshChildren(shown);
    }
    if (browser) browser->RevealRow(row);
  } catch (const std::exception& failure) {
    if (browser) browser->ReportRenameFailure(vek_box_text(old_name), failure);
  }
}

// Ctrl as the drag loop reported it with the drag.
bool VekBrowserItem::CopyRequested() { return (kiv_drop_key_state() & MK_CONTROL) != 0; }

// Reads only the first item of the data; false also when none of its ids yields a row of this
// library.
bool VekBrowserItem::DroppedRows(KivDataObject* data, std::list<KivDbRowPtr>& rows) {
  rows.clear();
  std::string text;
  if (!browser_ || !data || data->GetItemCount() < 1 ||
      !data->GetTextAll(0, kiv_clipboard_row_ids(), text)) {
    return false;
  }
  rows = browser_->RowsFromIdText(text);
  return !rows.empty();
}

bool VekBrowserItem::CarriesAnotherLibrarysRows(KivDataObject* data) {
  if (!browser_ || !data || data->GetItemCount() < 1 ||
      !data->HasFormat(0, kiv_clipboard_exchange_xml())) {
    return false;
  }
  std::string ids;
  const bool has_ids = data->GetTextAll(0, kiv_clipboard_row_ids(), ids);
  return browser_->IsOfAnotherLibrary(has_ids, ids);
}

// Rows of this library move, or copy with Ctrl; another library's (another process's) arrive
// as copies made from their exchange document, as Paste makes them.
int VekBrowserItem::QueryDrop(KivDataObject* data) {
  std::list<KivDbRowPtr> rows;
  if (!DroppedRows(data, rows)) return CarriesAnotherLibrarysRows(data) ? kiv_drop_copy : 1;
  // A single row from directly under the root refuses the whole drop, with or without Ctrl.
  for (const KivDbRowPtr& row : rows) {
    const KivDbRowPtr& root = browser_->GetRootRow();
    if (root && row.As<VekDbTree>()->GetParentId() == root->GetId()) return 1;
  }
  if (CopyRequested()) return importer_->CanPasteInto(rows, row_, true) ? kiv_drop_copy : 1;
  return importer_->CanPasteInto(rows, row_, false) ? kiv_drop_move : 1;
}

int VekBrowserItem::Drop(KivDataObject* data) {
  try {
    // Asks again instead of relying on an earlier answer; anything but move or copy goes straight
    // back to the caller.
    const int answer = QueryDrop(data);
    if (answer != kiv_drop_move && answer != kiv_drop_copy) return answer;
    std::list<KivDbRowPtr> rows;
    VekBrowser* browser = browser_;  // this item goes when the browser rebuilds
    if (!DroppedRows(data, rows)) {
      std::string document;
      if (!CarriesAnotherLibrarysRows(data) ||
          !data->GetTextAll(0, kiv_clipboard_exchange_xml(), document)) {
        return 1;
      }
      // The row dropped on plays no part here: the browser chooses where the copies go.
      return browser->PasteExchangeText(document) ? kiv_drop_copy : 1;
    }
    const KivDbRowPtr target = row_;
    int result = 1;
    if (answer == kiv_drop_move) {
      result = importer_->MoveItems(rows, target) != 0 ? kiv_drop_move : 1;
    } else {
      result = importer_->PasteItems(rows, target->GetId()) > 0 ? kiv_drop_copy : 1;
    }
    // Rebuilds from the top level even when nothing was moved or pasted. No member may be used
    // after this call.
    browser->RefreshChildren(nullptr);
    return result;
  } catch (const std::exception&) {
    return kiv_drop_none;
  }
}
