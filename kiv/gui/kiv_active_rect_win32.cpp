// Active rectangles: the tree, the virtual defaults, geometry, painting, focus, notifications and
// context menus.

#include "kiv/gui/kiv_active_rect.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "kiv/gdi/kiv_gdi_objects.h"
#include "kiv/core/kiv_diagnostics.h"
#include "kiv/gui/kiv_graphic_context.h"
#include "kiv/gui/kiv_menu.h"
#include "kiv/gui/kiv_scroll_bar.h"
#include "kiv/gui/kiv_sprite.h"
#include "kiv/gui/kiv_window.h"

namespace {
constexpr const char* kSource = "kiv_active_rect_win";
constexpr size_t kMaxName = 255;
constexpr int kFirstUnlabelledCommand = 30000;
constexpr int kMaxLabel = 256;

// Used to change coordinate systems. Moving by a child's position_ goes from the child's
// coordinates to the parent's, and moving by the negated position goes back: with position (10,
// 20), the child's (5, 5, 30, 40) is (15, 25, 40, 60) in the parent.
KivRectangle Moved(const KivRectangle& r, const KivPoint& by) {
  return KivRectangle(r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y);
}
}  // namespace

KivActiveRect::KivActiveRect() = default;

// A rect deleted without Destroy still leaves everything that points at it.
KivActiveRect::~KivActiveRect() {
  // The guards are chained through outer_. Each learns here that its rect is gone, so code that
  // holds one finds a null rect_ and not a dangling pointer.
  for (LifeGuard* guard = life_guards_; guard; guard = guard->outer_) guard->rect_ = nullptr;
  DestroyScrollBars();
  LeaveWindow();
  if (parent_) parent_->RemoveChild(this);
  parent_ = nullptr;
  // The children stay alive but can no longer reach a window through this rect.
  for (int32_t i = 0; i < children_.GetCount(); ++i) {
    // The child's own destructor calls RemoveChild on parent_, so the pointer must not outlive
    // this rect.
    children_[i]->parent_ = nullptr;
    children_[i]->ClearWindowOfSubtree();
  }
  children_.RemoveAll();
  delete background_sprite_;
  native_map_.clear();
}

void KivActiveRect::DestroyScrollBars() {
  for (KivScrollBar** field : {&vertical_bar_, &horizontal_bar_}) {
    // The field is emptied before the bar is torn down, so code that runs during its Destroy
    // already finds no bar here.
    if (KivScrollBar* bar = *field) {
      *field = nullptr;
      bar->Destroy();
      delete bar;
    }
  }
}

void KivActiveRect::ClearWindowOfSubtree() {
  // Only the window pointers go; the links between parents and children stay. With a null window_,
  // GetSurface, Invalidate and MapPointTo refuse to work.
  window_ = nullptr;
  for (int32_t i = 0; i < children_.GetCount(); ++i) children_[i]->ClearWindowOfSubtree();
}

// --- Creation and tree ----------------------------------------------------------------------

bool KivActiveRect::Create(KivActiveRect* parent, const KivPoint* position, const KivSize* size,
                           const KivScrollRange* horizontal, const KivScrollRange* vertical,
                           int32_t user_id, const char* name, KivBackground background) {
  // A null position or size keeps the value the rect already has. Size and window_ must be set
  // before CreateScrollBars, which reads both. A false result comes from the bars alone: by then
  // the rect is linked, visible and enabled.
  user_id_ = user_id;
  SetBackground(background);
  if (position) position_ = *position;
  if (size) SetSizeFields(*size);
  if (parent && parent != parent_) {
    // A rect belongs in one child list at a time, so the old parent lets go before the new one
    // takes it. Passing the current parent again skips the block and avoids a second list entry.
    if (parent_) parent_->RemoveChild(this);
    parent_ = parent;
    parent->AddChild(this);
    window_ = parent->window_;
    SetParent(parent);
  }
  SetName(name);
  const bool bars_made = CreateScrollBars(horizontal, vertical);
  visible_ = true;
  enabled_ = true;
  return bars_made;
}

bool KivActiveRect::CreateAt(KivActiveRect* parent, const KivPoint* position, const KivSize* size,
                             const KivSprite* sprite, int32_t user_id, const char* name) {
  // Exactly one of size and sprite must be given: with both or neither the two tests are equal and
  // the call is refused. A sprite supplies its frame size as the rect's size.
  if (!parent || !position || (size != nullptr) == (sprite != nullptr)) return false;
  const KivSize extent = sprite ? sprite->GetFrameSize() : *size;
  return Create(parent, position, &extent, nullptr, nullptr, user_id, name,
                sprite ? KivBackground(sprite) : KivBackground());
}

// The rect owns a copy of the sprite, and the frame shown by an old sprite background carries over
// to the new one. If the copy fails, the rect is left without a background, because the old one
// has been dropped before the copy is tried.
bool KivActiveRect::SetBackground(KivBackground background) {
  int32_t frame = 0;
  if (background_sprite_) {
    frame = background_sprite_->GetFrame();
    delete background_sprite_;
    background_sprite_ = nullptr;
  }
  if (!background.sprite) {
    background_code_ = background.code;
    return true;
  }
  background_code_ = KivBackground::kNone;
  auto* copy = new (std::nothrow) KivSprite;
  HWND owner = window_ ? window_->GetHandle() : nullptr;
  if (!copy) {
    kiv_error_text(owner, kSource, __LINE__, kiv_text::kMemoryAllocation);
    return false;
  }
  if (!copy->CopyFrom(*background.sprite)) {
    delete copy;
    kiv_error_text(owner, kSource, __LINE__, kiv_text::kObjectInit);
    return false;
  }
  copy->SetFrame(frame);
  background_sprite_ = copy;
  return true;
}

// Adds the bars that are asked for and missing. A bar that already exists is kept and the range
// passed for it is ignored. Asking for no bar succeeds even without a window; asking for one needs
// the window's handle.
bool KivActiveRect::CreateScrollBars(const KivScrollRange* horizontal,
                                     const KivScrollRange* vertical) {
  if (!horizontal && !vertical) return true;
  if (!window_ || !window_->GetHandle()) return false;
  const bool had_vertical = vertical_bar_ != nullptr;
  const bool had_horizontal = horizontal_bar_ != nullptr;
  // The client size is worked out first because the bars are placed along its edges, and it allows
  // for existing bars as well as wanted ones. With size 200 x 100 and bars 17 thick, the client
  // area is 183 x 83: the vertical bar stands at (183, 0) with length 83, the horizontal one at
  // (0, 83) with length 183.
  client_size_.Set(size_.width - (vertical || had_vertical ? VerticalBarWidth() : 0),
                   size_.height - (horizontal || had_horizontal ? HorizontalBarHeight() : 0));
  HWND owner = window_->GetHandle();
  struct Wanted {
    const KivScrollRange* range;
    KivScrollBar** field;
    bool vertical;
    const char* name;
  } wanted[] = {{vertical, &vertical_bar_, true, "ScrollBar Vertical"},
                {horizontal, &horizontal_bar_, false, "ScrollBar Horizontal"}};
  for (const Wanted& w : wanted) {
    if (!w.range || *w.field) continue;
    auto* bar = new (std::nothrow) KivScrollBar;
    if (!bar) {
      kiv_error_text(owner, kSource, __LINE__, kiv_text::kMemoryAllocation);
      return false;
    }
    const KivPoint at = w.vertical ? KivPoint(client_size_.width, 0)
                                   : KivPoint(0, client_size_.height);
    const int length = w.vertical ? client_size_.height : client_size_.width;
    if (!bar->Create(this, at, length, w.vertical, -1, w.name, w.range->maximum, w.range->page)) {
      bar->Destroy();
      delete bar;
      kiv_error_text(owner, kSource, __LINE__, kiv_text::kObjectInit);
      return false;
    }
    // The two flags make the zero position and size ignored, so only the stacking order changes.
    // The field is set after this, once the bar is complete.
    SetWindowPos(bar->GetNativeWindow(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    *w.field = bar;
  }
  return true;
}

void KivActiveRect::AddChild(KivActiveRect* child) {
  // Prepending keeps the newest child first. HitTest walks the list forward and asks the newest
  // first, while PaintTree walks it backward and paints the newest last, so the order here and
  // both walks depend on each other.
  if (child) children_.Prepend(child);
}

// Only the list entry goes. The child's parent_ still points here until the caller resets it, as
// Destroy does.
bool KivActiveRect::RemoveChild(KivActiveRect* child) { return children_.Remove(child); }

// --- Virtual defaults -------------------------------------------------------------------------

void KivActiveRect::Destroy() {
  // Resets the rect without deleting it. LeaveWindow and RemoveChild run before window_ and
  // parent_ are cleared. The children stay in the list, but the whole subtree loses its window.
  visible_ = false;
  enabled_ = false;
  DestroyScrollBars();
  LeaveWindow();
  if (parent_) parent_->RemoveChild(this);
  parent_ = nullptr;
  ClearWindowOfSubtree();
  name_.clear();
  position_ = KivPoint();
  scroll_ = KivPoint();
  size_ = KivSize();
  client_size_ = KivSize();
  delete background_sprite_;
  background_sprite_ = nullptr;
  user_id_ = -1;
  tooltip_.clear();
}

void KivActiveRect::Paint(const KivRectangle& area) {
  // A rect with a native window of its own is not painted here. When native_ is the handle of the
  // KivWindow itself, the background is still painted.
  if (!native_ || (window_ && native_ == window_->GetHandle())) PaintBackground(&area);
}

bool KivActiveRect::OnHScroll(int amount) {
  // The amount is negated because the content moves against the scroll direction: 10 to the right
  // becomes (-10, 0).
  if (amount != 0) ScrollContent(KivPoint(-amount, 0));
  return true;
}

bool KivActiveRect::OnVScroll(int amount) {
  if (amount != 0) ScrollContent(KivPoint(0, -amount));
  return true;
}

bool KivActiveRect::OnLButtonDown(const KivPoint&, KivModifiers) {
  // Taking the focus does not use up the click; false still reports it as unhandled.
  TakeFocus();
  return false;
}

bool KivActiveRect::OnMouseMove(const KivPoint&, KivModifiers) { return false; }
bool KivActiveRect::OnLButtonUp(const KivPoint&, KivModifiers) { return false; }
bool KivActiveRect::OnLButtonDblClk(const KivPoint&, KivModifiers) { return false; }
bool KivActiveRect::OnMButtonUp(const KivPoint&, KivModifiers) { return false; }
bool KivActiveRect::OnMButtonDown(const KivPoint&, KivModifiers) { return false; }
bool KivActiveRect::OnMButtonDblClk(const KivPoint&, KivModifiers) { return false; }
bool KivActiveRect::OnRButtonUp(const KivPoint&, KivModifiers) { return false; }
bool KivActiveRect::OnRButtonDblClk(const KivPoint&, KivModifiers) { return false; }

bool KivActiveRect::OnRButtonDown(const KivPoint& point, KivModifiers modifiers) {
  TakeFocus();
  if (HasContextMenu(point)) {
    std::vector<int> command_ids;
    command_ids.reserve(32);
    if (GetContextMenu(point, command_ids)) {
      KivMenu menu;
      // From here on a failure ends the search: false is returned and the parent is not asked.
      // Only a rect that gets no command list passes the click up, with the point moved into the
      // parent's coordinates.
      if (!menu.CreatePopup() || !BuildContextMenu(command_ids, &menu)) return false;
      TrackContextMenu(point, &menu);
      return true;
    }
  }
  return parent_ && parent_->OnRButtonDown(point + position_, modifiers);
}

// Labels come from the window's menu bars; id 0 is a separator. A command below 30000 that no
// menu bar knows abandons the menu.
bool KivActiveRect::BuildContextMenu(const std::vector<int>& command_ids, KivMenu* menu) {
  KivMenuBar* main_bar = window_ ? window_->GetMainMenuBar() : nullptr;
  KivMenuBar* context_bar = window_ ? window_->GetContextMenuBar() : nullptr;
  for (size_t i = 0; i < command_ids.size(); ++i) {
    const int id = command_ids[i];
    char label[kMaxLabel] = "-";
    // The main bar is asked first, then the context bar, and the first that knows the id fills the
    // label. Id 0 skips both and keeps the "-".
    if (id != 0 && !(main_bar && main_bar->GetItemText(id, label, kMaxLabel)) &&
        !(context_bar && context_bar->GetItemText(id, label, kMaxLabel))) {
      if (id < kFirstUnlabelledCommand) return false;
      std::snprintf(label, sizeof label, "N/A");
    }
    if (!menu->InsertItem(label, id, 0, static_cast<int>(i), false)) return false;
  }
  return true;
}

bool KivActiveRect::OnSize(int) { return false; }
bool KivActiveRect::OnCaptureReleased() { return false; }
bool KivActiveRect::Notify(const KivNotification&) { return false; }
bool KivActiveRect::SetCursor(const KivPoint&, const KivRegion&) { return false; }
bool KivActiveRect::HasBorder() { return false; }
KivColour KivActiveRect::GetBorderColour() { return KivColour(); }

void KivActiveRect::DrawBorder() {
  // Only the left and bottom edges are drawn, with a pen two units wide.
  if (!HasBorder()) return;
  const KivColour colour = GetBorderColour();
  KivPen pen(KivPen::kSolid, &colour, 2);
  const KivRectangle whole(0, 0, size_.width, size_.height);
  KivGraphicContext* context = CreateGraphicContext(&whole);
  if (!context) return;
  KivPen* previous = context->SelectPen(&pen);
  context->MoveTo(1, 0);
  context->LineTo(1, size_.height);
  context->MoveTo(0, size_.height - 1);
  context->LineTo(size_.width, size_.height - 1);
  // The earlier pen goes back before the context is released and the local pen is destroyed,
  // because GDI does not delete a pen that is still selected into a device context.
  context->SelectPen(previous);
  ReleaseGraphicContext(context);
}

void KivActiveRect::DrawLines(const KivRectangle& area, const KivColour& colour,
                              std::initializer_list<std::pair<KivPoint, KivPoint>> lines) {
  KivPen pen(KivPen::kSolid, &colour, 1);
  KivGraphicContext* context = CreateGraphicContext(&area);
  if (!context) return;
  KivPen* previous = context->SelectPen(&pen);
  for (const auto& line : lines) {
    context->MoveTo(line.first.x, line.first.y);
    context->LineTo(line.second.x, line.second.y);
  }
  context->SelectPen(previous);
  ReleaseGraphicContext(context);
}

bool KivActiveRect::GetTooltip(const KivPoint&, char* buffer, int length, KivRectangle* area) {
  // There must be room for at least one character and the terminator. Longer text is cut: 10
  // characters with length 8 give 7 characters and the zero.
  if (tooltip_.empty() || !buffer || length < 2) return false;
  const size_t count = std::min(tooltip_.size(), static_cast<size_t>(length - 1));
  tooltip_.copy(buffer, count);
  buffer[count] = '\0';
  if (area) *area = KivRectangle(0, 0, size_.width, size_.height);
  return true;
}

const char* KivActiveRect::GetName() { return name_.c_str(); }

void KivActiveRect::SetName(const char* name) {
  name_.assign(name ? name : "");
  // Names are cut to 255 bytes. The repaint request does nothing while the rect has no window, so
  // naming a rect early is allowed.
  if (name_.size() > kMaxName) name_.resize(kMaxName);
  Invalidate(nullptr, false);
}

int32_t KivActiveRect::GetUserValue() { return user_value_; }
void KivActiveRect::SetUserValue(int32_t value) { user_value_ = value; }
void KivActiveRect::OnLoseFocus() {}

// The defaults of this method and GetContextMenu climb the tree, moving the point into each
// parent's coordinates, so a menu offered by an ancestor is also found from the rects below it
// that keep these defaults.
bool KivActiveRect::HasContextMenu(const KivPoint& point) {
  return parent_ && parent_->HasContextMenu(point + position_);
}

bool KivActiveRect::GetContextMenu(const KivPoint& point, std::vector<int>& command_ids) {
  return parent_ && parent_->GetContextMenu(point + position_, command_ids);
}

int KivActiveRect::OnDragEnter(const KivPoint&, KivDataObject*) { return kiv_drop_none; }
int KivActiveRect::OnDragOver(const KivPoint&, KivDataObject*) { return kiv_drop_none; }
void KivActiveRect::OnDragLeave() {}
int KivActiveRect::OnDrop(const KivPoint&, KivDataObject*) { return kiv_drop_none; }

LRESULT KivActiveRect::OnNativeMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return kiv_default_window_proc(window, message, wparam, lparam);
}

// --- Geometry and painting ------------------------------------------------------------------

bool KivActiveRect::IsWindowRect(const KivActiveRect* rect) const {
  return window_ && rect == static_cast<const KivActiveRect*>(window_);
}

// Adds up the positions as far as the window's rect, whose own position is left out because the
// result is in its coordinates. A rect at (5, 5) in a parent at (10, 20) directly under the window
// gives (15, 25).
KivPoint KivActiveRect::GetWindowOffset() {
  KivPoint offset;
  for (const KivActiveRect* rect = this; rect && !IsWindowRect(rect); rect = rect->parent_) {
    offset = offset + rect->position_;
    // A rect that is its own parent would otherwise keep this loop running forever.
    if (rect->parent_ == rect) break;
  }
  window_offset_ = offset;
  return offset;
}

bool KivActiveRect::ReachesWindow() const {
  // A set window_ is not proof enough, since an ancestor may have been cut from the tree; the
  // parent chain has to lead to the window's rect.
  if (!window_) return false;
  for (const KivActiveRect* rect = this; rect; rect = rect->parent_) {
    if (IsWindowRect(rect)) return true;
  }
  return false;
}

KivSurface* KivActiveRect::GetSurface() {
  if (!ReachesWindow()) return nullptr;
  KivSurface* surface = window_->GetBackBuffer();
  if (!surface) return nullptr;
  // The back buffer belongs to the window and is shared by its rects, so the viewport is set again
  // on each call. Fetch the surface anew for each drawing job and do not keep it.
  surface->SetViewport(KivRectangle(GetWindowOffset(), size_));
  return surface;
}

KivGraphicContext* KivActiveRect::CreateGraphicContext(const KivRectangle* area) {
  KivSurface* surface = GetSurface();
  // The origin is the content point that falls on the window's top left corner. With window offset
  // (100, 50) and scroll (0, 30) it is (-100, -20).
  const KivPoint origin = scroll_ - GetWindowOffset();
  const KivRectangle drawn = area ? *area : KivRectangle(0, 0, size_.width, size_.height);
  return new (std::nothrow) KivGraphicContext(this, surface, origin, drawn, GetVisibleRect());
}

bool KivActiveRect::ReleaseGraphicContext(KivGraphicContext* context) {
  // A context has to go back to the rect that made it; for another rect it is refused and not
  // deleted.
  if (!context || context->GetRect() != this) return false;
  delete context;
  return true;
}

// Every flag up to the root must be set, so hiding one rect hides its subtree without touching the
// flags below. IsEnabled works the same way.
bool KivActiveRect::IsVisible() const {
  for (const KivActiveRect* rect = this; rect; rect = rect->parent_) {
    if (!rect->visible_) return false;
  }
  return true;
}

bool KivActiveRect::IsEnabled() const {
  for (const KivActiveRect* rect = this; rect; rect = rect->parent_) {
    if (!rect->enabled_) return false;
  }
  return true;
}

bool KivActiveRect::ContainsPoint(const KivPoint& point) const {
  // The unsigned casts test both ends at once: -1 becomes 4294967295 and fails the comparison.
  // This relies on the extents not being negative, which SetSizeFields ensures.
  return static_cast<uint32_t>(point.x) < static_cast<uint32_t>(size_.width) &&
         static_cast<uint32_t>(point.y) < static_cast<uint32_t>(size_.height) && IsVisible();
}

KivActiveRect* KivActiveRect::HitTest(const KivPoint& point, KivPoint* local, bool only_enabled) {
  // Finds the deepest rect under the point, which is in this rect's own coordinates. A child that
  // misses returns before it writes local, so local ends up in the coordinates of the rect
  // returned.
  if (!ContainsPoint(point) || (only_enabled && !IsEnabled())) return nullptr;
  if (local) *local = point;
  for (int32_t i = 0; i < children_.GetCount(); ++i) {
    KivActiveRect* child = children_[i];
    if (KivActiveRect* hit = child->HitTest(point - child->position_, local, only_enabled)) {
      return hit;
    }
  }
  return this;
}

bool KivActiveRect::MapPointTo(const KivPoint& point, KivActiveRect* other, KivPoint* out) {
  if (!other || !out || !window_ || !other->window_) return false;
  if (other == this) {
    *out = point;
    return true;
  }
  // Goes through window coordinates: point (5, 5) in a rect at offset (100, 50) is (75, 35) in one
  // at offset (30, 20). For two different windows the distance between their client origins on the
  // screen is added.
  KivPoint mapped = point + GetWindowOffset() - other->GetWindowOffset();
  if (window_ != other->window_) {
    POINT mine = {0, 0};
    POINT theirs = {0, 0};
    ClientToScreen(window_->GetHandle(), &mine);
    ClientToScreen(other->window_->GetHandle(), &theirs);
    mapped = mapped + KivPoint(mine.x - theirs.x, mine.y - theirs.y);
  }
  *out = mapped;
  return true;
}

KivRectangle KivActiveRect::GetVisibleRect() const {
  // The result is in window coordinates. It starts from the client area, so the scroll bars do not
  // count, and is cut at each level on the way up. A hidden rect, or one cut away entirely, gives
  // an empty rectangle.
  if (!IsVisible()) return KivRectangle();
  KivRectangle visible(0, 0, client_size_.width, client_size_.height);
  for (const KivActiveRect* rect = this; rect && !IsWindowRect(rect); rect = rect->parent_) {
    visible = Moved(visible, rect->position_);
    if (!visible.Intersect(rect->OwnRectInParent(), &visible)) return KivRectangle();
  }
  return visible;
}

// Cuts to the client area of each parent, in window coordinates at the end. Unlike GetVisibleRect
// it ignores the visible flags and does not stop when nothing is left, so right can come out
// smaller than left.
void KivActiveRect::ClipToAncestors(KivRectangle* out) const {
  *out = KivRectangle(0, 0, client_size_.width, client_size_.height);
  for (const KivActiveRect* rect = this; rect && !IsWindowRect(rect); rect = rect->parent_) {
    *out = Moved(*out, rect->position_);
    out->left = std::max(out->left, 0);
    out->top = std::max(out->top, 0);
    if (const KivActiveRect* parent = rect->parent_) {
      out->right = std::min(out->right, parent->client_size_.width);
      out->bottom = std::min(out->bottom, parent->client_size_.height);
    }
  }
}

void KivActiveRect::Invalidate(const KivRectangle* area, bool erase) {
  if (!window_ || !window_->GetHandle()) return;
  KivRectangle dirty = GetVisibleRect();
  if (dirty.IsEmpty()) return;
  // The area comes in this rect's coordinates and is moved to the window's before it is cut to the
  // visible part. A null area means the whole visible part.
  if (area && !Moved(*area, GetWindowOffset()).Intersect(dirty, &dirty)) return;
  RECT rect;
  dirty.ToRECT(&rect);
  InvalidateRect(window_->GetHandle(), &rect, erase);
}

void KivActiveRect::PaintTree(const KivRectangle& area) {
  // The rect paints itself first, so its children cover it. They get only what lies in the client
  // area.
  Paint(area);
  if (children_.GetCount() == 0) return;
  KivRectangle inside;
  if (!area.Intersect(KivRectangle(0, 0, client_size_.width, client_size_.height), &inside)) {
    return;
  }
  // Oldest first, so that newer children end on top. A Paint may change the list: each index is
  // looked up again.
  for (int32_t i = children_.GetCount() - 1; i >= 0; --i) {
    KivActiveRect* child = children_.GetAt(i);
    if (!child || !child->visible_) continue;
    KivRectangle part;
    if (!child->OwnRectInParent().Intersect(inside, &part)) continue;
    // The part is in this rect's coordinates, and the child expects its own, so its position is
    // subtracted.
    child->PaintTree(Moved(part, KivPoint() - child->position_));
  }
}

bool KivActiveRect::PaintBackground(const KivRectangle* area) {
  if (native_ && !(window_ && native_ == window_->GetHandle())) return true;
  if (background_sprite_) {
    PaintSpriteBackground(area ? *area : KivRectangle(0, 0, size_.width, size_.height));
  } else if (background_code_ == KivBackground::kFace ||
             background_code_ == KivBackground::kWindow) {
    const int index = background_code_ == KivBackground::kFace ? COLOR_3DFACE : COLOR_WINDOW;
    const KivColour colour = KivColour::FromColorRef(GetSysColor(index));
    KivGraphicContext* context = CreateGraphicContext(area);
    if (context) {
      // The area is in view coordinates; the context draws content coordinates.
      if (area) {
        // With scroll_.y at 50, view row 10 is content row 60.
        context->FillRect(area->left + scroll_.x, area->top + scroll_.y, area->right + scroll_.x,
                          area->bottom + scroll_.y, &colour);
      } else {
        context->FillRect(-20000, -20000, 20000, 20000, &colour);
      }
      ReleaseGraphicContext(context);
    }
  }
  return true;
}

void KivActiveRect::PaintSpriteBackground(const KivRectangle& area) {
  KivSurface* surface = GetSurface();
  const KivSize& frame = background_sprite_->GetFrameSize();
  // A frame extent of zero would divide by zero below, and the loops would never advance.
  if (!surface || frame.width < 1 || frame.height < 1) return;
  const int right = std::min(client_size_.width, area.right);
  const int bottom = std::min(client_size_.height, area.bottom);
  // The first column and row that can meet the area.
  const int first_x = -scroll_.x + std::max(0, (area.left + scroll_.x) / frame.width) * frame.width;
  // Rows are counted from the content's top, so the pattern scrolls with it. With frame height 16,
  // scroll 20 and area top 10, (10 + 20) / 16 is row 1, which starts at 16 - 20 = -4 and covers
  // view row 10. The lower limit of 0 prevents tiles above the content's start.
  const int first_y =
      -scroll_.y + std::max(0, (area.top + scroll_.y) / frame.height) * frame.height;
  for (int y = first_y; y < bottom; y += frame.height) {
    for (int x = first_x; x < right; x += frame.width) {
      const KivPoint at(x, y);
      background_sprite_->Draw(surface, area, &at);
    }
  }
  // With both bars present, neither covers the square where they meet, and the tiling stops at the
  // client area, so the corner gets a tile of its own.
  if (vertical_bar_ && horizontal_bar_) {
    const KivPoint corner(client_size_.width, client_size_.height);
    background_sprite_->Draw(surface, area, &corner);
  }
}

// --- Focus and notifications ----------------------------------------------------------------

void KivActiveRect::TakeFocus() {
  KivActiveRect* found = nullptr;
  // The climb follows the command handlers, not parent_; a handler that is not a rect gives null
  // in the cast and is stepped over. The first rect that is focusable, enabled and visible takes
  // the focus, so a click on a plain child can focus its ancestor.
  for (KivCommandHandler* handler = this; handler; handler = handler->GetParent()) {
    auto* rect = dynamic_cast<KivActiveRect*>(handler);
    if (rect && rect->focusable_ && rect->IsEnabled() && rect->IsVisible()) {
      found = rect;
      break;
    }
  }
  if (!found || !found->window_ || found->HasFocus()) return;
  ::SetFocus(found->native_ ? found->native_ : found->window_->GetHandle());
  // The old holder is looked up and told before RequestFocus is called for the new one. The
  // ancestors hear of the change last.
  if (auto* holder = dynamic_cast<KivActiveRect*>(found->GetFocusHandler())) holder->OnLoseFocus();
  found->RequestFocus();
  KivNotification taken;
  taken.sender = found;
  taken.code = kiv_notify_focus_taken;
  found->NotifyAncestors(taken);
}

// Reaches one level only and passes back the parent's answer. NotifyAncestors climbs on until a
// rect returns true.
bool KivActiveRect::NotifyParent(const KivNotification& notification) {
  return parent_ && parent_->Notify(notification);
}

void KivActiveRect::NotifyAncestors(const KivNotification& notification) {
  for (KivActiveRect* rect = parent_; rect; rect = rect->parent_) {
    if (rect->Notify(notification)) return;
  }
}

void KivActiveRect::SetTooltip(const char* text) { tooltip_.assign(text ? text : ""); }

int KivActiveRect::VerticalBarWidth() {
  // Read once per process, so a later change of the system setting is not picked up.
  // HorizontalBarHeight does the same.
  static const int width = GetSystemMetrics(SM_CXVSCROLL);
  return width;
}

int KivActiveRect::HorizontalBarHeight() {
  static const int height = GetSystemMetrics(SM_CYHSCROLL);
  return height;
}

void KivActiveRect::SetSizeFields(const KivSize& size) {
  // A negative extent would make every point look inside.
  size_.Set(std::max(size.width, 0), std::max(size.height, 0));
  // This gives the client area the full size again; where bars exist, UpdateClientSize has to take
  // their space off afterwards.
  client_size_ = size_;
}

void KivActiveRect::UpdateClientSize() {
  client_size_.Set(size_.width - (vertical_bar_ ? VerticalBarWidth() : 0),
                   size_.height - (horizontal_bar_ ? HorizontalBarHeight() : 0));
}

// --- KivActiveRectNotify ----------------------------------------------------------------------

bool KivActiveRectNotify::OnLButtonDown(const KivPoint&, KivModifiers) {
  // The click counts as handled whatever the parent answers. The base handler is not called, so
  // this click does not take the focus.
  KivNotification click;
  click.sender = this;
  click.code = kiv_notify_click;
  NotifyParent(click);
  return true;
}

bool KivActiveRectNotify::OnLButtonDblClk(const KivPoint&, KivModifiers) {
  KivNotification click;
  click.sender = this;
  click.code = kiv_notify_double_click;
  NotifyParent(click);
  return true;
}

bool KivActiveRectNotify::Notify(const KivNotification& notification) {
  // Passing notifications on lets one from a nested rect travel up through a chain of these rects.
  return NotifyParent(notification);
}
