#pragma once
// The widget base of the toolkit (Windows build). An active rectangle is a rectangle in its
// parent's coordinates inside one window: it paints itself into the window's back buffer, is
// hit by the mouse, takes drags and native-control messages that the window routes to it, passes
// notifications up to its parent, may carry scroll bars that scroll its children, may own a
// native child window, and is a command handler of the window's focus tree. Children are held
// newest first: the newest is hit first and painted last.

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "kiv/core/kiv_array.h"
#include "kiv/gui/kiv_colour.h"
#include "kiv/core/kiv_command_handler.h"
#include "kiv/gui/kiv_notification.h"
#include "kiv/gui/kiv_rectangle.h"
#include "kiv/services/kiv_timer.h"

class KivDataObject;
class KivGraphicContext;
class KivMenu;
class KivRegion;
class KivScrollBar;
class KivSprite;
class KivSurface;
class KivWindow;

// A scroll bar's range: its maximum and its page.
struct KivScrollRange {
  int32_t maximum = 0;
  int32_t page = 0;
};

// A rect's background: nothing (0), the system's 3D face colour (-1) or window colour (-2), or
// a sprite tiled over the rect (the rect keeps a copy).
struct KivBackground {
  static constexpr int kNone = 0;
  static constexpr int kFace = -1;
  static constexpr int kWindow = -2;

  KivBackground() = default;
  KivBackground(int code_) : code(code_) {}                  // NOLINT: a code is a background
  KivBackground(const KivSprite* sprite_) : sprite(sprite_) {}  // NOLINT: so is a sprite

  int code = kNone;
  const KivSprite* sprite = nullptr;
};

// The drop effects of the drag slots: 0 or 1 not accepted (the parent is asked next), 2 copy,
// 4 move.
constexpr int kiv_drop_none = 0;
constexpr int kiv_drop_copy = 2;
constexpr int kiv_drop_move = 4;

class KivActiveRect : public KivCommandHandler, public KivTimerClient {
 public:
  // Watches a rect across a call that may delete it (a notification to its parent, a modal
  // loop): Alive() turns false when the rect is deleted meanwhile. Guards nest on the stack.
  class LifeGuard {
   public:
    // The rect keeps the guard's address only while the guard lives (its destructor takes it
    // back), which the compiler cannot see.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
    explicit LifeGuard(KivActiveRect* rect) : rect_(rect), outer_(rect->life_guards_) {
      rect->life_guards_ = this;
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    ~LifeGuard() {
      if (rect_) rect_->life_guards_ = outer_;
    }
    LifeGuard(const LifeGuard&) = delete;
    LifeGuard& operator=(const LifeGuard&) = delete;
    bool Alive() const { return rect_ != nullptr; }

   private:
    friend class KivActiveRect;
    KivActiveRect* rect_;
    LifeGuard* outer_;
  };

  KivActiveRect();
  // Unlinks the children (they are not destroyed) and leaves the parent and the window.
  ~KivActiveRect() override;

  // --- Creation and tree -------------------------------------------------------------------

  // Links the rect below the parent (its window, its command chain) and makes it visible and
  // enabled; every pointer may be null. The result is that of the scroll bars' creation.
  bool Create(KivActiveRect* parent, const KivPoint* position, const KivSize* size,
              const KivScrollRange* horizontal, const KivScrollRange* vertical, int32_t user_id,
              const char* name, KivBackground background);
  // Needs a parent, a position and exactly one of size and sprite (then the frame's size, and
  // the sprite the background).
  bool CreateAt(KivActiveRect* parent, const KivPoint* position, const KivSize* size,
                const KivSprite* sprite, int32_t user_id, const char* name);
  // A sprite is copied, keeping the frame of the sprite it replaces.
  bool SetBackground(KivBackground background);
  bool CreateScrollBars(const KivScrollRange* horizontal, const KivScrollRange* vertical);
  void AddChild(KivActiveRect* child);
  bool RemoveChild(KivActiveRect* child);
  KivActiveRect* GetChild(int32_t index) const { return children_.GetAt(index); }
  int32_t GetChildCount() const { return children_.GetCount(); }

  // --- Virtual operations (after those of the command handler) ------------------------------

  // Leaves the parent and the window and forgets size, name, background sprite and scroll bars;
  // children, command links, timer and an own native window stay (subclasses release theirs).
  virtual void Destroy();
  // Paints the area (rect coordinates); the default paints the background.
  virtual void Paint(const KivRectangle& area);
  // Scroll the content by the amount along x or y.
  virtual bool OnHScroll(int amount);
  virtual bool OnVScroll(int amount);
  // Mouse events at a point of the rect; true when handled. A left press takes the focus; a
  // right press opens the context menu.
  virtual bool OnLButtonDown(const KivPoint& point, KivModifiers modifiers);
  virtual bool OnMouseMove(const KivPoint& point, KivModifiers modifiers);
  virtual bool OnLButtonUp(const KivPoint& point, KivModifiers modifiers);
  virtual bool OnLButtonDblClk(const KivPoint& point, KivModifiers modifiers);
  virtual bool OnMButtonUp(const KivPoint& point, KivModifiers modifiers);
  virtual bool OnMButtonDown(const KivPoint& point, KivModifiers modifiers);
  virtual bool OnMButtonDblClk(const KivPoint& point, KivModifiers modifiers);
  virtual bool OnRButtonUp(const KivPoint& point, KivModifiers modifiers);
  virtual bool OnRButtonDown(const KivPoint& point, KivModifiers modifiers);
  virtual bool OnRButtonDblClk(const KivPoint& point, KivModifiers modifiers);
  // The size changed (the WM_SIZE kind; 0 from Resize).
  virtual bool OnSize(int kind);
  virtual bool OnCaptureReleased();
  // A notification from a child; true when taken.
  virtual bool Notify(const KivNotification& notification);
  // Sets the mouse cursor for the point; the region is the rect's area in window coordinates.
  virtual bool SetCursor(const KivPoint& point, const KivRegion& region);
  virtual bool HasBorder();
  virtual KivColour GetBorderColour();
  // Draws the left and bottom edges in the border colour when the rect has a border.
  virtual void DrawBorder();
  // The tooltip text, cut to length - 1 characters, and the area it is about.
  virtual bool GetTooltip(const KivPoint& point, char* buffer, int length, KivRectangle* area);
  virtual const char* GetName();
  // At most 255 characters (none: empty); invalidates the rect.
  virtual void SetName(const char* name);
  virtual int32_t GetUserValue();
  virtual void SetUserValue(int32_t value);
  // The rect held the keyboard focus and another rect takes it.
  virtual void OnLoseFocus();
  // The defaults ask the parent with the point in its coordinates.
  virtual bool HasContextMenu(const KivPoint& point);
  // Fills the command ids of the menu (0 for a separator).
  virtual bool GetContextMenu(const KivPoint& point, std::vector<int>& command_ids);
  // Drags over the rect: a drop effect (kiv_drop_*).
  virtual int OnDragEnter(const KivPoint& point, KivDataObject* data);
  virtual int OnDragOver(const KivPoint& point, KivDataObject* data);
  virtual void OnDragLeave();
  virtual int OnDrop(const KivPoint& point, KivDataObject* data);
  // A message of the rect's native window; the default is DefWindowProcA.
  virtual LRESULT OnNativeMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  // --- Geometry and painting ---------------------------------------------------------------

  // The position of the rect's origin in the window.
  KivPoint GetWindowOffset();
  // The window's back buffer with its viewport on this rect; null outside a window.
  KivSurface* GetSurface();
  // A context for drawing in this rect (area: rect coordinates, null for the whole rect);
  // null outside a window.
  KivGraphicContext* CreateGraphicContext(const KivRectangle* area);
  bool ReleaseGraphicContext(KivGraphicContext* context);
  bool IsVisible() const;
  bool IsEnabled() const;
  bool ContainsPoint(const KivPoint& point) const;
  // The deepest rect under the point (newest child first), its local point to `local`; null
  // outside the rect, or for a disabled rect when only enabled ones count.
  KivActiveRect* HitTest(const KivPoint& point, KivPoint* local, bool only_enabled);
  // The point in the other rect's coordinates, also across windows; false outside windows.
  bool MapPointTo(const KivPoint& point, KivActiveRect* other, KivPoint* out);
  // The visible part in window coordinates (empty when hidden).
  KivRectangle GetVisibleRect() const;
  void ClipToAncestors(KivRectangle* out) const;
  void Invalidate(const KivRectangle* area, bool erase);
  // One-pixel lines in the colour, each from its first point up to its second (rect
  // coordinates), clipped to the area.
  void DrawLines(const KivRectangle& area, const KivColour& colour,
                 std::initializer_list<std::pair<KivPoint, KivPoint>> lines);
  void PaintTree(const KivRectangle& area);
  bool PaintBackground(const KivRectangle* area);

  // --- Moving, sizing, showing -------------------------------------------------------------

  void MoveTo(const KivPoint& position, bool erase);
  void MoveBy(const KivPoint& delta, bool erase);
  void Resize(const KivSize& size, bool update_now);
  void Show(bool show);
  void Enable(bool enable);
  void SetNoFocus(bool no_focus) { focusable_ = !no_focus; }

  // --- Mouse, focus and notifications ------------------------------------------------------

  void CaptureMouse();
  void ReleaseMouse();
  KivActiveRect* GetCapturedRect() const;
  void TakeFocus();
  bool NotifyParent(const KivNotification& notification);
  void NotifyAncestors(const KivNotification& notification);
  // Shows the menu at the point; the chosen command reaches the window as WM_COMMAND.
  void TrackContextMenu(const KivPoint& point, KivMenu* menu);

  // --- Scrolling and timers ----------------------------------------------------------------

  // Moves the content (and the children) by the delta.
  void ScrollContent(const KivPoint& delta);
  bool ScrollTo(const KivPoint* position);
  bool ScrollBy(const KivPoint& delta);
  // Ticks of the window's timer reach OnTimer while started.
  void StartTimer();
  void StopTimer();

  // --- Native windows ----------------------------------------------------------------------

  // A system control at the rect's place (its control id the user id), with the controls' font
  // (kiv_control_font) when asked; true when created.
  bool CreateNativeWindow(const char* class_name, const char* text, bool default_font,
                          DWORD style);
  void AttachNativeWindow(HWND window);
  void DestroyNativeWindow();
  KivActiveRect* FindNativeChild(HWND window) const;
  // Cuts the visible native windows of the descendants out of the region (window coordinates).
  void ExcludeNativeChildren(HRGN region) const;

  // --- State -------------------------------------------------------------------------------

  KivActiveRect* GetParentRect() const { return parent_; }
  KivWindow* GetWindow() const { return window_; }
  const KivPoint& GetPosition() const { return position_; }
  const KivSize& GetSize() const { return size_; }
  const KivSize& GetClientSize() const { return client_size_; }
  const KivPoint& GetScrollPosition() const { return scroll_; }
  int32_t GetUserId() const { return user_id_; }
  bool IsFocusable() const { return focusable_; }
  KivScrollBar* GetVerticalBar() const { return vertical_bar_; }
  KivScrollBar* GetHorizontalBar() const { return horizontal_bar_; }
  HWND GetNativeWindow() const { return native_; }
  KivModifiers GetLastModifiers() const { return last_modifiers_; }
  void SetLastModifiers(KivModifiers modifiers) { last_modifiers_ = modifiers; }
  int GetBackgroundCode() const { return background_code_; }
  KivSprite* GetBackgroundSprite() const { return background_sprite_; }
  // A tooltip text of the rect (none: no tooltip).
  void SetTooltip(const char* text);
  // The system's scroll bar thickness, read once.
  static int VerticalBarWidth();
  static int HorizontalBarHeight();

 protected:
  // The window makes itself the window of its own tree.
  void SetWindow(KivWindow* window) { window_ = window; }
  void SetSizeFields(const KivSize& size);
  void UpdateClientSize();
  // Moves and sizes the scroll bars to the client size.
  void PlaceScrollBars(bool erase);

 private:
  KivRectangle OwnRectInParent() const { return KivRectangle(position_, size_); }
  bool IsWindowRect(const KivActiveRect* rect) const;
  // Whether the chain of parents reaches the window.
  bool ReachesWindow() const;
  // Clears the window of this rect and every rect below it (they lost their way to it).
  void ClearWindowOfSubtree();
  void DestroyScrollBars();
  void PaintSpriteBackground(const KivRectangle& area);
  // Forgets this rect in the window: its capture, its drag, its entries in the ancestors' maps.
  void LeaveWindow();
  void MoveNativeWindows();
  void ShowNativeWindows();
  bool BuildContextMenu(const std::vector<int>& command_ids, KivMenu* menu);

  int background_code_ = KivBackground::kNone;
  KivSprite* background_sprite_ = nullptr;  // owned copy
  bool focusable_ = false;
  std::string tooltip_;
  KivScrollBar* vertical_bar_ = nullptr;
  KivScrollBar* horizontal_bar_ = nullptr;
  KivActiveRect* parent_ = nullptr;
  KivPoint position_;
  KivSize size_;
  KivPoint scroll_;
  bool enabled_ = false;
  bool visible_ = false;
  int32_t user_id_ = -1;
  std::string name_;
  KivPoint window_offset_;
  KivArray<KivActiveRect*> children_;
  KivWindow* window_ = nullptr;
  KivSize client_size_;
  int32_t user_value_ = 0;
  KivModifiers last_modifiers_ = 0;
  HWND native_ = nullptr;
  std::map<HWND, KivActiveRect*> native_map_;
  LifeGuard* life_guards_ = nullptr;
};

// A plain rect that reports clicks (0x2000) and double clicks (0x2001) to its parent and passes
// every notification on.
class KivActiveRectNotify : public KivActiveRect {
 public:
  bool OnLButtonDown(const KivPoint& point, KivModifiers modifiers) override;
  bool OnLButtonDblClk(const KivPoint& point, KivModifiers modifiers) override;
  bool Notify(const KivNotification& notification) override;
};
