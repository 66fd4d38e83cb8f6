#pragma once
// The Win32 window that hosts a tree of active rectangles (Windows build). It is the root rect of
// its tree; it owns the window class and the HWND, a back buffer into which the whole tree paints
// before one copy reaches the screen, the timer that drives its rects' OnTimer, and the OLE drop
// target; it routes every message to the rect concerned: mouse events to the rect under the
// pointer or the one that captured the mouse, keys and menu commands to the holder of the command
// focus, scroll and notification messages of native controls to the rects that own them.
//
// A plug-in's window lives on the host's thread: it never ends the host's message loop, and
// when OLE cannot be set up there (a multi-threaded host thread) it works without a drop target.
//
// A window given an order lock (kiv_order_lock.h) takes it for every callback into its code: its
// procedure, its timer, its drop target; the system's default processing of a message runs
// without it (kiv_default_window_proc).

#include <windows.h>
#include <ole2.h>

#include <exception>

#include "kiv/core/kiv_order_lock.h"
#include "kiv/gui/kiv_active_rect.h"
#include "kiv/gui/kiv_surface.h"
#include "kiv/services/kiv_timer.h"

class KivApplication;
class KivConsumerDataObject;
class KivMenuBar;

class KivWindow : public KivActiveRect, public KivTimerCallback, public IDropTarget {
 public:
  // Plug-in windows have no application object.
  explicit KivWindow(KivApplication* application);
  ~KivWindow() override;

  // Makes the HWND (a child of the parent, else a top-level window), hidden, with its back
  // buffer, drop target and scroll bars; the owner shows it when ready. An empty size is refused.
  bool Create(HWND parent, const char* name, const KivSize& size,
              const KivScrollRange* horizontal, const KivScrollRange* vertical,
              KivBackground background);
  // The standalone program's top-level window: a client area of the size at the position (both
  // coordinates kKivNoPosition: maximised at (0, 0)), framed as the flags ask (kiv_window_rules.h),
  // with the menu bar (none: no menu; not owned), the icon of that name (a resource of the
  // program, else the file of the name with ".ico" beside it) and, with an owner, as its child
  // window. False after an error box when it cannot be made.
  bool CreateTopLevel(KivWindow* owner, const char* title, const KivPoint& position,
                      const KivSize& size, int flags, KivMenuBar* menu_bar,
                      const char* icon_name);
  // Releases everything the window holds; no later message reaches the object.
  void Destroy() override;
  // The lock every callback into the window's code takes (none by default); set before Create.
  void SetOrderLock(KivOrderLock* lock);
  KivOrderLock* GetOrderLock() const { return order_lock_; }
  // The title follows the name.
  void SetName(const char* name) override;

  // Whether a close request is refused.
  virtual bool VetoClose();
  // The window became active or inactive: the focus comes back to where it was, or leaves for
  // the window's command parent.
  virtual void OnActivate();
  virtual void OnDeactivate();
  // The message switch of every window; the procedure calls it.
  virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  // The back buffer at the window's size (none for an empty client area).
  bool CreateBackBuffer();
  // Asks the window to close (WM_CLOSE).
  void Close();
  // Tells the owner, destroys the window and, for the application's main window, ends the
  // message loop.
  bool DoClose();
  bool NotifyOwner(const KivNotification& notification);
  void EnableTooltips(bool enable);

  // Owner and child windows; the shell that creates an owned window links both ways.
  void SetOwner(KivWindow* owner) { owner_ = owner; }
  KivWindow* GetOwner() const { return owner_; }
  bool AddChildWindow(KivWindow* child) { return child_windows_.Add(child) >= 0; }
  bool RemoveChildWindow(KivWindow* child) { return child_windows_.Remove(child); }
  int32_t GetChildWindowCount() const { return child_windows_.GetCount(); }

  HWND GetHandle() const { return GetNativeWindow(); }
  bool IsCreated() const { return created_; }
  KivApplication* GetApplication() const { return application_; }
  KivSurface* GetBackBuffer() { return back_buffer_valid_ ? &back_buffer_ : nullptr; }
  KivPoint GetScreenPosition() const { return screen_position_; }
  bool IsMinimized() const;
  bool IsMaximized() const;
  // The menu bar whose labels context menus use first; set by the creator, not owned.
  void SetMainMenuBar(KivMenuBar* menu_bar) { main_menu_bar_ = menu_bar; }
  KivMenuBar* GetMainMenuBar() const { return main_menu_bar_; }
  KivMenuBar* GetContextMenuBar() const { return context_menu_bar_; }
  // Set by the standalone shell: the extra size of its frame, and its icon (owned).
  void SetFrameSize(const KivSize& size) { frame_size_ = size; }
  void SetIcon(HICON icon) { icon_ = icon; }
  // Whether a drop target is registered (not when OLE is unavailable on this thread).
  bool HasDropTarget() const { return drop_target_registered_; }
  const KivPoint& GetLastMousePoint() const { return last_mouse_point_; }

  // For the window's rects.
  KivActiveRect* GetCaptured() const { return captured_; }
  void SetCaptured(KivActiveRect* rect) { captured_ = rect; }
  KivActiveRect* GetDropTargetRect() const { return drop_target_rect_; }
  void ForgetDropTargetRect() { drop_target_rect_ = nullptr; }
  void MarkClipRegionDirty() { clip_dirty_ = true; }
  void SetCreatingNativeChild(bool creating) { creating_native_child_ = creating; }

  // IDropTarget. Points arrive in screen coordinates.
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP DragEnter(IDataObject* data, DWORD key_state, POINTL point,
                         DWORD* effect) override;
  STDMETHODIMP DragOver(DWORD key_state, POINTL point, DWORD* effect) override;
  STDMETHODIMP DragLeave() override;
  STDMETHODIMP Drop(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) override;

  // The procedure of every window class made by Create.
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // How many of the toolkit's window procedures are handling a message on the calling thread:
  // above 0, a loop that dispatches (a modal dialog's, a box's, a drag's) runs inside one of them.
  static int GetProcedureDepth();
  // Counts a window procedure of the toolkit in for a scope (the windows' own, and the
  // procedures the toolkit puts on system controls).
  class ProcedureScope {
   public:
    ProcedureScope();
    ~ProcedureScope();
    ProcedureScope(const ProcedureScope&) = delete;
    ProcedureScope& operator=(const ProcedureScope&) = delete;
  };
  // A message's handler failed: a warning box for what the user asked for (a command, a key,
  // the mouse, a notification of a control), the log for the rest.
  static void ReportFailure(HWND handle, UINT message, const std::exception& failure);

 private:
  // One message being dispatched to this window; a window deleted meanwhile marks it, so that
  // nothing of the object is touched on the way out.
  struct DispatchFrame {
    bool deleted;
    DispatchFrame* outer;
  };

  static bool Alive(const DispatchFrame* frame) { return !frame || !frame->deleted; }
  // The steps every creation shares: the rect, the window class (with the icon set) and the
  // context menu bar; then, with the handle made, the back buffer and the drop target.
  bool BeginCreate(const char* name, const KivSize& size, KivBackground background);
  bool FinishCreate(HWND handle, HWND parent, const KivSize& size);
  void ReleaseWindowResources();
  void RegisterDropTarget();

  LRESULT OnPaint(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMouse(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMouseWheel(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnKey(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnCommand(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnScroll(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnNotifyMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void OnInitMenuPopup(HMENU menu, LPARAM lparam);
  void OnSizeMessage(WPARAM kind, LPARAM lparam);
  void OnSizing(WPARAM edge, RECT* proposed);
  bool OnSetCursor(LPARAM lparam);
  // The rect under the point (window coordinates) up the chain whose drag slot accepts; the
  // point mapped into it.
  int OfferDrag(const KivPoint& point, bool over, DWORD* effect);
  KivPoint ClientPoint(const POINTL& screen) const;
  void ReleaseDropData();

  KivSurface back_buffer_;
  bool back_buffer_valid_ = false;
  KivApplication* application_;
  KivArray<KivWindow*> child_windows_;
  KivWindow* owner_ = nullptr;
  KivActiveRect* captured_ = nullptr;
  KivActiveRect* drop_target_rect_ = nullptr;
  KivPoint screen_position_;
  HICON icon_ = nullptr;
  KivMenuBar* main_menu_bar_ = nullptr;
  KivMenuBar* context_menu_bar_ = nullptr;
  bool creating_native_child_ = false;
  bool clip_dirty_ = true;
  HRGN clip_region_ = nullptr;
  bool created_ = false;
  char class_name_[32] = {};
  bool class_registered_ = false;
  KivSize frame_size_;
  KivPoint last_mouse_point_;
  LONG drop_references_ = 1;
  KivConsumerDataObject* drop_data_ = nullptr;
  bool ole_initialized_ = false;
  bool drop_target_registered_ = false;
  DispatchFrame* dispatching_ = nullptr;
  KivOrderLock* order_lock_ = nullptr;
};

// The modifier keys held with the key message being handled.
KivModifiers kiv_keyboard_modifiers();

// The system's default processing of a message (DefWindowProc, or a control's class procedure),
// without the order locks this thread took for this message alone: it may run a loop of its own
// for as long as the user holds the mouse (a scroll bar's, a tree view's drag detection).
LRESULT kiv_default_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT kiv_call_window_proc(WNDPROC procedure, HWND window, UINT message, WPARAM wparam,
                             LPARAM lparam);
