// Active rectangles: moving, sizing, showing, mouse capture, scrolling, timers and native child
// windows.

#include <algorithm>

#include "kiv/gdi/kiv_gdi_objects.h"
#include "kiv/gui/kiv_active_rect.h"
#include "kiv/core/kiv_interaction.h"
#include "kiv/gui/kiv_menu.h"
#include "kiv/services/kiv_resources_win32.h"
#include "kiv/gui/kiv_scroll_bar.h"
#include "kiv/gui/kiv_window.h"

// --- Leaving the window -----------------------------------------------------------------------

// Nothing of the window may keep pointing at a rect that leaves it: its capture, the drag it
// accepted, its timer entry and the native windows of its subtree in the ancestors' maps.
void KivActiveRect::LeaveWindow() {
  if (!window_) return;
  // Each step here looks things up through window_ and parent_, so both must still be set when
  // this runs. Releasing the capture also calls OnCaptureReleased on this rect.
  if (window_->GetCaptured() == this) ReleaseMouse();
  if (window_->GetDropTargetRect() == this) window_->ForgetDropTargetRect();
  StopTimer();
  bool removed = false;
  // AttachNativeWindow enters a handle in the map of each ancestor, so a leaving subtree has to
  // take out its own handle and those of its descendants at each level up to the root.
  for (KivActiveRect* ancestor = parent_; ancestor; ancestor = ancestor->parent_) {
    if (native_) removed |= ancestor->native_map_.erase(native_) > 0;
    for (const auto& entry : native_map_) removed |= ancestor->native_map_.erase(entry.first) > 0;
  }
  if (removed) window_->MarkClipRegionDirty();
}

// --- Moving, sizing, showing ----------------------------------------------------------------

void KivActiveRect::MoveNativeWindows() {
  bool moved = false;
  auto move = [&](HWND native, KivActiveRect* rect) {
    // The offset is worked out afresh for each rect, so position_ must already hold the new value.
    // SWP_NOREDRAW leaves the repainting to the caller's Invalidate calls.
    const KivPoint at = rect->GetWindowOffset();
    SetWindowPos(native, nullptr, at.x, at.y, 0, 0, SWP_NOREDRAW | SWP_NOZORDER | SWP_NOSIZE);
    moved = true;
  };
  if (native_ && !IsWindowRect(this)) move(native_, this);
  for (const auto& entry : native_map_) move(entry.first, entry.second);
  if (moved && window_) window_->MarkClipRegionDirty();
}

// Invalidates twice: first the place being left, while position_ still describes it, then the new
// place. The native windows don't follow by themselves, as they are placed in window coordinates.
void KivActiveRect::MoveTo(const KivPoint& position, bool erase) {
  Invalidate(nullptr, false);
  position_ = position;
  MoveNativeWindows();
  Invalidate(nullptr, erase);
}

void KivActiveRect::MoveBy(const KivPoint& delta, bool erase) { MoveTo(position_ + delta, erase); }

// The bars lie just outside the client area. With a client size of 283 x 183 the vertical bar
// starts at (283, 0) and is 183 high, and the horizontal one starts at (0, 183) and is 283 wide.
// client_size_ must be current before the call.
void KivActiveRect::PlaceScrollBars(bool erase) {
  if (vertical_bar_) {
    vertical_bar_->MoveTo(KivPoint(client_size_.width, 0), erase);
    vertical_bar_->Resize(KivSize(VerticalBarWidth(), client_size_.height), false);
  }
  if (horizontal_bar_) {
    horizontal_bar_->MoveTo(KivPoint(0, client_size_.height), erase);
    horizontal_bar_->Resize(KivSize(client_size_.width, HorizontalBarHeight()), false);
  }
}

void KivActiveRect::Resize(const KivSize& size, bool update_now) {
  HWND window_handle = window_ ? window_->GetHandle() : nullptr;
  if (IsWindowRect(this)) {
    // Only a top-level window sizes its HWND here; the size fields follow WM_SIZE.
    if (window_handle && !(GetWindowLongPtrA(window_handle, GWL_STYLE) & WS_CHILD)) {
      RECT outer;
      RECT client;
      GetWindowRect(window_handle, &outer);
      GetClientRect(window_handle, &client);
      // MoveWindow takes the outer size, so the frame is added to the wanted client size: with an
      // outer width of 416 and a client width of 400, asking for 500 gives 500 + 416 - 400 = 516.
      MoveWindow(window_handle, outer.left, outer.top,
                 size.width + (outer.right - outer.left) - client.right,
                 size.height + (outer.bottom - outer.top) - client.bottom, TRUE);
    }
  } else if (native_) {
    Invalidate(nullptr, false);
    SetSizeFields(size);
    if (window_) window_->MarkClipRegionDirty();
    const KivPoint at = GetWindowOffset();
    MoveWindow(native_, at.x, at.y, size_.width, size_.height, FALSE);
    Invalidate(nullptr, false);
    OnSize(0);
  } else {
    Invalidate(nullptr, false);
    SetSizeFields(size);
    // Must come before PlaceScrollBars, which reads the client size.
    UpdateClientSize();
    Invalidate(nullptr, false);
    PlaceScrollBars(false);
    OnSize(0);
  }
  if (update_now && window_handle) UpdateWindow(window_handle);
}

// Each native window follows the visibility of its own rect, not that of the rect being shown, so
// this has to run after visible_ has changed.
void KivActiveRect::ShowNativeWindows() {
  if (native_map_.empty()) return;
  for (const auto& entry : native_map_) {
    ShowWindow(entry.first, entry.second->IsVisible() ? SW_SHOW : SW_HIDE);
  }
  if (window_) window_->MarkClipRegionDirty();
}

void KivActiveRect::Show(bool show) {
  // Done before the early return, so the native window is brought into line even when the flag
  // already has the wanted value.
  if (native_) ShowWindow(native_, show ? SW_SHOW : SW_HIDE);
  if (show == visible_) return;
  // A rect that holds the focus hands it to its parent before it disappears; showing it again does
  // not bring the focus back.
  if (!show && GetFocusPathState() == FocusPath::kActive && GetParent()) {
    GetParent()->RequestFocus();
  }
  visible_ = show;
  ShowNativeWindows();
  Invalidate(nullptr, false);
}

void KivActiveRect::Enable(bool enable) {
  if (native_) EnableWindow(native_, enable);
  enabled_ = enable;
  // Only disabling has more to do: it gives up the focus and the capture. Enabling restores
  // neither.
  if (enable) return;
  if (GetFocusPathState() == FocusPath::kActive && GetParent()) GetParent()->RequestFocus();
  if (GetCapturedRect() == this) ReleaseMouse();
}

// --- Mouse capture and context menus --------------------------------------------------------

void KivActiveRect::CaptureMouse() {
  // Whoever holds the capture, even this rect, loses it and gets OnCaptureReleased before the new
  // holder is recorded.
  ReleaseMouse();
  if (!window_) return;
  window_->SetCaptured(this);
  ::SetCapture(native_ ? native_ : window_->GetHandle());
}

// The window forgets the capture before the holder hears of it, so a holder that captures again
// keeps its new capture.
void KivActiveRect::ReleaseMouse() {
  if (!window_) return;
  // The holder may be another rect than this one: the call ends whatever capture the window has.
  KivActiveRect* holder = window_->GetCaptured();
  if (!holder) return;
  window_->SetCaptured(nullptr);
  ::ReleaseCapture();
  holder->OnCaptureReleased();
}

KivActiveRect* KivActiveRect::GetCapturedRect() const {
  return window_ ? window_->GetCaptured() : nullptr;
}

// A menu in a plug-in runs on the host's thread: it goes through the interaction hook, and the
// chosen command is posted to the window as the real menu would send it.
void KivActiveRect::TrackContextMenu(const KivPoint& point, KivMenu* menu) {
  if (!window_ || !window_->GetHandle() || !menu || !menu->GetMenu()) return;
  HWND handle = window_->GetHandle();
  const KivPoint at = point + GetWindowOffset();
  POINT screen = {at.x, at.y};
  ClientToScreen(handle, &screen);
  const int command = kiv_interaction().ShowPopupMenu(handle, menu->GetMenu(), screen.x, screen.y);
  // Zero means that nothing was chosen. Posting lets this call return before the command is
  // handled.
  if (command != 0) PostMessageA(handle, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

// --- Scrolling and timers -------------------------------------------------------------------

void KivActiveRect::ScrollContent(const KivPoint& delta) {
  if (delta.x == 0 && delta.y == 0) return;
  KivRectangle area;
  ClipToAncestors(&area);
  scroll_ = scroll_ - delta;
  HWND handle = window_ ? window_->GetHandle() : nullptr;
  if (handle) {
    RECT rect;
    area.ToRECT(&rect);
    // Pending paint outside the area happens before the move; pending paint inside moves with
    // the content.
    HRGN pending = CreateRectRgn(0, 0, 0, 0);
    HRGN scrolled = CreateRectRgnIndirect(&rect);
    // The update region has to be read before ValidateRect removes the area from it; otherwise the
    // paint still owed there would be lost.
    GetUpdateRgn(handle, pending, FALSE);
    OffsetRgn(pending, delta.x, delta.y);
    CombineRgn(pending, pending, scrolled, RGN_AND);
    ValidateRect(handle, &rect);
    UpdateWindow(handle);
    if (IsVisible()) {
      // With redrawing off, moving the children does not invalidate their old and new places;
      // ScrollWindow shifts their pixels along with the rest.
      SendMessageA(handle, WM_SETREDRAW, FALSE, 0);
      for (int32_t i = 0; i < GetChildCount(); ++i) {
        KivActiveRect* child = GetChild(i);
        // The scroll bars are children too, but must stay where they are.
        if (child != vertical_bar_ && child != horizontal_bar_) child->MoveBy(delta, false);
      }
      SendMessageA(handle, WM_SETREDRAW, TRUE, 0);
    }
    ScrollWindow(handle, delta.x, delta.y, &rect, &rect);
    // Adds the shifted pending region to the strip that ScrollWindow uncovered and paints both at
    // once.
    RedrawWindow(handle, nullptr, pending, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    DeleteObject(pending);
    DeleteObject(scrolled);
  }
  if (delta.x != 0 && horizontal_bar_) {
    SetScrollPos(horizontal_bar_->GetNativeWindow(), SB_CTL, scroll_.x, TRUE);
  }
  if (delta.y != 0 && vertical_bar_) {
    SetScrollPos(vertical_bar_->GetNativeWindow(), SB_CTL, scroll_.y, TRUE);
  }
}

bool KivActiveRect::ScrollTo(const KivPoint* position) {
  // A bar is needed only for a non-zero target, so scrolling to 0 on an axis without one is
  // accepted.
  if (!position || (position->x != 0 && !horizontal_bar_) ||
      (position->y != 0 && !vertical_bar_)) {
    return false;
  }
  // ScrollContent subtracts its delta, hence old minus new: from 40 to 100 the delta is -60, and
  // 40 + 60 gives 100.
  ScrollContent(scroll_ - *position);
  return true;
}

// Clamped to 0 .. the bar's maximum plus the bar's thickness minus the rect's extent.
bool KivActiveRect::ScrollBy(const KivPoint& delta) {
  if ((delta.x != 0 && !horizontal_bar_) || (delta.y != 0 && !vertical_bar_)) return false;
  KivPoint target = scroll_;
  if (horizontal_bar_ && delta.x != 0) {
    // With a maximum of 500, a thickness of 17 and a width of 200 the last position is 317; from
    // 300 a delta of -50 asks for 350 and stops at 317. A negative limit ends at 0, because the
    // maximum with 0 is taken last.
    const int last = horizontal_bar_->GetMaximum() + HorizontalBarHeight() - size_.width;
    target.x = std::max(std::min(scroll_.x - delta.x, last), 0);
  }
  if (vertical_bar_ && delta.y != 0) {
    const int last = vertical_bar_->GetMaximum() + VerticalBarWidth() - size_.height;
    target.y = std::max(std::min(scroll_.y - delta.y, last), 0);
  }
  // At a limit the target equals the current position and nothing moves, yet the result is still
  // true.
  ScrollTo(&target);
  return true;
}

void KivActiveRect::StartTimer() {
  if (window_) static_cast<KivTimerCallback*>(window_)->AddClient(this);
}

void KivActiveRect::StopTimer() {
  if (window_) static_cast<KivTimerCallback*>(window_)->RemoveClient(this);
}

// --- Native windows -------------------------------------------------------------------------

bool KivActiveRect::CreateNativeWindow(const char* class_name, const char* text,
                                       bool default_font, DWORD style) {
  if (!window_ || !window_->GetHandle()) return false;
  const KivPoint at = GetWindowOffset();
  const DWORD extended = (style & WS_BORDER) ? WS_EX_CLIENTEDGE : 0;
  const DWORD full_style = style | WS_CHILD | (IsVisible() ? WS_VISIBLE : 0);
  // CreateWindowExA sends messages before it returns, so the flag is raised for just the length of
  // that call.
  window_->SetCreatingNativeChild(true);
  HWND created = CreateWindowExA(extended, class_name, text ? text : "", full_style, at.x, at.y,
                                 size_.width, size_.height, window_->GetHandle(),
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(user_id_)),
                                 kiv_resource_module(), nullptr);
  window_->SetCreatingNativeChild(false);
  if (!created) return false;
  AttachNativeWindow(created);
  if (default_font) {
    SendMessageA(created, WM_SETFONT, reinterpret_cast<WPARAM>(kiv_control_font()), TRUE);
  }
  // A control may settle on another size than the one asked for, as a combo box does with its
  // height, so the rect takes over the real one.
  RECT actual;
  GetWindowRect(created, &actual);
  SetSizeFields(KivSize(actual.right - actual.left, actual.bottom - actual.top));
  return true;
}

// Replaces the old handle by the new one in each ancestor's map; null only detaches. The rect's
// own map is left alone, as it holds descendants only.
void KivActiveRect::AttachNativeWindow(HWND native) {
  if (native == native_) return;
  for (KivActiveRect* ancestor = parent_; ancestor; ancestor = ancestor->parent_) {
    if (native_) ancestor->native_map_.erase(native_);
    if (native) ancestor->native_map_[native] = this;
  }
  if (native) SetWindowLongPtrA(native, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  native_ = native;
  if (window_) window_->MarkClipRegionDirty();
}

void KivActiveRect::DestroyNativeWindow() {
  HWND native = native_;
  if (!native) return;
  // Detached first, so that messages sent during the destruction no longer find this rect through
  // the maps. The handle may already be dead, hence the IsWindow test.
  AttachNativeWindow(nullptr);
  if (IsWindow(native)) DestroyWindow(native);
}

KivActiveRect* KivActiveRect::FindNativeChild(HWND native) const {
  if (!native) return nullptr;
  if (native == native_) return const_cast<KivActiveRect*>(this);
  auto found = native_map_.find(native);
  return found == native_map_.end() ? nullptr : found->second;
}

void KivActiveRect::ExcludeNativeChildren(HRGN region) const {
  if (!window_) return;
  for (const auto& entry : native_map_) {
    if (!IsWindowVisible(entry.first)) continue;
    RECT screen;
    GetWindowRect(entry.first, &screen);
    POINT top_left = {screen.left, screen.top};
    ScreenToClient(window_->GetHandle(), &top_left);
    // Only the corner is converted; the extent comes from the screen rectangle. A control from 300
    // to 380 on screen, in a client area starting at 250, covers 50 to 130.
    HRGN native = CreateRectRgn(top_left.x, top_left.y, top_left.x + screen.right - screen.left,
                                top_left.y + screen.bottom - screen.top);
    CombineRgn(region, region, native, RGN_DIFF);
    DeleteObject(native);
  }
}
