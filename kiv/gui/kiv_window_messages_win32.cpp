// Windows: painting, the mouse, the wheel, keys, commands, menus, scroll bars, sizing and the
// cursor. A handler that calls into a rect checks afterwards whether the window still exists:
// a rect may close and delete its window from any of its slots.

#include <windowsx.h>
// The window keeps its own IsMinimized and IsMaximized.
#undef IsMinimized
#undef IsMaximized

#include <cstring>
#include <string>

#include "kiv/gdi/kiv_gdi_objects.h"
#include "kiv/gdi/kiv_surface_imp_gdi.h"
#include "kiv/gui/kiv_application.h"
#include "kiv/core/kiv_diagnostics.h"
#include "kiv/gui/kiv_key_translation.h"
#include "kiv/gui/kiv_scroll_bar.h"
#include "kiv/gui/kiv_window.h"
#include "kiv/gui/kiv_window_rules.h"

namespace {
// Turns window messages into calls on the tree of rects. The pointer's messages find their rect by
// capture or hit test, keys and menu commands go to the focus handler, and a control's messages go
// to the rect that owns its handle. Handlers copy the dispatch frame's pointer before calling out,
// since the member holding it disappears with the window, and leave without touching the object
// once the frame is marked deleted. Sizing renews the back buffer and marks the clip region stale,
// and the next paint rebuilds that region before it copies the buffer to the screen.
constexpr const char* kSource = "kiv_window_win";


// The message carries Ctrl and Shift in its flags but not Alt, which is read from the key state; a
// negative value means the key is down.
KivModifiers MouseModifiers(WPARAM wparam) {
  KivModifiers modifiers = 0;
  if (wparam & MK_CONTROL) modifiers |= kiv_modifier_ctrl;
  if (wparam & MK_SHIFT) modifiers |= kiv_modifier_shift;
  if (GetKeyState(VK_MENU) < 0) modifiers |= kiv_modifier_alt;
  return modifiers;
}
}  // namespace

// Key messages carry no modifier flags, so all three come from GetKeyState, which reflects the
// moment of the message being handled and not the keyboard's state right now.
KivModifiers kiv_keyboard_modifiers() {
  KivModifiers modifiers = 0;
  if (GetKeyState(VK_CONTROL) < 0) modifiers |= kiv_modifier_ctrl;
  if (GetKeyState(VK_SHIFT) < 0) modifiers |= kiv_modifier_shift;
  if (GetKeyState(VK_MENU) < 0) modifiers |= kiv_modifier_alt;
  return modifiers;
}

LRESULT KivWindow::OnPaint(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!created_ || !IsVisible()) return kiv_default_window_proc(handle, message, wparam, lparam);
  const DispatchFrame* frame = dispatching_;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(handle, &paint);
  const KivRectangle area(paint.rcPaint);
  // EndPaint is owed after BeginPaint on every way out, including this one with nothing to paint.
  if (!dc || area.IsEmpty()) {
    EndPaint(handle, &paint);
    return 0;
  }
  // Painting calls into rects and may delete the window; the exit below therefore uses the handle
  // and the local paint structure, not members.
  PaintTree(area);
  if (!Alive(frame)) {
    EndPaint(handle, &paint);
    return 0;
  }
  // The region is cached between paints. It starts as the whole window and loses the areas of the
  // native children, so that the copy does not draw over the controls.
  if (clip_dirty_) {
    if (clip_region_) DeleteObject(clip_region_);
    clip_region_ = CreateRectRgn(0, 0, GetSize().width, GetSize().height);
    if (clip_region_) ExcludeNativeChildren(clip_region_);
    clip_dirty_ = false;
  }
  // RGN_AND keeps the update region that BeginPaint selected, so the copy below names the whole
  // window but changes just the invalid part of it.
  if (clip_region_) ExtSelectClipRgn(dc, clip_region_, RGN_AND);
  KivSurface* buffer = GetBackBuffer();
  auto* imp = buffer ? dynamic_cast<KivSurfaceImpWin*>(buffer->GetImp()) : nullptr;
  HDC source = imp ? imp->GetDC() : nullptr;
  if (!source ||
      !BitBlt(dc, 0, 0, GetSize().width, GetSize().height, source, 0, 0, SRCCOPY)) {
    kiv_trace(kSource, __LINE__, "%s", kiv_text::kBlitOperation);  // the next paint tries again
  }
  // A source context exists only if imp does, so imp needs no check of its own.
  if (source) imp->ReleaseDC(source);
  EndPaint(handle, &paint);
  return 0;
}

LRESULT KivWindow::OnMouse(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  const DispatchFrame* frame = dispatching_;
  // The macros keep the sign: with the mouse captured, a pointer 5 pixels left of the window gives
  // -5, where LOWORD would give 65531.
  const KivPoint point(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
  KivPoint local = point;
  KivActiveRect* target = nullptr;
  if (captured_) {
    target = captured_;
    MapPointTo(point, captured_, &local);
    // Windows sends no WM_SETCURSOR while the mouse is captured, so the cursor is chosen here,
    // from the captured rect upwards until one rect sets it. If this is the foreground window but
    // the system capture is missing, it is taken instead.
    if (GetForegroundWindow() != handle || GetCapture() == handle) {
      KivPoint at = local;
      for (KivActiveRect* rect = captured_; rect; rect = rect->GetParentRect()) {
        KivRegion region(rect->GetWindowOffset(), rect->GetSize());
        if (rect->SetCursor(at, region) || !Alive(frame)) break;
        // Adding the rect's position maps the point into its parent: (3, 4) in a rect at (10, 20)
        // is (13, 24) one level up.
        at = at + rect->GetPosition();
      }
      if (!Alive(frame)) return 0;
    } else {
      ::SetCapture(handle);
    }
    target = captured_;  // a cursor slot may have released the capture
  } else {
    target = HitTest(point, &local, true);
  }
  if (!target) return kiv_default_window_proc(handle, message, wparam, lparam);
  // Windows also sends WM_MOUSEMOVE when the pointer has not moved, for example when a window
  // appears under it; comparing the points keeps such a message from hiding the tooltip. Both
  // points are in the coordinates of the rect that receives the message.
  if (message == WM_MOUSEMOVE && application_ && local != last_mouse_point_) {
    application_->HideTooltip();
  }
  const KivModifiers modifiers = MouseModifiers(wparam);
  // Stored before the slot runs, so that the slot already finds the current modifiers in the rect.
  target->SetLastModifiers(modifiers);
  bool handled = false;
  switch (message) {
    case WM_MOUSEMOVE: handled = target->OnMouseMove(local, modifiers); break;
    case WM_LBUTTONDOWN: handled = target->OnLButtonDown(local, modifiers); break;
    case WM_LBUTTONUP: handled = target->OnLButtonUp(local, modifiers); break;
    case WM_LBUTTONDBLCLK: handled = target->OnLButtonDblClk(local, modifiers); break;
    case WM_RBUTTONDOWN: handled = target->OnRButtonDown(local, modifiers); break;
    case WM_RBUTTONUP: handled = target->OnRButtonUp(local, modifiers); break;
    case WM_RBUTTONDBLCLK: handled = target->OnRButtonDblClk(local, modifiers); break;
    case WM_MBUTTONDOWN: handled = target->OnMButtonDown(local, modifiers); break;
    case WM_MBUTTONUP: handled = target->OnMButtonUp(local, modifiers); break;
    case WM_MBUTTONDBLCLK: handled = target->OnMButtonDblClk(local, modifiers); break;
    default: break;
  }
  if (!Alive(frame)) return 0;
  last_mouse_point_ = local;
  return handled ? 0 : kiv_default_window_proc(handle, message, wparam, lparam);
}

LRESULT KivWindow::OnMouseWheel(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!IsVisible()) return 1;
  POINT point = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};  // on the screen
  ScreenToClient(handle, &point);
  KivActiveRect* owner = FindNativeChild(handle);
  KivActiveRect* rect = owner ? owner->HitTest(KivPoint(point.x, point.y), nullptr, false) : nullptr;
  // The wheel goes to the nearest rect up the chain that has a scroll bar; a bar of either
  // direction ends the climb.
  while (rect && !rect->GetHorizontalBar() && !rect->GetVerticalBar()) {
    rect = rect->GetParentRect();
  }
  if (!rect) return 1;
  const bool horizontal_wheel = message == WM_MOUSEHWHEEL;
  const bool horizontal =
      horizontal_wheel || (GET_KEYSTATE_WPARAM(wparam) & MK_CONTROL) != 0;
  // The distance depends on which wheel turned, not on the direction scrolled: Ctrl with the
  // vertical wheel scrolls sideways by the vertical wheel's distance.
  const int distance = kiv_wheel_distance(GET_WHEEL_DELTA_WPARAM(wparam), horizontal_wheel);
  rect->ScrollBy(horizontal ? KivPoint(distance, 0) : KivPoint(0, distance));
  return 1;
}

LRESULT KivWindow::OnKey(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  const KivKeyCode code = kiv_translate_key(static_cast<unsigned>(wparam));
  KivCommandHandler* holder = GetFocusHandler();
  // Keys without a translation, and keys that come while the focus path is not active, stay with
  // the system.
  if (GetFocusPathState() != FocusPath::kActive || code == kiv_key_none || !holder) {
    return kiv_default_window_proc(handle, message, wparam, lparam);
  }
  const DispatchFrame* frame = dispatching_;
  const KivModifiers modifiers = kiv_keyboard_modifiers();
  // Whatever is not WM_KEYDOWN counts as a release, so the caller must pass key-down and key-up
  // messages alone.
  const bool handled = message == WM_KEYDOWN ? holder->OnKeyDown(code, modifiers)
                                             : holder->OnKeyUp(code, modifiers);
  if (!Alive(frame)) return 0;
  return handled ? 0 : kiv_default_window_proc(handle, message, wparam, lparam);
}

LRESULT KivWindow::OnCommand(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  // A nonzero lparam is the handle of the control that sent the command; menus and accelerators
  // send zero.
  if (lparam != 0) {
    KivActiveRect* rect = FindNativeChild(reinterpret_cast<HWND>(lparam));
    return rect ? rect->OnNativeMessage(handle, message, wparam, lparam)
                : kiv_default_window_proc(handle, message, wparam, lparam);
  }
  const int source = HIWORD(wparam);  // 0 a menu, 1 an accelerator
  if (source != 0 && source != 1) return kiv_default_window_proc(handle, message, wparam, lparam);
  KivCommandHandler* holder = GetFocusHandler();
  if (GetFocusPathState() != FocusPath::kActive || !holder) return 1;
  const DispatchFrame* frame = dispatching_;
  const int command = LOWORD(wparam);
  // An accelerator can arrive without its menu having been opened, so the command's state is asked
  // for now; items picked from a menu had theirs set when it opened.
  if (source == 1) {
    std::string label;
    bool checkable = false;
    bool checked = false;
    const bool enabled = holder->QueryCommand(command, label, checkable, checked);
    if (!Alive(frame)) return 0;
    // The query may have moved the focus, and the command is then dropped instead of going to a
    // handler that no longer holds it.
    if (!enabled || holder != GetFocusHandler()) return 1;
  }
  const bool handled = holder->DoCommand(command);
  if (!Alive(frame)) return 0;
  if (handled && source == 1) InvalidateRect(handle, nullptr, FALSE);
  return handled ? 0 : 1;
}

void KivWindow::OnInitMenuPopup(HMENU menu, LPARAM lparam) {
  if (HIWORD(lparam) || !menu) return;  // the window menu
  const DispatchFrame* frame = dispatching_;
  const int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    // Fetched anew for each item, because the query for the item before may have changed the
    // focus.
    KivCommandHandler* holder = GetFocusHandler();
    if (!holder) return;
    char text[256] = {};
    MENUITEMINFOA item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
    item.dwTypeData = text;
    item.cch = sizeof text;
    if (!GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &item)) continue;
    // Separators and submenus stand for no command, so there is nothing to ask.
    if ((item.fType & MFT_SEPARATOR) || item.hSubMenu) continue;
    // The accelerator text, tab included, is kept apart from the label: when "Save\tCtrl+S" gets
    // the new label "Save all", the item becomes "Save all\tCtrl+S".
    const char* tab = std::strchr(text, '\t');
    const std::string accelerator = tab ? tab : "";
    std::string label;
    bool checkable = false;
    bool checked = false;
    const bool enabled = holder->QueryCommand(static_cast<int>(item.wID), label, checkable, checked);
    if (!Alive(frame)) return;
    MENUITEMINFOA update = {};
    update.cbSize = sizeof update;
    update.fMask = MIIM_STATE;
    // Both bits are cleared first, so an item greyed or checked at an earlier opening does not
    // stay so; the item's other state bits are kept.
    update.fState = item.fState & ~(MFS_GRAYED | MFS_CHECKED);
    if (!enabled) update.fState |= MFS_GRAYED;
    if (checkable && checked) update.fState |= MFS_CHECKED;
    // Declared outside the condition because the update points into this string until
    // SetMenuItemInfoA has run.
    std::string shown;
    if (!label.empty()) {
      shown = label + accelerator;
      update.fMask |= MIIM_STRING;
      update.dwTypeData = &shown[0];
    }
    SetMenuItemInfoA(menu, item.wID, FALSE, &update);
  }
}

LRESULT KivWindow::OnScroll(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!IsVisible()) return kiv_default_window_proc(handle, message, wparam, lparam);
  HWND sender = reinterpret_cast<HWND>(lparam);
  KivActiveRect* rect = FindNativeChild(sender);
  KivActiveRect* owner = rect ? rect->GetParentRect() : nullptr;
  if (!rect || !owner) return kiv_default_window_proc(handle, message, wparam, lparam);
  const bool horizontal = message == WM_HSCROLL;
  KivActiveRect* own_bar = horizontal ? static_cast<KivActiveRect*>(owner->GetHorizontalBar())
                                      : static_cast<KivActiveRect*>(owner->GetVerticalBar());
  // Only the parent's own bar in this direction scrolls the parent; other controls that send
  // scroll messages handle them themselves.
  if (rect != own_bar) return rect->OnNativeMessage(handle, message, wparam, lparam);
  SCROLLINFO info = {};
  info.cbSize = sizeof info;
  // SIF_ALL also fetches the thumb's track position in full, while the message carries just 16
  // bits of it.
  info.fMask = SIF_ALL;
  GetScrollInfo(sender, SB_CTL, &info);
  const int position = horizontal ? owner->GetScrollPosition().x : owner->GetScrollPosition().y;
  const int extent = horizontal ? owner->GetClientSize().width : owner->GetClientSize().height;
  const int next = kiv_scroll_position(LOWORD(wparam), position, info.nMin, info.nMax,
                                       static_cast<int>(info.nPage), info.nTrackPos, extent);
  // The slots take the change, not the new position: from 40 to 55 they get 15. At the end of the
  // range nothing changes and no slot is called.
  if (next != position) {
    if (horizontal) {
      owner->OnHScroll(next - position);
    } else {
      owner->OnVScroll(next - position);
    }
  }
  return 0;
}

LRESULT KivWindow::OnNotifyMessage(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto* header = reinterpret_cast<const NMHDR*>(lparam);
  // The control is named in the notification header, so a message without one gets the default
  // processing.
  KivActiveRect* rect = header ? FindNativeChild(header->hwndFrom) : nullptr;
  return rect ? rect->OnNativeMessage(handle, message, wparam, lparam)
              : kiv_default_window_proc(handle, message, wparam, lparam);
}

// A hidden window follows its size too: it may be resized before its owner shows it.
void KivWindow::OnSizeMessage(WPARAM kind, LPARAM lparam) {
  // Minimising reports an empty client area; skipping it keeps the size, the bars and the back
  // buffer for the restore.
  if (!created_ || kind == SIZE_MINIMIZED) return;
  // The size fields come first, as the steps below work from them. OnSize comes last: its slot
  // sees the finished layout, and no member is touched after it, even if it closes the window.
  SetSizeFields(KivSize(LOWORD(lparam), HIWORD(lparam)));
  UpdateClientSize();
  PlaceScrollBars(true);
  CreateBackBuffer();
  clip_dirty_ = true;
  OnSize(static_cast<int>(kind));
}

void KivWindow::OnSizing(WPARAM edge, RECT* proposed) {
  if (!created_ || !IsVisible() || !proposed) return;
  RECT desktop;
  GetWindowRect(GetDesktopWindow(), &desktop);
  KivRectangle limited(*proposed);
  kiv_limit_sizing(static_cast<int>(edge), frame_size_,
                   KivSize(desktop.right - desktop.left, desktop.bottom - desktop.top), &limited);
  // The system takes the size from the rectangle it passed in, so the limited one is written back
  // there.
  limited.ToRECT(proposed);
}

bool KivWindow::OnSetCursor(LPARAM lparam) {
  // Over the borders and the title the system picks the cursor itself.
  if (LOWORD(lparam) != HTCLIENT) return false;
  const DispatchFrame* frame = dispatching_;
  POINT cursor;
  // The message carries the hit code but no position, so the pointer's place is asked for.
  GetCursorPos(&cursor);
  ScreenToClient(GetHandle(), &cursor);
  KivPoint at;
  for (KivActiveRect* rect = HitTest(KivPoint(cursor.x, cursor.y), &at, false); rect;
       rect = rect->GetParentRect()) {
    KivRegion region(rect->GetWindowOffset(), rect->GetSize());
    if (rect->SetCursor(at, region)) return true;
    // The rect went with the window, so its parent must not be read.
    if (!Alive(frame)) return true;
    at = at + rect->GetPosition();
  }
  return false;
}
