#pragma once
// The draggable bar between two panes of its parent (Windows build). A horizontal bar has its
// panes above and below and moves along y; a vertical bar has them left and right and moves
// along x. Both panes keep their minimum extents while shown; a pane pushed within 32 pixels of
// the parent's edge is hidden and the bar goes to that edge. A drag reports each step's
// movement (0x7001) and, on release, the whole movement (0x7000).

#include "kiv/gui/kiv_control.h"
#include "kiv/gui/kiv_cursor.h"

class KivSplitter : public KivControl {
 public:
  enum Visibility : int32_t { kFirstShown = 1, kSecondShown = 2 };

  // The bar is thickness wide, centred on the position along the axis, at the origin's other
  // coordinate and the size's other extent. The panes are not owned.
  bool Create(KivActiveRect* parent, bool horizontal, KivActiveRect* first, KivActiveRect* second,
              int32_t position, const KivPoint& origin, const KivSize& size, int32_t first_minimum,
              int32_t second_minimum, int32_t thickness, int32_t user_id, const char* name);

  // Places the bar's centre at the position (kept within the rules above) and the panes around
  // it; with redraw the parent repaints.
  virtual void SetPosition(int32_t position, bool redraw);
  // Fits bar and panes to the parent's new size, keeping the position.
  virtual void Layout(bool redraw);

  void Destroy() override;
  void Paint(const KivRectangle& area) override;
  bool OnLButtonDown(const KivPoint& point, KivModifiers modifiers) override;
  bool OnMouseMove(const KivPoint& point, KivModifiers modifiers) override;
  bool OnLButtonUp(const KivPoint& point, KivModifiers modifiers) override;
  bool SetCursor(const KivPoint& point, const KivRegion& region) override;

  // The bar's centre along the axis; -1 before the first placement.
  int32_t GetSplitPosition() const { return position_; }
  int32_t GetVisibility() const { return visibility_; }
  bool IsHorizontal() const { return horizontal_; }

 private:
  int32_t Along(const KivPoint& point) const { return horizontal_ ? point.y : point.x; }
  int32_t Along(const KivSize& size) const { return horizontal_ ? size.height : size.width; }
  int32_t Across(const KivSize& size) const { return horizontal_ ? size.width : size.height; }
  KivPoint OnAxis(int32_t along, int32_t across) const {
    return horizontal_ ? KivPoint(across, along) : KivPoint(along, across);
  }
  KivSize Extent(int32_t along, int32_t across) const {
    return horizontal_ ? KivSize(across, along) : KivSize(along, across);
  }
  // The parent's extent along the axis (0 without a parent).
  int32_t ParentExtent() const;
  // Moves the bar to the pointer (in the bar's coordinates) and reports the step.
  void DragTo(const KivPoint& point);
  void Report(uint32_t code, const KivPoint& from);
  static void Place(KivActiveRect* pane, const KivPoint& at, const KivSize& size);

  bool horizontal_ = false;
  KivActiveRect* first_ = nullptr;
  KivActiveRect* second_ = nullptr;
  int32_t first_minimum_ = 0;
  int32_t second_minimum_ = 0;
  int32_t position_ = -1;
  KivCursor cursor_;
  int32_t visibility_ = kFirstShown | kSecondShown;
  KivPoint press_point_;
  KivPoint last_point_;
};
