/*
 * Converts rectangles to and from the Windows RECT and computes their overlap.
 */
#include "kiv/gui/kiv_rectangle.h"

#include <algorithm>

#include "kiv/core/kiv_diagnostics.h"

#ifdef _WIN32
#include <windows.h>

KivRectangle::KivRectangle(const RECT& rect)
    : left(rect.left), top(rect.top), right(rect.right), bottom(rect.bottom) {}

void KivRectangle::ToRECT(RECT* rect) const {
  rect->left = left;
  rect->top = top;
  rect->right = right;
  rect->bottom = bottom;
}
#endif

bool KivRectangle::Intersect(const KivRectangle& other, KivRectangle* out) const {
  // Disordered input is only traced; the calculation goes on and finds no overlap, since the left
  // edge stays beyond the right one.
  if (!IsOrdered() || !other.IsOrdered()) {
    kiv_trace(__FILE__, __LINE__, "%s", kiv_text::kAnormalRectangle);
  }
  bool overlap = false;
  KivRectangle overlap_rect;
  if (!IsEmpty() && !other.IsEmpty()) {
    overlap_rect.Set(std::max(left, other.left), std::max(top, other.top),
                     std::min(right, other.right), std::min(bottom, other.bottom));
    // Strict, as the edges are exclusive: 0..10 and 10..20 merely touch and give 10..10.
    overlap = overlap_rect.left < overlap_rect.right && overlap_rect.top < overlap_rect.bottom;
  }
  // Written last, so out may be one of the two inputs.
  if (out) *out = overlap ? overlap_rect : KivRectangle();
  return overlap;
}
