// Windows: the message loop, the tooltip's thread timers and the control under the pointer.

#include <windows.h>

#include <vector>

#include "kiv/gui/kiv_active_rect.h"
#include "kiv/gui/kiv_application.h"
#include "kiv/gui/kiv_graphics.h"
#include "kiv/gui/kiv_menu.h"
#include "kiv/gui/kiv_window.h"
#include "kiv/services/kiv_registry.h"

namespace {

// The main window's accelerators: its menu bar's table, or one made from the entries added at
// run time (owned then).
class LoopAccelerators {
 public:
  // The menu bar's own table wins, and run-time entries count only when there is none. They are
  // copied once, so entries added after the loop has started are not in the table. Without a
  // window or menu bar, Get returns null.
  explicit LoopAccelerators(KivWindow* window) {
    KivMenuBar* menu_bar = window ? window->GetMainMenuBar() : nullptr;
    if (!menu_bar) return;
    table_ = menu_bar->GetAcceleratorTable();
    const KivArray<ACCEL>& entries = menu_bar->GetRunTimeAccelerators();
    if (table_ || entries.GetCount() == 0) return;
    std::vector<ACCEL> copy;
    for (int32_t i = 0; i < entries.GetCount(); ++i) copy.push_back(entries[i]);
    table_ = owned_ = CreateAcceleratorTableA(copy.data(), static_cast<int>(copy.size()));
  }
  ~LoopAccelerators() {
    // Only a table made here is destroyed; one taken from the menu bar is not ours.
    if (owned_) DestroyAcceleratorTable(owned_);
  }
  // A copy would destroy the owned table a second time.
  LoopAccelerators(const LoopAccelerators&) = delete;
  LoopAccelerators& operator=(const LoopAccelerators&) = delete;

  HACCEL Get() const { return table_; }

 private:
  HACCEL table_ = nullptr;
  HACCEL owned_ = nullptr;
};

}  // namespace

void KivApplication::PrepareGraphics() { kiv_create_fonts(); }

int KivApplication::RunMessageLoop() {
  LoopAccelerators accelerators(GetMainWindow());
  bool enabled = true;
  kiv_get_enable_tooltips(enabled);
  EnableTooltips(enabled);
  MSG message;
  for (;;) {
    // OnIdle runs when the queue is empty, just before GetMessageA blocks.
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) OnIdle();
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    // GetMessageA gives 0 for WM_QUIT and -1 for an error. Both end the loop, but only WM_QUIT
    // carries an exit code.
    if (got == 0 || got == -1) {
      if (got == 0) SetExitCode(static_cast<int>(message.wParam));
      return got;
    }
    pointer_.Set(message.pt.x, message.pt.y);
    // Tracking comes before the dispatch, because HideTooltip, when called from a handler,
    // compares against the move recorded here.
    TrackTooltip(&message);
    // The window is asked for again on each turn, since handling the previous message may have
    // closed it.
    KivWindow* main_window = GetMainWindow();
    HWND main_handle = main_window ? main_window->GetHandle() : nullptr;
    if (main_handle && accelerators.Get() &&
        TranslateAcceleratorA(main_handle, accelerators.Get(), &message)) {
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void KivApplication::TrackTooltip(const void* system_message) {
  const MSG& message = *static_cast<const MSG*>(system_message);
  const KivTooltipEvent event = kiv_tooltip_event_of(message.message, message.hwnd != nullptr);
  tracked_move_ = event == KivTooltipEvent::kMouseMove;
  if (tracked_move_) {
    tracked_move_time_ = message.time;
    tracked_move_point_.Set(message.pt.x, message.pt.y);
  }
  tracker_.Track(event, static_cast<uintptr_t>(message.wParam));
}

void KivApplication::HideTooltip() {
  if (!tooltip_.IsShown()) return;
  const DWORD position = GetMessagePos();
  const KivPoint point(static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position)));
  // A move that TrackTooltip has just recorded does not hide the popup: the message now being
  // handled has the same time and point. The short casts above keep negative screen coordinates,
  // so a low word of 65516 is -20.
  if (tracked_move_ && GetMessageTime() == static_cast<LONG>(tracked_move_time_) &&
      point == tracked_move_point_) {
    return;
  }
  tooltip_.Hide();
}

KivActiveRect* KivApplication::FindControl(const KivPoint& screen_point, KivPoint* local) {
  KivWindow* main_window = GetMainWindow();
  HWND main_handle = main_window ? main_window->GetHandle() : nullptr;
  if (!main_handle) return nullptr;
  POINT client = {screen_point.x, screen_point.y};
  ScreenToClient(main_handle, &client);
  // A system control of the window stands for the rect that owns it; other windows are not ours.
  KivActiveRect* start = main_window;
  HWND child = ChildWindowFromPoint(main_handle, client);
  // When the point is on no child window, the search starts at the main window's rect. A child
  // window that no rect owns gives null and ends the search.
  if (child && child != main_handle) start = main_window->FindNativeChild(child);
  const KivPoint at(client.x, client.y);
  KivPoint start_point;
  if (!start || !main_window->MapPointTo(at, start, &start_point)) return nullptr;
  // The climb starts at the deepest rect hit and ends at the first that offers a tooltip. Disabled
  // rects are included in the hit test and skipped here, so an enabled ancestor can still answer
  // for them. local is written only on success.
  for (KivActiveRect* control = start->HitTest(start_point, nullptr, false); control;
       control = control->GetParentRect()) {
    KivPoint point;
    if (!control->IsVisible() || !control->IsEnabled() ||
        !main_window->MapPointTo(at, control, &point)) {
      continue;
    }
    char text[kTooltipTextLength + 1] = {};
    KivRectangle area;
    if (control->GetTooltip(point, text, sizeof text, &area)) {
      *local = point;
      return control;
    }
  }
  return nullptr;
}

bool KivApplication::GetTooltipText(KivActiveRect* control, std::string* text) {
  KivPoint local;
  // The pointer may have moved on since the control was found, so the search is repeated at the
  // latest position and must give the same control.
  if (!control || FindControl(pointer_, &local) != control) return false;
  char buffer[kTooltipTextLength + 1] = {};
  KivRectangle area;
  if (!control->GetTooltip(local, buffer, sizeof buffer, &area)) return false;
  *text = buffer;
  return true;
}

bool KivApplication::HasActiveWindow() { return GetActiveWindow() != nullptr; }

// Without a window, SetTimer chooses the id itself and returns it, or 0 on failure. The caller has
// to keep it, since KillTooltipTimer needs that id.
uintptr_t KivApplication::StartTooltipTimer(int milliseconds) {
  // A thread timer without a procedure: its WM_TIMER reaches the loop with no window.
  return SetTimer(nullptr, 0, static_cast<UINT>(milliseconds), nullptr);
}

void KivApplication::KillTooltipTimer(uintptr_t timer_id) { KillTimer(nullptr, timer_id); }
