// Windows: creation, destruction, the window procedure and the message switch.

#include "kiv/gui/kiv_window.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "kiv/gdi/kiv_surface_imp_gdi.h"
#include "kiv/gui/kiv_application.h"
#include "kiv/gui/kiv_clipboard.h"
#include "kiv/core/kiv_diagnostics.h"
#include "kiv/gui/kiv_menu.h"
#include "kiv/services/kiv_resources_win32.h"

namespace {
constexpr const char* kSource = "kiv_window_win";

// Window classes are named after a process-wide counter, so two windows never share one.
std::atomic<unsigned> g_class_counter{0};
// Windows created and not yet destroyed: the last one leaves the clipboard to other programs.
std::atomic<int> g_live_windows{0};
}  // namespace

KivWindow::KivWindow(KivApplication* application) : application_(application) {}

// Marks each window procedure call still running for this object, from the innermost outwards, so
// that those calls leave the object alone once they regain control.
KivWindow::~KivWindow() {
  for (DispatchFrame* frame = dispatching_; frame; frame = frame->outer) frame->deleted = true;
  // An owner that forgot Destroy must not leave an HWND pointing at freed memory.
  if (created_ || GetHandle() || ole_initialized_) Destroy();
}

// Runs in three steps: BeginCreate registers the class, CreateWindowExA makes the window,
// FinishCreate adds the back buffer and drop target. A failure returns false without undoing the
// earlier steps; Destroy releases what they left.
bool KivWindow::Create(HWND parent, const char* name, const KivSize& size,
                       const KivScrollRange* horizontal, const KivScrollRange* vertical,
                       KivBackground background) {
  if (size.width <= 0 || size.height <= 0) {
    kiv_error_text(parent, kSource, __LINE__, kiv_text::kSurfaceCreation);
    return false;
  }
  if (GetHandle()) return false;  // created already
  if (!BeginCreate(name, size, background)) return false;
  // Passing this as the last argument lets Procedure find the object in the creation messages,
  // which arrive before CreateWindowExA returns.
  HWND handle = CreateWindowExA(0, class_name_, name ? name : "",
                                parent ? WS_CHILD : WS_OVERLAPPED, 0, 0, size.width, size.height,
                                parent, nullptr, kiv_resource_module(), this);
  if (!FinishCreate(handle, parent, size)) return false;
  created_ = CreateScrollBars(horizontal, vertical);
  return created_;
}

// Prepares what must exist before CreateWindowExA, for child and top-level windows alike. A failed
// class registration is not reported here: it shows later as a null window handle.
bool KivWindow::BeginCreate(const char* name, const KivSize& size, KivBackground background) {
  // The host's thread may have chosen the multi-threaded apartment: then no drop target.
  ole_initialized_ = SUCCEEDED(OleInitialize(nullptr));
  const KivPoint origin;
  if (!KivActiveRect::Create(nullptr, &origin, &size, nullptr, nullptr, -1, name, background)) {
    return false;
  }
  // CreateTopLevel sets the owner after this call, so it must not be cleared any later.
  owner_ = nullptr;
  SetWindow(this);
  // At most 12 characters of the name, a colon and 8 hex digits: "Editor" with counter 1 becomes
  // "Editor:00000001".
  std::snprintf(class_name_, sizeof class_name_, "%.12s:%.8x", name && *name ? name : "Kiv",
                ++g_class_counter);
  context_menu_bar_ = new (std::nothrow) KivMenuBar;
  if (context_menu_bar_) context_menu_bar_->Load("IDR_CONTEXT_MENU", "IDR_ACCELERATOR");

  // No background brush is set, so the system does not erase the client area before a paint.
  // CS_DBLCLKS is needed for double-click messages to arrive at all.
  WNDCLASSA window_class = {};
  window_class.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  window_class.lpfnWndProc = Procedure;
  window_class.hInstance = kiv_resource_module();
  window_class.hIcon = icon_;
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.lpszClassName = class_name_;
  class_registered_ = RegisterClassA(&window_class) != 0;
  return true;
}

// Takes the handle from CreateWindowExA, null included, so that callers can pass the result
// straight on.
bool KivWindow::FinishCreate(HWND handle, HWND parent, const KivSize& size) {
  if (!handle) {
    kiv_error_text(parent, kSource, __LINE__, kiv_text::kObjectCreation);
    return false;
  }
  // Counted before the steps that can fail, because Destroy takes one off whenever there is a
  // handle.
  ++g_live_windows;
  Show(false);
  // CreateBackBuffer reads the size through GetSize, so the size has to be stored first.
  SetSizeFields(size);
  if (!CreateBackBuffer()) {
    kiv_error_text(handle, kSource, __LINE__, kiv_text::kSurfaceCreation);
    return false;
  }
  RegisterDropTarget();
  return true;
}

// Failure is only traced and does not fail the creation. RegisterDragDrop needs OLE initialized on
// this thread, hence the check of the flag first.
void KivWindow::RegisterDropTarget() {
  if (ole_initialized_ &&
      RegisterDragDrop(GetHandle(), static_cast<IDropTarget*>(this)) == S_OK) {
    drop_target_registered_ = true;
    return;
  }
  kiv_trace(kSource, __LINE__, "The window works without a drop target: OLE is unavailable.\n");
}

// Replaces the buffer with one of the current size. The valid flag is set only after a successful
// creation; an empty size counts as success but leaves the flag false.
bool KivWindow::CreateBackBuffer() {
  back_buffer_.Free();
  back_buffer_valid_ = false;
  const KivSize& size = GetSize();
  if (size.width <= 0 || size.height <= 0) return true;  // nothing to paint into
  if (!back_buffer_.Create(size)) {
    kiv_error_text(GetHandle(), kSource, __LINE__, kiv_text::kObjectInit);
    return false;
  }
  back_buffer_valid_ = true;
  return true;
}

// Reached from DoClose as well as from the destructor, so handles, pointers and flags are reset as
// they are released. The order matters: the native window goes before its class, and the class
// before the icon it refers to.
void KivWindow::Destroy() {
  KivTimerCallback::Stop();
  created_ = false;
  if (HWND handle = GetHandle()) {
    // No later message reaches the object.
    SetWindowLongPtrA(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcA));
    // The procedure has just been replaced, so the WM_DESTROY case in WindowProc will not run for
    // this handle; the drop target has to be revoked here, while the handle is valid.
    if (drop_target_registered_) RevokeDragDrop(handle);
    drop_target_registered_ = false;
    drop_target_rect_ = nullptr;
    // The menu bar belongs to whoever made it: the window must not destroy it with itself.
    if (main_menu_bar_ && GetMenu(handle) == main_menu_bar_->GetMenu()) SetMenu(handle, nullptr);
    ReleaseDropData();
    DestroyNativeWindow();
    // Pairs with the increment in FinishCreate and must come before the test for the last window
    // below.
    --g_live_windows;
  }
  back_buffer_.Free();
  back_buffer_valid_ = false;
  if (clip_region_) DeleteObject(clip_region_);
  clip_region_ = nullptr;
  clip_dirty_ = true;
  // Windows refuses to unregister a class while a window of it exists, so this follows
  // DestroyNativeWindow.
  if (class_registered_) UnregisterClassA(class_name_, kiv_resource_module());
  class_registered_ = false;
  if (icon_) DestroyIcon(icon_);
  icon_ = nullptr;
  if (owner_) owner_->RemoveChildWindow(this);
  owner_ = nullptr;
  KivActiveRect::Destroy();
  captured_ = nullptr;
  delete context_menu_bar_;
  context_menu_bar_ = nullptr;
  if (ole_initialized_) {
    // The clipboard is shut down while OLE is still initialized on this thread. OleUninitialize
    // then balances the successful OleInitialize of BeginCreate.
    if (g_live_windows.load() == 0) KivClipboard::Instance().Shutdown();
    OleUninitialize();
    ole_initialized_ = false;
  }
}

void KivWindow::SetName(const char* name) {
  KivActiveRect::SetName(name);
  if (GetHandle()) SendMessageA(GetHandle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(GetName()));
}

// The default lets WM_CLOSE go on to DoClose; returning true keeps the window open.
bool KivWindow::VetoClose() { return false; }

void KivWindow::OnActivate() {
  if (GetFocusPathState() != FocusPath::kActive) Activate();
}

// Passes the focus to the parent only if this window is the active one, so a focus that has
// already moved elsewhere is not taken back.
void KivWindow::OnDeactivate() {
  if (GetParent() && GetFocusPathState() == FocusPath::kActive) GetParent()->RequestFocus();
}

// Goes through WM_CLOSE so that VetoClose is asked, which a direct DoClose would skip. The message
// is handled before SendMessageA returns, and the owner may have deleted the object by then.
void KivWindow::Close() {
  if (GetHandle()) SendMessageA(GetHandle(), WM_CLOSE, 0, 0);
}

// Tells the owner first, then destroys the window, and ends the message loop if it was the
// application's main window. The result is false only when there is no native window.
bool KivWindow::DoClose() {
  if (!GetHandle()) return false;
  // Kept in a local because the member cannot be read once the owner has deleted this object.
  const DispatchFrame* frame = dispatching_;
  if (owner_) {
    KivNotification closed;
    closed.sender = this;
    closed.code = kiv_notify_window_closed;
    owner_->Notify(closed);
    if (!Alive(frame)) return true;  // the owner deleted this window
  }
  const bool main_window = application_ && application_->GetMainWindow() == this;
  Destroy();
  if (main_window) PostQuitMessage(0);
  return true;
}

bool KivWindow::NotifyOwner(const KivNotification& notification) {
  return owner_ && owner_->Notify(notification);
}

void KivWindow::EnableTooltips(bool enable) {
  if (application_) application_->EnableTooltips(enable);
}

bool KivWindow::IsMinimized() const { return GetHandle() && IsIconic(GetHandle()); }
bool KivWindow::IsMaximized() const { return GetHandle() && IsZoomed(GetHandle()); }

namespace {
// The toolkit's window procedures running on the calling thread.
thread_local int t_procedure_depth = 0;
}  // namespace

// --- The window procedure -------------------------------------------------------------------

LRESULT CALLBACK KivWindow::Procedure(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  // The user data is read as a KivActiveRect pointer and only then cast down, since with several
  // base classes the two addresses need not be equal.
  auto* rect = reinterpret_cast<KivActiveRect*>(GetWindowLongPtrA(handle, GWLP_USERDATA));
  KivWindow* window = rect ? static_cast<KivWindow*>(rect) : nullptr;
  if (!window) {
    // Until the object is attached, the user data is empty and the object comes from the creation
    // parameters. Messages that arrive even earlier get the default processing.
    if ((message == WM_NCCREATE || message == WM_CREATE) && lparam) {
      window = static_cast<KivWindow*>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams);
      if (window) window->AttachNativeWindow(handle);
    }
    if (!window) return kiv_default_window_proc(handle, message, wparam, lparam);
  }
  // While this flag is set, messages are dropped with the answer 0 and do not reach WindowProc or
  // the default processing.
  if (window->creating_native_child_) return 0;
  // The lock outlives the window, which a message may delete.
  KivOrderLock::Entry entry(window->order_lock_);
  // The frame lives on the stack, not in the window, so its deleted flag can still be read after
  // the window is gone. A nested message links its own frame to this one through outer.
  DispatchFrame frame{false, window->dispatching_};
  window->dispatching_ = &frame;
  LRESULT result = 0;
  ProcedureScope procedure;  // the failure's box too is a loop inside the procedure
  try {
    result = window->WindowProc(handle, message, wparam, lparam);
  } catch (const std::exception& failure) {
    // Nothing may leave for the system's message loop, or a host's: what the user asked for
    // failed, the user reads why, and the window goes on.
    ReportFailure(frame.deleted ? nullptr : handle, message, failure);
  }
  // After a deletion the window must not be touched, not even to unlink the frame.
  if (!frame.deleted) window->dispatching_ = frame.outer;
  return result;
}

int KivWindow::GetProcedureDepth() { return t_procedure_depth; }

// Counts up on entry and, through the destructor, down on every way out. A message handled inside
// another one on the same thread raises the depth from 1 to 2.
KivWindow::ProcedureScope::ProcedureScope() { ++t_procedure_depth; }

KivWindow::ProcedureScope::~ProcedureScope() { --t_procedure_depth; }

// Shows a box for commands, notifications, keys and mouse messages, and only traces the rest.
// Procedure passes a null handle when the window was deleted, so the box then has no owner; the
// message itself is answered with 0.
void KivWindow::ReportFailure(HWND handle, UINT message, const std::exception& failure) {
  const bool asked_by_user = message == WM_COMMAND || message == WM_NOTIFY ||
                             message == WM_SYSCOMMAND ||
                             (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
                             (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
  if (!asked_by_user) {
    // A tick or a paint would show its box again and again: the log has it.
    kiv_trace(kSource, __LINE__, "message 0x%x failed: %s", message, failure.what());
    return;
  }
  kiv_warning(handle, kSource, __LINE__, "The command could not be completed.\n\n%s",
              failure.what());
}

// A case that returns has finished the message; a case that breaks also lets the system's default
// processing see it.
LRESULT KivWindow::WindowProc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  const DispatchFrame* frame = dispatching_;
  switch (message) {
    case WM_MOVE: {
      RECT outer;
      // Stores the corner of the outer frame on the screen, whereas the message's own parameters
      // give the client area's corner.
      GetWindowRect(handle, &outer);
      screen_position_.Set(outer.left, outer.top);
      return 0;
    }
    case WM_SIZE:
      OnSizeMessage(wparam, lparam);
      break;
    case WM_DESTROY:
      // A host may destroy its window, and ours with it, before the editor is closed: the drop
      // target goes while the handle is still valid.
      if (drop_target_registered_) RevokeDragDrop(handle);
      drop_target_registered_ = false;
      break;
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        OnDeactivate();
      } else {
        OnActivate();
      }
      break;
    case WM_SETFOCUS:
      return 1;
    case WM_PAINT:
      return OnPaint(handle, message, wparam, lparam);
    case WM_CLOSE:
      // VetoClose may run code that deletes the window, so Alive is checked before DoClose.
      // Returning 0 keeps the default processing from destroying a window whose close was vetoed.
      if (!VetoClose() && Alive(frame)) DoClose();
      return 0;
    case WM_SETTINGCHANGE:
      if (wparam == SPI_SETNONCLIENTMETRICS) {
        kiv_trace(kSource, __LINE__, "The system's non-client metrics changed.\n");
      }
      break;
    case WM_SETCURSOR:
      // Returning 1 stops the default processing, which would otherwise put the class's arrow
      // cursor back.
      if (OnSetCursor(lparam)) return 1;
      break;
    case WM_NOTIFY:
      return OnNotifyMessage(handle, message, wparam, lparam);
    case WM_DISPLAYCHANGE:
      back_buffer_.OnDisplayChange();
      break;
    case WM_GETDLGCODE:
      // Without this answer, a dialog that hosts the window would use the arrow keys and Tab to
      // move between its controls.
      return DLGC_WANTARROWS | DLGC_WANTTAB;
    case WM_KEYDOWN:
    case WM_KEYUP:
      return OnKey(handle, message, wparam, lparam);
    case WM_COMMAND:
      return OnCommand(handle, message, wparam, lparam);
    case WM_HSCROLL:
    case WM_VSCROLL:
      return OnScroll(handle, message, wparam, lparam);
    case WM_INITMENUPOPUP:
      OnInitMenuPopup(reinterpret_cast<HMENU>(wparam), lparam);
      return 1;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      return OnMouseWheel(handle, message, wparam, lparam);
    case WM_SIZING:
      OnSizing(wparam, reinterpret_cast<RECT*>(lparam));
      break;
    default:
      // The range covers moves and the left, right and middle buttons; the wheel messages have
      // their own cases above.
      if (message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK) {
        return OnMouse(handle, message, wparam, lparam);
      }
      break;
  }
  return kiv_default_window_proc(handle, message, wparam, lparam);
}

// Procedure enters the lock through order_lock_; SetTickLock gets the same pointer, so the two
// stay in step.
void KivWindow::SetOrderLock(KivOrderLock* lock) {
  order_lock_ = lock;
  SetTickLock(lock);
}

// DefWindowProcA can run a modal loop of its own, for instance while the user drags the frame, so
// the DefaultProcessing scope spans the whole call.
LRESULT kiv_default_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  KivOrderLock::DefaultProcessing without_lock;
  return DefWindowProcA(window, message, wparam, lparam);
}

LRESULT kiv_call_window_proc(WNDPROC procedure, HWND window, UINT message, WPARAM wparam,
                             LPARAM lparam) {
  KivOrderLock::DefaultProcessing without_lock;
  return CallWindowProcA(procedure, window, message, wparam, lparam);
}
