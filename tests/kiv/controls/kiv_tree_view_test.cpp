// The tree view in a real window: rows added, sorted, expanded and collapsed, renamed in place,
// multi-selected with the mouse and the keys (the selection drawn by the system on the pixels),
// dragged and dropped through the COM interfaces, and deleted with their items.

#include "kiv/controls/kiv_tree_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kiv/gui/kiv_data_object.h"
#include "kiv/gui/kiv_drag_drop.h"
#include "tests/kiv/controls/control_fixture.h"
#include "tests/support/scripted_interaction.h"

namespace {

int g_items_alive = 0;

// A row with a text; a container of `children` rows that it inserts when it opens.
class TestItem : public KivTreeViewItem {
 public:
  TestItem(KivTreeView* tree, std::string text, int children = 0)
      : KivTreeViewItem(tree), text(std::move(text)), children(children) {
    ++g_items_alive;
  }
  ~TestItem() override { --g_items_alive; }

  void GetText(std::string& out) override { out = text; }
  bool HasChildren() override { return children > 0; }
  bool IsEditable() override { return editable; }
  bool CanDelete() override { return deletable; }
  int GetImageIndex() override { return children > 0 ? 0 : 3; }
  int GetSelectedImageIndex() override { return children > 0 ? 7 : 11; }
  void OnExpand() override {
    ++expansions;
    std::vector<KivTreeViewItem*> rows;
    for (int i = children; i > 0; --i) {
      rows.push_back(new TestItem(GetTreeView(), text + " " + std::to_string(i)));
    }
    GetTreeView()->InsertChildren(this, rows);
  }
  void OnCollapse() override { ++collapses; }
  void OnCancelRename() override { ++cancels; }
  void Rename(const char* typed) override {
    renames.push_back(typed);
    if (takes_new_name) text = typed;
    if (on_rename) on_rename();
  }
  int QueryDrop(KivDataObject*) override { return drop_effect; }
  int Drop(KivDataObject* data) override {
    dropped.clear();
    data->GetTextAll(0, kiv_clipboard_exchange_xml(), dropped);
    return drop_effect;
  }

  std::string text;
  int children;
  bool editable = true;
  bool deletable = true;
  bool takes_new_name = true;
  int expansions = 0;
  int collapses = 0;
  int cancels = 0;
  int drop_effect = 1;
  std::vector<std::string> renames;
  std::string dropped;
  std::function<void()> on_rename;
};

class TreeViewTest : public ControlTest {
 protected:
  static constexpr int kLeft = 10;
  static constexpr int kTop = 10;

  void SetUp() override {
    ControlTest::SetUp();
    g_items_alive = 0;
    ASSERT_TRUE(tree.Create(&panel, KivPoint(kLeft, kTop), KivSize(260, 200), 40, "library", true,
                            true, true));
  }
  void TearDown() override {
    tree.Destroy();
    EXPECT_EQ(g_items_alive, 0) << "every row's item went with it";
    ControlTest::TearDown();
  }

  TestItem* Add(const std::string& text, int children = 0, TestItem* parent = nullptr) {
    auto* item = new TestItem(&tree, text, children);
    tree.InsertItem(parent, item);
    return item;
  }
  HWND Native() const { return tree.GetNativeWindow(); }
  // The row's label in window coordinates.
  RECT Label(KivTreeViewItem* item) {
    RECT rect;  // the message takes the row's handle in the rectangle's place
    const HTREEITEM row = item->GetHandle();
    std::memcpy(&rect, &row, sizeof row);
    SendMessageA(Native(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
    OffsetRect(&rect, kLeft, kTop);
    return rect;
  }
  POINT Centre(KivTreeViewItem* item) {
    const RECT rect = Label(item);
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  }
  void Click(KivTreeViewItem* item) {
    const POINT at = Centre(item);
    desktop::LeftClick(Handle(), at.x, at.y);
  }
  // The labels of the visible rows, top to bottom.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (auto row = reinterpret_cast<HTREEITEM>(SendMessageA(Native(), TVM_GETNEXTITEM, TVGN_ROOT, 0));
         row; row = reinterpret_cast<HTREEITEM>(SendMessageA(Native(), TVM_GETNEXTITEM,
                                                             TVGN_NEXTVISIBLE,
                                                             reinterpret_cast<LPARAM>(row)))) {
      rows.push_back(LabelText(row));
    }
    return rows;
  }
  std::string LabelText(HTREEITEM row) {
    char text[128] = {};
    TVITEMA item = {};
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = row;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(Native(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return text;
  }
  // Posts a mouse message to the tree's own window at a point of the row (Wine's injected input
  // carries no modifiers).
  void PostAt(UINT message, WPARAM keys, KivTreeViewItem* item, int dx = 0, int dy = 0) {
    const POINT at = Centre(item);
    PostMessageA(Native(), message, keys, MAKELPARAM(at.x - kLeft + dx, at.y - kTop + dy));
    desktop::Pump(10);
  }
  int Count(uint32_t code) {
    int count = 0;
    for (uint32_t seen : Codes()) count += seen == code;
    return count;
  }
  // Pixels of the system's highlight colour in the row's label.
  int Highlighted(KivTreeViewItem* item) {
    const RECT rect = Label(item);
    int count = 0;
    for (int y = rect.top; y < rect.bottom; y += 2) {
      for (int x = rect.left; x < rect.right; x += 2) {
        count += At(x, y) == GetSysColor(COLOR_HIGHLIGHT);
      }
    }
    return count;
  }

  KivTreeView tree;
};

void Press(WORD key) {
  desktop::KeyDown(key);
  desktop::KeyUp(key);
}

TEST_F(TreeViewTest, RowsSortExpandAndCollapseWithTheirItems) {
  EXPECT_EQ(ImageList_GetImageCount(tree.GetImageList()), KivTreeView::kIconCount);
  std::vector<KivTreeViewItem*> rows;
  for (const char* text : {"10", "9", "Bass", "2b", "2a"}) rows.push_back(new TestItem(&tree, text));
  tree.InsertChildren(nullptr, rows);
  TestItem* strings = Add("Strings", 3);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"2a", "2b", "9", "10", "Bass", "Strings"}));
  EXPECT_EQ(kiv_tree_view_compare(reinterpret_cast<LPARAM>(rows[1]), reinterpret_cast<LPARAM>(rows[0]), 0), -1)
      << "9 before 10: numbers by value";

  // Expanding asks the item for its children, which arrive sorted.
  tree.Expand(strings);
  EXPECT_EQ(strings->expansions, 1);
  EXPECT_EQ(g_items_alive, 9);
  EXPECT_EQ(Rows().back(), "Strings 3");
  EXPECT_TRUE(strings->IsExpanded());
  Repaint();

  // A click on the row's button collapses it: the child rows go and their items are deleted.
  const POINT centre = Centre(strings);
  int button_x = -1;
  for (int x = 0; x < centre.x - kLeft && button_x < 0; ++x) {
    TVHITTESTINFO hit = {{x, centre.y - kTop}, 0, nullptr};
    SendMessageA(Native(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (hit.flags & TVHT_ONITEMBUTTON) button_x = x;
  }
  ASSERT_GE(button_x, 0);
  desktop::LeftClick(Handle(), kLeft + button_x + 1, centre.y);
  EXPECT_EQ(strings->collapses, 1);
  EXPECT_FALSE(strings->IsExpanded());
  EXPECT_EQ(g_items_alive, 6);
  EXPECT_EQ(Rows().size(), 6u);
  tree.Expand(strings);
  EXPECT_EQ(strings->expansions, 2);
  EXPECT_EQ(g_items_alive, 9);
  tree.RefreshItem(strings);
  EXPECT_EQ(strings->collapses, 2);
  EXPECT_EQ(strings->expansions, 3);

  // Removing rows deletes their items, the rows below them too; a list with a row twice or a
  // row below another is fine.
  tree.RemoveItems({strings, strings, rows[0]});
  EXPECT_EQ(g_items_alive, 4);
  tree.ClearAll();
  EXPECT_EQ(g_items_alive, 0);
}

TEST_F(TreeViewTest, LabelsAreRenamedInPlace) {
  TestItem* bass = Add("Bass");
  TestItem* fixed = Add("Cello");
  TestItem* locked = Add("Drums");
  locked->editable = false;
  fixed->takes_new_name = false;

  tree.SelectItem(bass);
  EXPECT_EQ(Codes(), (CodeList{0x3000})) << "selecting reports once";
  Press(VK_F2);
  ASSERT_TRUE(tree.IsEditingLabel());
  desktop::TypeText(L"Viola");
  Press(VK_RETURN);
  EXPECT_FALSE(tree.IsEditingLabel());
  EXPECT_EQ(bass->renames, (std::vector<std::string>{"Viola"}));
  EXPECT_EQ(LabelText(bass->GetHandle()), "Viola");

  // An item that keeps its text keeps its label.
  tree.SelectItem(fixed);
  Press(VK_F2);
  desktop::TypeText(L"Harp");
  Press(VK_RETURN);
  EXPECT_EQ(fixed->renames, (std::vector<std::string>{"Harp"}));
  EXPECT_EQ(LabelText(fixed->GetHandle()), "Cello");

  // Escape cancels; an item that is not editable is not edited.
  Press(VK_F2);
  ASSERT_TRUE(tree.IsEditingLabel());
  EXPECT_TRUE(tree.EditClear());
  Press(VK_ESCAPE);
  EXPECT_EQ(fixed->cancels, 1);
  EXPECT_FALSE(tree.EditUndo()) << "no label is being edited";
  tree.SelectItem(locked);
  Press(VK_F2);
  EXPECT_FALSE(tree.IsEditingLabel());

  // A click on a selected label renames after the double-click time...
  tree.SelectItem(fixed);
  desktop::Pump(GetDoubleClickTime() + 50);
  Click(fixed);
  ASSERT_TRUE(desktop::PumpUntil([&] { return tree.IsEditingLabel(); }, 3000));
  Press(VK_ESCAPE);
  // ...while a double click opens the row instead.
  Forget();
  desktop::Pump(GetDoubleClickTime() + 50);
  const POINT at = Centre(bass);
  desktop::LeftDoubleClick(Handle(), at.x, at.y);
  desktop::Pump(GetDoubleClickTime() + 100);
  EXPECT_FALSE(tree.IsEditingLabel());
  ASSERT_EQ(Count(0x3001), 1);
  EXPECT_EQ(Last(0x3001)->value, reinterpret_cast<intptr_t>(bass));

  // An item whose rename removes its own row: the edit ends without touching it.
  bass->on_rename = [&] { tree.RemoveItems({bass}); };
  tree.SelectItem(bass);
  Press(VK_F2);
  desktop::TypeText(L"Gone");
  Press(VK_RETURN);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Cello", "Drums"}));
}

TEST_F(TreeViewTest, MultipleSelectionWithMouseAndKeysIsDrawnAndReportedOnce) {
  TestItem* a = Add("A row");
  TestItem* b = Add("B row");
  TestItem* c = Add("C row");
  TestItem* d = Add("D row");
  Click(a);
  EXPECT_EQ(Count(0x3000), 1);
  EXPECT_EQ(tree.GetAnchor(), a->GetHandle());

  // Shift+Down from one selected row: two rows, one report.
  Forget();
  desktop::KeyDown(VK_SHIFT);
  Press(VK_DOWN);
  desktop::KeyUp(VK_SHIFT);
  EXPECT_EQ(tree.CountSelected(), 2);
  EXPECT_TRUE(b->IsSelected());
  EXPECT_EQ(Codes(), (CodeList{0x3000}));

  // Ctrl toggles a row on the release; Shift extends from the anchor.
  PostAt(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, d);
  EXPECT_FALSE(d->IsSelected()) << "not before the release";
  PostAt(WM_LBUTTONUP, MK_CONTROL, d);
  std::vector<KivTreeViewItem*> selected;
  EXPECT_EQ(tree.GetSelectedItems(selected), 3);
  EXPECT_EQ(selected, (std::vector<KivTreeViewItem*>{a, b, d}));
  PostAt(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, d);
  PostAt(WM_LBUTTONUP, MK_CONTROL, d);
  EXPECT_FALSE(d->IsSelected()) << "toggled off again";

  // The system draws every selected row, the caret's and the others.
  tree.ClearSelection();
  tree.SetItemSelected(a->GetHandle(), true);
  tree.SetItemSelected(c->GetHandle(), true);
  Repaint();
  RedrawWindow(Native(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_GT(Highlighted(a), 10);
  EXPECT_EQ(Highlighted(b), 0);
  EXPECT_GT(Highlighted(c), 10);
  EXPECT_FALSE(desktop::SaveScreenshot(Handle(), "kiv_tree_view_selection").empty());

  // Shift with a click selects from the anchor through the row.
  tree.ClearSelection();
  PostAt(WM_LBUTTONDOWN, MK_LBUTTON, a);
  PostAt(WM_LBUTTONUP, 0, a);
  Forget();
  PostAt(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, c);
  PostAt(WM_LBUTTONUP, MK_SHIFT, c);
  EXPECT_EQ(tree.GetSelectedItems(selected), 3);
  EXPECT_EQ(selected, (std::vector<KivTreeViewItem*>{a, b, c}));
  EXPECT_EQ(Count(0x3000), 1);

  // Down without Shift leaves one row; Enter on it opens it; the plus and minus keys and Tab
  // go to the window.
  Press(VK_DOWN);
  EXPECT_EQ(tree.CountSelected(), 1);
  EXPECT_TRUE(d->IsSelected());
  Forget();
  Press(VK_RETURN);
  EXPECT_EQ(Codes(), (CodeList{0x3001}));
  EXPECT_EQ(panel.records[0].value, reinterpret_cast<intptr_t>(d));
  panel.keys.clear();
  Press(VK_ADD);
  Press(VK_SUBTRACT);
  Press(VK_TAB);
  ASSERT_EQ(panel.keys.size(), 3u);
  EXPECT_EQ(panel.keys[0].first, kiv_key_pad_plus);
  EXPECT_EQ(panel.keys[1].first, kiv_key_minus);
  EXPECT_EQ(panel.keys[2].first, kiv_key_tab);
}

TEST_F(TreeViewTest, DeletingAnUndeletableSelectionWarnsOnce) {
  ScriptedInteraction script;
  TestItem* a = Add("Alto");
  TestItem* b = Add("Bongo");
  b->deletable = false;
  EXPECT_FALSE(tree.DeleteSelection(true)) << "nothing selected";
  EXPECT_TRUE(script.boxes.empty());
  tree.SelectItem(a);
  EXPECT_TRUE(tree.DeleteSelection(true));
  tree.SetItemSelected(b->GetHandle(), true);
  Press(VK_DELETE);
  ASSERT_EQ(script.boxes.size(), 1u);
  EXPECT_EQ(script.boxes[0].text, "\"Bongo\" cannot be deleted. Please change your selection.");
  tree.SelectItem(b);
  tree.SetItemSelected(a->GetHandle(), false);
  EXPECT_FALSE(tree.DeleteSelection(true));
  EXPECT_EQ(script.boxes.back().text, "\"Bongo\" cannot be deleted.");
  EXPECT_EQ(g_items_alive, 2) << "the check deletes nothing";
}

TEST_F(TreeViewTest, SelectedRowsAreDraggedAndDroppedThroughTheComInterfaces) {
  ScriptedInteraction script;
  TestItem* folder = Add("Folder", 2);
  TestItem* first = Add("Preset A");
  TestItem* second = Add("Preset B");
  folder->drop_effect = kiv_drop_move;
  Click(first);
  PostAt(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, second);
  PostAt(WM_LBUTTONUP, MK_SHIFT, second);
  ASSERT_EQ(tree.CountSelected(), 2);

  // The parent fills the data object with each dragged row.
  panel.takes_notifications = true;
  std::string rows;
  panel.on_notify = [&](const KivNotification& record) {
    if (record.code != 0x3002) return;
    std::string row;
    reinterpret_cast<KivTreeViewItem*>(record.value)->GetText(row);
    rows += row + ";";
    auto* data = reinterpret_cast<KivDataObject*>(record.extra);
    data->SetText(0, kiv_clipboard_exchange_xml(), rows);
  };
  // The drop side: the window's drop target, over the folder's row.
  bool highlighted = false;
  script.drag_loop = [&](void* data_object, void*, unsigned long allowed, unsigned long* effect) {
    auto* data = static_cast<IDataObject*>(data_object);
    IDropTarget* target = window;
    POINT over = Centre(folder);
    ClientToScreen(Handle(), &over);
    DWORD chosen = allowed;
    target->DragEnter(data, MK_LBUTTON, POINTL{over.x, over.y}, &chosen);
    chosen = allowed;
    target->DragOver(MK_LBUTTON, POINTL{over.x, over.y}, &chosen);
    highlighted = tree.GetItemState(folder->GetHandle(), TVIS_DROPHILITED) != 0;
    chosen = allowed;
    target->Drop(data, MK_LBUTTON, POINTL{over.x, over.y}, &chosen);
    *effect = chosen;
    tree.RemoveItems({first, second});  // a move: the dragged rows go before the drag ends
    return KivDragLoopResult::Dropped;
  };
  // A press on a selected row and a move beyond the drag distance with the button held.
  const POINT at = Centre(first);
  desktop::MouseMove(Handle(), at.x, at.y);
  PostAt(WM_LBUTTONDOWN, MK_LBUTTON, first);
  PostAt(WM_MOUSEMOVE, MK_LBUTTON, first, 12, 12);
  PostAt(WM_LBUTTONUP, 0, first, 12, 12);
  panel.on_notify = nullptr;
  EXPECT_EQ(script.drag_loops, 1);
  EXPECT_TRUE(highlighted) << "the folder was the drop target";
  EXPECT_EQ(folder->dropped, "Preset A;Preset B;");
  EXPECT_EQ(tree.GetItemState(folder->GetHandle(), TVIS_DROPHILITED), 0u);
  ASSERT_EQ(Count(0x3002), 2);
  ASSERT_NE(Last(0x3003), nullptr);
  EXPECT_EQ(Last(0x3003)->extra2, 1) << "the last row's index";
  EXPECT_EQ(Last(0x3003)->extra3, kiv_drag_moved);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Folder"}));

  // Over a row that takes nothing the target goes; a refusing parent abandons the drag.
  TestItem* third = Add("Preset C");
  EXPECT_EQ(tree.OnDragOver(KivPoint(Centre(folder).x - kLeft, Centre(folder).y - kTop),
                            reinterpret_cast<KivDataObject*>(1)),
            kiv_drop_move);
  EXPECT_EQ(tree.GetDropTarget(), folder);
  EXPECT_EQ(tree.OnDragOver(KivPoint(Centre(third).x - kLeft, Centre(third).y - kTop),
                            reinterpret_cast<KivDataObject*>(1)),
            1);
  EXPECT_EQ(tree.GetDropTarget(), nullptr);
  tree.OnDragLeave();
  tree.SelectItem(third);
  panel.takes_notifications = false;
  tree.BeginDrag();
  EXPECT_EQ(script.drag_loops, 1);
}

TEST_F(TreeViewTest, DragsNearTheEdgeScrollAtMostEveryTenthOfASecond) {
  std::vector<KivTreeViewItem*> rows;
  for (int i = 0; i < 60; ++i) rows.push_back(new TestItem(&tree, "Row " + std::to_string(100 + i)));
  tree.InsertChildren(nullptr, rows);
  Repaint();
  const int start = tree.GetVScrollPos();
  const KivPoint bottom(100, 195);
  desktop::Pump(150);
  // Five quick moves scroll once; on a loaded machine they may take longer than a tenth of a
  // second, and then one more scroll per tenth that passed is right.
  const ULONGLONG before = GetTickCount64();
  for (int i = 0; i < 5; ++i) tree.OnDragOver(bottom, reinterpret_cast<KivDataObject*>(1));
  const int tenths = static_cast<int>((GetTickCount64() - before) / 100);
  EXPECT_GE(tree.GetVScrollPos(), start + 1);
  EXPECT_LE(tree.GetVScrollPos(), start + 1 + std::min(tenths, 4));
  const int scrolled = tree.GetVScrollPos();
  desktop::Pump(150);
  tree.OnDragOver(bottom, reinterpret_cast<KivDataObject*>(1));
  EXPECT_EQ(tree.GetVScrollPos(), scrolled + 1);
  tree.SetVScrollPos(10);
  EXPECT_EQ(tree.GetVScrollPos(), 10);
  EXPECT_EQ(LabelText(reinterpret_cast<HTREEITEM>(
                SendMessageA(Native(), TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0))),
            "Row 110")
      << "the content follows the bar";
}

TEST_F(TreeViewTest, ItemsGoWithTheTreeHoweverItEnds) {
  Add("Kept", 2);
  tree.Expand(static_cast<TestItem*>(tree.GetItemObject(
      reinterpret_cast<HTREEITEM>(SendMessageA(Native(), TVM_GETNEXTITEM, TVGN_ROOT, 0)))));
  EXPECT_EQ(g_items_alive, 3);
  tree.Destroy();
  EXPECT_EQ(g_items_alive, 0);

  // Deleted without Destroy.
  auto* other = new KivTreeView;
  ASSERT_TRUE(other->Create(&panel, KivPoint(0, 0), KivSize(100, 100), 1, "other", false, false,
                            false));
  other->InsertItem(nullptr, new TestItem(other, "One"));
  delete other;
  EXPECT_EQ(g_items_alive, 0);

  // The window goes first: its native rows go without a word to the tree.
  ASSERT_TRUE(tree.Create(&panel, KivPoint(0, 0), KivSize(100, 100), 1, "again", true, false,
                          false));
  Add("Late");
  window->Destroy();
  tree.Destroy();
  EXPECT_EQ(g_items_alive, 0);
}

}  // namespace
