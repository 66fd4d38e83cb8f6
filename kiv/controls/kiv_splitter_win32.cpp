/*
 * Places a bar and the two panes beside it, and keeps them fitted together while the bar is
 * dragged or the parent changes size. SetPosition applies the hiding and minimum rules and then
 * moves everything; Layout refits the present arrangement to the parent. A drag starts in
 * OnLButtonDown, which records the bar's corner and captures the mouse, and goes on through
 * OnMouseMove to OnLButtonUp, each of them moving the bar through DragTo. The axis helpers let the
 * same arithmetic serve both directions.
 */
#include "kiv/controls/kiv_splitter.h"

#include <algorithm>

namespace {
constexpr int kVerticalResizeCursor = 5;
constexpr int kHorizontalResizeCursor = 6;
constexpr int32_t kHidingDistance = 32;
}  // namespace

bool KivSplitter::Create(KivActiveRect* parent, bool horizontal, KivActiveRect* first,
                         KivActiveRect* second, int32_t position, const KivPoint& origin,
                         const KivSize& size, int32_t first_minimum, int32_t second_minimum,
                         int32_t thickness, int32_t user_id, const char* name) {
  horizontal_ = horizontal;
  // The position is the bar's centre: 100 with a thickness of 6 puts its corner at 97.
  const KivPoint at = OnAxis(position - thickness / 2, horizontal ? origin.x : origin.y);
  const KivSize extent = Extent(thickness, Across(size));
  if (!KivControl::Create(parent, at, &extent, user_id, name, nullptr, 127)) return false;
  SetBackground(KivBackground(KivBackground::kFace));
  cursor_.Load(horizontal ? kVerticalResizeCursor : kHorizontalResizeCursor);
  first_ = first;
  second_ = second;
  first_minimum_ = first_minimum;
  second_minimum_ = second_minimum;
  visibility_ = kFirstShown | kSecondShown;
  // No position from 0 upwards equals -1, so the call below is not skipped as unchanged.
  position_ = -1;
  SetPosition(position, false);
  return true;
}

int32_t KivSplitter::ParentExtent() const {
  const KivActiveRect* parent = GetParentRect();
  return parent ? Along(parent->GetClientSize()) : 0;
}

void KivSplitter::Place(KivActiveRect* pane, const KivPoint& at, const KivSize& size) {
  if (!pane) return;
  if (pane->GetPosition() != at) pane->MoveTo(at, false);
  pane->Resize(size, false);
}

// With an extent of 400 and minimums of 80 and 100, a request of 20 gives 0 and hides the first
// pane, 50 gives 80, 350 gives 300, and 380 gives 400 and hides the second pane.
void KivSplitter::SetPosition(int32_t requested, bool redraw) {
  if (requested == position_) return;
  const int32_t extent = ParentExtent();
  const int32_t thickness = Along(GetSize());
  int32_t f;
  if (requested < kHidingDistance) {
    f = 0;
  } else if (requested < first_minimum_) {
    f = first_minimum_;
  } else if (requested > extent - kHidingDistance) {
    f = extent;
  } else {
    f = std::min(requested, extent - second_minimum_);
  }
  // Different requests can end at the same place: with a first minimum of 80, both 40 and 60 give
  // 80, and the second of them stops here without a repaint.
  if (f == position_) return;
  visibility_ = (f > 0 ? kFirstShown : 0) | (f < extent ? kSecondShown : 0);
  int32_t bar;
  // Beside a hidden pane the bar lies flush with the parent's edge; centring it on f would push
  // half of it outside.
  if (visibility_ == kFirstShown) {
    bar = extent - thickness;
  } else if (visibility_ == kSecondShown) {
    bar = 0;
  } else {
    bar = f - thickness / 2;
  }
  const int32_t across_at = horizontal_ ? GetPosition().x : GetPosition().y;
  MoveTo(OnAxis(bar, across_at), false);
  if (first_) {
    if (visibility_ & kFirstShown) {
      // The first pane is resized but not moved. Its extent is the bar's corner, so it has to
      // start at 0 along the axis.
      first_->Resize(Extent(bar, Across(first_->GetSize())), false);
      if (!first_->IsVisible()) first_->Show(true);
    } else {
      first_->Show(false);
    }
  }
  if (second_) {
    if (visibility_ & kSecondShown) {
      const KivPoint& at = second_->GetPosition();
      // With an extent of 400, f = 200 and a thickness of 6, the bar starts at 197 and this pane
      // at 203, with 400 - 197 - 6 = 197 pixels left for it.
      Place(second_, OnAxis(bar + thickness, horizontal_ ? at.x : at.y),
            Extent(extent - bar - thickness, Across(second_->GetSize())));
      if (!second_->IsVisible()) second_->Show(true);
    } else {
      second_->Show(false);
    }
  }
  // Keeps f, not the bar's corner: with the second pane hidden in an extent of 400 this is 400,
  // while a bar 6 thick starts at 394.
  position_ = f;
  if (redraw && GetParentRect()) GetParentRect()->Invalidate(nullptr, true);
}

void KivSplitter::Layout(bool redraw) {
  KivActiveRect* parent = GetParentRect();
  if (!parent) return;
  const int32_t extent = Along(parent->GetClientSize());
  const int32_t across = Across(parent->GetClientSize());
  const int32_t thickness = Along(GetSize());
  const int32_t across_at = horizontal_ ? GetPosition().x : GetPosition().y;
  Resize(Extent(thickness, across), false);
  // Hidden panes get the new cross extent too, so they fit when they are shown again. Their extent
  // along the axis is settled below.
  for (KivActiveRect* pane : {first_, second_}) {
    if (pane) pane->Resize(Extent(Along(pane->GetSize()), across), false);
  }
  if (visibility_ == kFirstShown) {
    MoveTo(OnAxis(extent - thickness, across_at), false);
    if (first_) first_->Resize(Extent(extent - thickness, across), false);
  } else if (visibility_ == kSecondShown) {
    // The bar already stands at 0, so only the pane's extent has to follow the parent.
    if (second_) second_->Resize(Extent(extent - thickness, across), false);
  } else if (second_) {
    const int32_t start = Along(second_->GetPosition());
    // The second pane absorbs the parent's change until it would fall below its minimum; then the
    // bar goes to the middle. With the pane starting at 203, a minimum of 100 and a thickness of
    // 6, a parent of 280 leaves 77, so the bar moves to (280 - 6) / 2 = 137 and the pane to 143.
    if (extent - start < second_minimum_) {
      const int32_t middle = (extent - thickness) / 2;
      MoveTo(OnAxis(middle, across_at), false);
      if (first_) first_->Resize(Extent(middle, across), false);
      const KivPoint& at = second_->GetPosition();
      Place(second_, OnAxis(middle + thickness, horizontal_ ? at.x : at.y),
            Extent(extent - middle - thickness, across));
    } else {
      second_->Resize(Extent(extent - start, across), false);
    }
  }
  if (redraw) parent->Invalidate(nullptr, true);
}

void KivSplitter::Destroy() {
  cursor_.Free();
  KivControl::Destroy();
}

// The two long edges of the bar in mid grey.
void KivSplitter::Paint(const KivRectangle& area) {
  // The base paints first, so that the background does not cover the lines.
  KivControl::Paint(area);
  const KivSize& size = GetSize();
  const KivColour grey(0x8000, 0x8000, 0x8000);
  if (horizontal_) {
    DrawLines(area, grey, {{KivPoint(0, 0), KivPoint(size.width, 0)},
                           {KivPoint(0, size.height - 1), KivPoint(size.width, size.height - 1)}});
  } else {
    DrawLines(area, grey, {{KivPoint(0, 0), KivPoint(0, size.height)},
                           {KivPoint(size.width - 1, 0), KivPoint(size.width - 1, size.height)}});
  }
}

// Sends how far the bar's corner moved, not the pointer: a bar held back by the placement rules
// reports 0.
void KivSplitter::Report(uint32_t code, const KivPoint& from) {
  const KivPoint moved = GetPosition() - from;
  SendCode(code, moved.x, moved.y);
}

// The point is relative to the bar, so the bar's own corner is added to get the parent's
// coordinates. A bar at 97 with the pointer at 10 requests 107 as its new centre.
void KivSplitter::DragTo(const KivPoint& point) {
  SetPosition(Along(point + GetPosition()), true);
}

bool KivSplitter::OnLButtonDown(const KivPoint& point, KivModifiers) {
  if (!IsEnabled()) return false;
  // Both corners are taken before DragTo, so the jump of the bar to the pointer counts in the
  // first step and in the total.
  press_point_ = GetPosition();
  last_point_ = GetPosition();
  DragTo(point);
  CaptureMouse();
  return true;
}

bool KivSplitter::OnMouseMove(const KivPoint& point, KivModifiers) {
  if (!IsEnabled() || GetCapturedRect() != this) return true;
  DragTo(point);
  const KivPoint from = last_point_;
  // Updated before the report, whose receiver may destroy the splitter.
  last_point_ = GetPosition();
  Report(kiv_notify_splitter_step, from);
  return true;
}

bool KivSplitter::OnLButtonUp(const KivPoint& point, KivModifiers) {
  if (!IsEnabled() || GetCapturedRect() != this) return true;
  DragTo(point);
  LifeGuard guard(this);
  ReleaseMouse();
  if (!guard.Alive()) return true;
  const KivPoint from = last_point_;
  last_point_ = GetPosition();
  Report(kiv_notify_splitter_step, from);
  // The steps add up to this total, because press_point_ and last_point_ started out equal.
  if (guard.Alive()) Report(kiv_notify_splitter_finished, press_point_);
  return true;
}

bool KivSplitter::SetCursor(const KivPoint&, const KivRegion&) {
  if (IsEnabled()) kiv_set_cursor(&cursor_);
  return true;
}
