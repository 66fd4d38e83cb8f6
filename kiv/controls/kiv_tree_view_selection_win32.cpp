// The multi-selection tree's own handling of the mouse and the keys (its subclass procedure):
// Shift ranges and Ctrl toggles, a click on a selected label that renames it after the
// double-click time, drags of the selection, and Shift with the arrow and page keys. The
// selection changes of one message reach the parent as one 0x3000 at its end.

#include <windowsx.h>

#include <cstdlib>

#include "kiv/gui/kiv_key_translation.h"
#include "kiv/controls/kiv_tree_view.h"
#include "kiv/gui/kiv_window.h"

namespace {
// Tells the rename timer from any other timer of the window; messages of the others go on to the
// class procedure.
constexpr UINT_PTR kRenameTimer = 123;

// A press on the row itself: its icon, label or state icon.
bool OnRowItself(UINT flags) {
  return (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) != 0;
}

KivModifiers MouseModifiers(WPARAM wparam) {
  return static_cast<KivModifiers>(((wparam & MK_CONTROL) ? kiv_modifier_ctrl : 0) |
                                   ((wparam & MK_SHIFT) ? kiv_modifier_shift : 0));
}
}  // namespace

LRESULT CALLBACK kiv_tree_view_subclass_proc(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
  KivWindow::ProcedureScope procedure;
  auto* rect = reinterpret_cast<KivActiveRect*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  auto* tree = dynamic_cast<KivTreeView*>(rect);
  // Only a tree that still has this very window handles the message; otherwise it goes straight to
  // the class procedure.
  if (tree && tree->GetNativeWindow() == window) {
    // A callback into the window's code like its own procedure's.
    KivOrderLock::Entry entry(tree->GetWindow() ? tree->GetWindow()->GetOrderLock() : nullptr);
    return tree->SubclassProc(window, message, wparam, lparam);
  }
  // Create installs this procedure before it stores the previous one, so messages arriving in
  // between for the first tree find no class procedure.
  if (!KivTreeView::class_procedure_) {
    return kiv_default_window_proc(window, message, wparam, lparam);
  }
  return kiv_call_window_proc(KivTreeView::class_procedure_, window, message, wparam, lparam);
}

LRESULT KivTreeView::CallClassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return kiv_call_window_proc(class_procedure_, window, message, wparam, lparam);
}

LRESULT KivTreeView::WithoutRedraw(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The inner scope ends the pause before UpdateWindow runs: the end of the pause turns drawing on
  // again and invalidates the window, and the update then paints it at once.
  LRESULT result;
  {
    RedrawPause pause(this);
    result = CallClassProc(window, message, wparam, lparam);
  }
  UpdateWindow(window);
  return result;
}

LRESULT KivTreeView::SubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_KEYDOWN: {
      // The handlers call out to the parent, which may delete the tree, so the batch is closed
      // only when the tree is still there.
      LifeGuard guard(this);
      const bool outer = BeginSelectionBatch();
      LRESULT result = 1;
      if (message == WM_LBUTTONDOWN) result = OnLeftDown(window, message, wparam, lparam);
      if (message == WM_LBUTTONUP) result = OnLeftUp(lparam);
      if (message == WM_RBUTTONDOWN) result = OnRightDown(wparam, lparam);
      if (message == WM_KEYDOWN) result = OnKeyDownMessage(window, message, wparam, lparam);
      if (guard.Alive()) EndSelectionBatch(outer);
      return result;
    }
    case WM_TIMER:
      if (wparam != kRenameTimer) break;
      KillTimer(window, kRenameTimer);
      // Only the row that was clicked, should the caret have moved on meanwhile.
      if (rename_pending_ && rename_row_ && GetCaret() == rename_row_) {
        rename_pending_ = false;
        SendMessageA(window, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(rename_row_));
      }
      rename_pending_ = false;
      rename_row_ = nullptr;
      return 0;
    case WM_LBUTTONDBLCLK: {
      ctrl_toggle_ = false;
      // The first click of the pair may have started the rename timer. With the flag cleared the
      // timer still fires, but it edits nothing.
      rename_pending_ = false;
      UINT flags;
      HTREEITEM row = HitTestItem(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), &flags);
      if (!row || !OnRowItself(flags)) break;
      return NotifyItem(kiv_notify_tree_open, GetItemObject(row)) ? 1 : 0;
    }
    case WM_RBUTTONUP:
      press_point_ = kiv_tree_view_no_point;
      return 1;
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      return 1;
    case WM_MOUSEMOVE:
      return OnMouseMoveMessage(window, message, wparam, lparam);
    default:
      break;
  }
  return CallClassProc(window, message, wparam, lparam);
}

// Does the selecting itself for a press on a row, without the class procedure. A Ctrl toggle and a
// rename are only noted here and carried out by OnLeftUp, because the press may still turn into a
// drag.
LRESULT KivTreeView::OnLeftDown(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  ctrl_toggle_ = false;
  rename_pending_ = false;
  const KivPoint point(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
  press_point_ = point;
  UINT flags;
  HTREEITEM row = HitTestItem(point.x, point.y, &flags);
  // The expand button is left to the class procedure, which opens or closes the row.
  if (row && (flags & TVHT_ONITEMBUTTON)) return WithoutRedraw(window, message, wparam, lparam);
  if (row && OnRowItself(flags)) {
    if (wparam & MK_SHIFT) {
      // Without an anchor the range is the pressed row alone.
      SelectRange(anchor_ ? anchor_ : row, row);
    } else if (wparam & MK_CONTROL) {
      ctrl_toggle_ = true;
    } else if (IsItemSelected(row)) {
      // The other selected rows stay selected, so that a drag starting here takes all of them.
      MoveCaret(row, true);
      rename_pending_ = (flags & TVHT_ONITEMLABEL) != 0;
    } else {
      ClearSelection();
      MoveCaret(row, false);
      anchor_ = row;
    }
  } else if (!row) {
    ClearSelection();
  }
  // Taking the focus brings NM_SETFOCUS, which is reported to the parent, and the parent may
  // delete the tree.
  LifeGuard guard(this);
  ::SetFocus(window);
  if (guard.Alive()) RequestFocus();
  return 1;
}

LRESULT KivTreeView::OnLeftUp(LPARAM lparam) {
  press_point_ = kiv_tree_view_no_point;
  UINT flags;
  HTREEITEM row = HitTestItem(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), &flags);
  if (!row || !OnRowItself(flags)) return 1;
  if (ctrl_toggle_) {
    // Read before the caret moves, because the row that gets the caret becomes selected and the
    // toggle would then always switch it off.
    const bool was_selected = IsItemSelected(row);
    MoveCaret(row, true);
    SetItemSelected(row, !was_selected);
    anchor_ = row;
  } else if (rename_pending_) {
    ClearSelection();
    MoveCaret(row, false);
    anchor_ = row;  // the selection is this row now: Shift extends from it
    rename_row_ = row;
    // The edit waits for the double-click time, so that a second click can still open the row
    // instead.
    SetTimer(GetNativeWindow(), kRenameTimer, GetDoubleClickTime(), nullptr);
  }
  return 1;
}

// The context menu comes after the selection has been reported.
LRESULT KivTreeView::OnRightDown(WPARAM wparam, LPARAM lparam) {
  ctrl_toggle_ = false;
  rename_pending_ = false;
  const KivPoint point(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
  UINT flags;
  HTREEITEM row = HitTestItem(point.x, point.y, &flags);
  if (row && OnRowItself(flags) && !(wparam & (MK_SHIFT | MK_CONTROL))) {
    // A selected row keeps the whole selection, so the context menu applies to all of it; any
    // other row becomes the selection first.
    if (IsItemSelected(row)) {
      MoveCaret(row, true);
    } else {
      ClearSelection();
      MoveCaret(row, false);
      anchor_ = row;
      press_point_ = point;
    }
  }
  LifeGuard guard(this);
  ::SetFocus(GetNativeWindow());
  if (guard.Alive()) RequestFocus();
  // The batch of SubclassProc is still open here. Flushing clears the touched flag, so the end of
  // the batch does not report the same change again.
  if (guard.Alive()) FlushSelection();
  if (guard.Alive()) OnRButtonDown(point, MouseModifiers(wparam));
  return 1;
}

// Only the left button drags: the drop source drops when the left button is up.
LRESULT KivTreeView::OnMouseMoveMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Moves without a button belong to the native control. Moves with one held are kept from it,
  // since the drag is started here.
  if (!(wparam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
    return CallClassProc(window, message, wparam, lparam);
  }
  if (!drag_ || !(wparam & MK_LBUTTON) || press_point_ == kiv_tree_view_no_point) return 1;
  UINT flags;
  HTREEITEM pressed = HitTestItem(press_point_.x, press_point_.y, &flags);
  // An unselected row does not start a drag. That includes one pressed with Ctrl, which is not
  // selected until the button is released.
  if (!pressed || !OnRowItself(flags) || !IsItemSelected(pressed)) return 1;
  const int dx = std::abs(GET_X_LPARAM(lparam) - press_point_.x);
  const int dy = std::abs(GET_Y_LPARAM(lparam) - press_point_.y);
  // The distance has to exceed the system's: with a drag width of 4, a move of 4 pixels does
  // nothing yet and one of 5 starts the drag.
  if (dx <= GetSystemMetrics(SM_CXDRAG) && dy <= GetSystemMetrics(SM_CYDRAG)) return 1;
  // One drag per press, also when the drag is cancelled with the button still held.
  press_point_ = kiv_tree_view_no_point;
  rename_pending_ = false;
  BeginDrag();
  return 1;
}

LRESULT KivTreeView::OnKeyDownMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const KivModifiers modifiers = kiv_keyboard_modifiers();
  const bool shift = (modifiers & kiv_modifier_shift) != 0;
  switch (wparam) {
    case VK_TAB:
      OnKeyDown(kiv_key_tab, modifiers);
      return 1;
    case VK_RETURN: {
      std::vector<KivTreeViewItem*> selected;
      // With no row or several rows selected, Enter goes to the class procedure instead.
      if (GetSelectedItems(selected) != 1) break;
      NotifyItem(kiv_notify_tree_open, selected[0]);
      return 1;
    }
    case VK_PRIOR:
    case VK_NEXT: {
      // When its caret moves, the native control deselects just the old caret row, so the other
      // selected rows have to be cleared here.
      if (!shift && CountSelected() > 1) ReduceToCaret();
      const LRESULT result = CallClassProc(window, message, wparam, lparam);
      HTREEITEM caret = GetCaret();
      if (shift) {
        // The class procedure has already moved the caret by a page; the range is then laid from
        // the anchor to the new place.
        SelectRange(anchor_ ? anchor_ : caret, caret);
      } else {
        anchor_ = caret;
      }
      return result;
    }
    case VK_LEFT:
    case VK_RIGHT:
      return WithoutRedraw(window, message, wparam, lparam);
    case VK_UP:
    case VK_DOWN:
      return OnVerticalKey(window, message, wparam, lparam, shift);
    // The plus and minus keys are the window's, not the tree's expand and collapse.
    case VK_ADD:
    case VK_OEM_PLUS:
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
      OnKeyDown(kiv_translate_key(static_cast<unsigned>(wparam)), modifiers);
      return 1;
    default:
      break;
  }
  return CallClassProc(window, message, wparam, lparam);
}

LRESULT KivTreeView::OnVerticalKey(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                   bool shift) {
  HTREEITEM caret = GetCaret();
  HTREEITEM next = caret ? NextRow(caret, wparam == VK_UP ? TVGN_PREVIOUSVISIBLE : TVGN_NEXTVISIBLE)
                         : nullptr;
  if (!shift) {
    if (CountSelected() > 1) ReduceToCaret();
    LRESULT result = 1;
    // At the first or last visible row there is nowhere to go and the key is swallowed.
    if (next) result = CallClassProc(window, message, wparam, lparam);
    anchor_ = GetCaret();
    return result;
  }
  if (!next) return 1;
  // Read before the move, since MoveCaret selects the row.
  const bool was_selected = IsItemSelected(next);
  MoveCaret(next, false);
  // Example with rows 1 to 4, anchor 1 and caret 3: Shift+Down moves to row 4, which was not
  // selected, and the range becomes 1 to 4. Shift+Up moves to row 2, which was selected, but row 3
  // lost its selection with the caret, so the range is laid again as 1 to 2.
  if (!was_selected || !IsItemSelected(caret)) SelectRange(anchor_ ? anchor_ : caret, next);
  return 1;
}
