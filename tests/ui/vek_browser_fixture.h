#pragma once
// The instrument window's library browser in the tests: the window of vek_window_fixture.h opened
// with the instrument's row as the browser's root, and what the tests look at and do in its tree.

#include <windows.h>

#include <algorithm>
#include <ctime>
#include <list>
#include <string>
#include <vector>

#include "library/vek_db.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "tests/support/desktop.h"
#include "tests/ui/vek_window_fixture.h"
#include "ui/browser/vek_browser.h"
#include "ui/browser/vek_browser_item.h"

class BrowserTest : public VekWindowTest {
 protected:
  VekDb& Db() { return *vek_.GetDatabase(); }
  VekDbTreeTable& Tree() { return Db().Tree(); }
  KivDbRowPtr Instrument() { return Tree().GetByTypeAndItem(VekDbTree::eInstrument, 1); }

  VekBrowser* Open() {
    TestWindow* window = OpenWindow(false, false, false, Instrument());
    return window ? window->GetBrowser() : nullptr;
  }
  VekBrowser* Browser() { return window_->GetBrowser(); }

  // The node at the path of names below the instrument ("Factory/Bowed").
  KivDbRowPtr Node(const std::string& path) {
    KivDbRowPtr node = Instrument();
    size_t start = 0;
    while (node && start <= path.size()) {
      const size_t slash = path.find('/', start);
      const std::string name = path.substr(start, slash - start);
      node = Tree().GetChildByName(node->GetId(), name);
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    return node;
  }

  // The labels of the rows shown under the item (the top level for null), in order.
  std::vector<std::string> Shown(VekBrowserItem* item) {
    KivTreeView* tree = item ? item->GetTreeView() : Browser()->GetTreeView();
    std::vector<std::string> labels;
    HTREEITEM row = item ? tree->GetChildHandle(item->GetHandle())
                         : reinterpret_cast<HTREEITEM>(SendMessageA(
                               tree->GetNativeWindow(), TVM_GETNEXTITEM, TVGN_ROOT, 0));
    for (; row; row = reinterpret_cast<HTREEITEM>(SendMessageA(
               tree->GetNativeWindow(), TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(row)))) {
      std::string text;
      tree->GetItemObject(row)->GetText(text);
      labels.push_back(text);
    }
    return labels;
  }

  VekBrowserItem* Select(const KivDbRowPtr& row) {
    Browser()->RevealRow(row);
    desktop::Pump();
    return Browser()->FindItem(row->GetId());
  }

  KivDbRowPtr NewFolder(const std::string& name, const KivDbRowPtr& parent) {
    return Tree().CreateItem(name, VekDbTree::eFolder, 0, parent->GetId(), false);
  }

  KivDbRowPtr NewPreset(const std::string& name, const KivDbRowPtr& parent) {
    std::tm now = {};
    const KivDbRowPtr preset =
        Db().Presets().Create(parent->GetId(), name, "", "", "", "gain=1", now, now, 1);
    return Tree().GetByTypeAndItem(VekDbTree::ePreset, preset->GetId());
  }

  // The middle of the row's label in the tree's client area.
  static POINT RowPoint(VekBrowser* browser, VekBrowserItem* item) {
    RECT rect = {};
    *reinterpret_cast<HTREEITEM*>(&rect) = item->GetHandle();
    SendMessageA(browser->GetTreeView()->GetNativeWindow(), TVM_GETITEMRECT, TRUE,
                 reinterpret_cast<LPARAM>(&rect));
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  }

  // Drags the row with the real mouse onto the target row (of the same or another browser); OLE's
  // own drag loop runs it. With Ctrl the loop's part is played here through the window's drop
  // target, reporting Ctrl held: the display server of the tests resets the modifier keys at
  // every pointer event, so the real loop never sees Ctrl down.
  void DragRow(VekBrowser* from, VekBrowserItem* row, TestWindow* to_window, VekBrowser* to,
               VekBrowserItem* target, bool copy) {
    HWND source = from->GetTreeView()->GetNativeWindow();
    HWND destination = to->GetTreeView()->GetNativeWindow();
    const POINT press = RowPoint(from, row);
    const POINT drop = RowPoint(to, target);
    interaction_.drag_loop = [&](void* data, void* drop_source, unsigned long allowed,
                                 unsigned long* effect) {
      if (copy) {
        POINT screen = drop;
        ClientToScreen(destination, &screen);
        const POINTL at = {screen.x, screen.y};
        IDropTarget* target_window = to_window;
        auto* com = static_cast<IDataObject*>(data);
        DWORD shown = allowed;
        target_window->DragEnter(com, MK_LBUTTON | MK_CONTROL, at, &shown);
        shown = allowed;
        target_window->DragOver(MK_LBUTTON | MK_CONTROL, at, &shown);
        shown = allowed;
        target_window->Drop(com, MK_CONTROL, at, &shown);
        *effect = shown;
        return KivDragLoopResult::Dropped;
      }
      // The pointer reaches the target and the button comes up before the loop looks: the loop
      // reads the pointer and the button as they are.
      desktop::SendMouseOnly(destination, drop.x - 3, drop.y, 0);
      desktop::SendMouseOnly(destination, drop.x, drop.y, 0);
      desktop::SendMouseOnly(destination, drop.x, drop.y, MOUSEEVENTF_LEFTUP);
      return interaction_.KivInteraction::RunDragLoop(data, drop_source, allowed, effect);
    };
    desktop::MouseMove(source, press.x, press.y);
    desktop::LeftDown(source, press.x, press.y);
    desktop::MouseMove(source, press.x + 12, press.y + 12);
    if (copy) desktop::LeftUp(source, press.x + 12, press.y + 12);
    desktop::Pump();
    interaction_.drag_loop = nullptr;
  }

  // Drags the row with the real mouse and OLE's own drag loop onto a point of the window's client
  // area; the drop effect the loop reports.
  unsigned long DragRowOnto(VekBrowserItem* row, HWND destination, POINT drop) {
    HWND source = Browser()->GetTreeView()->GetNativeWindow();
    const POINT press = RowPoint(Browser(), row);
    unsigned long dropped = 0xFFFF;
    interaction_.drag_loop = [&](void* data, void* drop_source, unsigned long allowed,
                                 unsigned long* effect) {
      desktop::SendMouseOnly(destination, drop.x - 3, drop.y, 0);
      desktop::SendMouseOnly(destination, drop.x, drop.y, 0);
      desktop::SendMouseOnly(destination, drop.x, drop.y, MOUSEEVENTF_LEFTUP);
      const KivDragLoopResult result =
          interaction_.KivInteraction::RunDragLoop(data, drop_source, allowed, effect);
      dropped = result == KivDragLoopResult::Dropped ? *effect : 0;
      return result;
    };
    desktop::MouseMove(source, press.x, press.y);
    desktop::LeftDown(source, press.x, press.y);
    desktop::MouseMove(source, press.x + 12, press.y + 12);
    desktop::Pump();
    interaction_.drag_loop = nullptr;
    return dropped;
  }

  // The first presets below the instrument, in the library's order.
  std::vector<KivDbRowPtr> FactoryPresets(size_t count) {
    std::vector<KivDbRowPtr> presets;
    std::vector<int> folders{Instrument()->GetId()};
    while (!folders.empty() && presets.size() < count) {
      const int id = folders.front();
      folders.erase(folders.begin());
      std::list<KivDbRowPtr> rows;
      Tree().GetChildren(id, rows);
      for (const KivDbRowPtr& row : rows) {
        if (row.As<VekDbTree>()->GetType() == VekDbTree::ePreset) {
          if (presets.size() < count) presets.push_back(row);
        } else {
          folders.push_back(row->GetId());
        }
      }
    }
    return presets;
  }

  // A note of the current preset, rendered.
  std::vector<float> Note() {
    std::vector<float> left, right, tail_left, tail_right;
    vek_.PostMidi(0, 0x90, 60, 100);
    vek_.RenderFrames(8192, left, right);
    vek_.PostMidi(0, 0x80, 60, 0);
    vek_.RenderFrames(44100, tail_left, tail_right);
    return left;
  }

  // Every open row of the tree (and the top level) shows exactly the rows the library holds
  // below it; the first row that does not is named.
  std::string TreeDiffersFromLibrary(VekBrowserItem* item) {
    const int id = item ? item->GetRow()->GetId() : Instrument()->GetId();
    if (item && !item->KivTreeViewItem::IsExpanded()) return "";
    std::list<KivDbRowPtr> rows;
    Tree().GetChildren(id, rows);
    std::vector<std::string> stored;
    for (const KivDbRowPtr& row : rows) stored.push_back(row.As<VekDbTree>()->GetName());
    std::vector<std::string> shown = Shown(item);
    std::sort(stored.begin(), stored.end());
    std::sort(shown.begin(), shown.end());
    if (stored != shown) return item ? item->Node().GetName() : "the top level";
    for (const KivDbRowPtr& row : rows) {
      VekBrowserItem* child = Browser()->FindItem(row->GetId());
      if (!child) return row.As<VekDbTree>()->GetName() + " (no item)";
      const std::string differs = TreeDiffersFromLibrary(child);
      if (!differs.empty()) return differs;
    }
    return "";
  }

  bool Enabled(int command) {
    std::string label;
    bool checkable = false;
    bool checked = false;
    return window_->QueryCommand(command, label, checkable, checked);
  }
  std::string Label(int command) {
    std::string label = "x\tCtrl+I";
    bool checkable = false;
    bool checked = false;
    window_->QueryCommand(command, label, checkable, checked);
    return label;
  }
};
