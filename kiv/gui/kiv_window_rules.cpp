/*
 * Works out window sizes and scroll steps from plain numbers, without calling the system or
 * keeping state. Sizing corrects the caller's rectangle in place, while the wheel and scroll bar
 * functions return their result.
 */
#include "kiv/gui/kiv_window_rules.h"

#include <algorithm>

namespace {
// The edges of a sizing frame (WMSZ_LEFT 1, RIGHT 2, TOP 3, TOPLEFT 4, TOPRIGHT 5, BOTTOM 6,
// BOTTOMLEFT 7, BOTTOMRIGHT 8).
bool IsLeft(int edge) { return edge == 1 || edge == 4 || edge == 7; }
bool IsRight(int edge) { return edge == 2 || edge == 5 || edge == 8; }
bool IsTop(int edge) { return edge == 3 || edge == 4 || edge == 5; }
bool IsBottom(int edge) { return edge == 6 || edge == 7 || edge == 8; }
}  // namespace

void kiv_limit_sizing(int edge, const KivSize& frame, const KivSize& desktop,
                      KivRectangle* proposed) {
  const int width = proposed->Width();
  const int height = proposed->Height();
  // With a frame 16 wide and a desktop of 1920, a proposed width of 2000 is 64 too wide: a drag of
  // the right edge takes 64 off the right and leaves the left edge alone.
  const int wider = width - frame.width - desktop.width;
  if (wider > 0) {
    if (IsLeft(edge)) proposed->left += wider;
    if (IsRight(edge)) proposed->right -= wider;
  }
  const int taller = height - frame.height - desktop.height;
  if (taller > 0) {
    if (IsTop(edge)) proposed->top += taller;
    if (IsBottom(edge)) proposed->bottom -= taller;
  }
  // The width is still the proposed one. The dragged edge is placed from the opposite one, so the
  // result is exactly the minimum.
  if (width < kKivMinimumWindowWidth) {
    if (IsLeft(edge)) proposed->left = proposed->right - kKivMinimumWindowWidth;
    if (IsRight(edge)) proposed->right = proposed->left + kKivMinimumWindowWidth;
  }
  if (height < kKivMinimumWindowHeight) {
    if (IsTop(edge)) proposed->top = proposed->bottom - kKivMinimumWindowHeight;
    if (IsBottom(edge)) proposed->bottom = proposed->top + kKivMinimumWindowHeight;
  }
}

int kiv_wheel_distance(int delta, bool horizontal_wheel) {
  // Multiplying first keeps part notches: a delta of 30 gives 300 / 120 = 2, where dividing first
  // would give 0.
  return delta * (horizontal_wheel ? -10 : 10) / 120;
}

int kiv_scroll_position(int code, int position, int minimum, int maximum, int page,
                        int track_position, int client_extent) {
  int next = position;
  switch (code) {
    case 0: next = position - std::min(10, position); break;                     // SB_LINEUP
    case 1: next = position + std::min(10, maximum - client_extent - position); break;  // LINEDOWN
    case 2: next = position - page; break;                                        // SB_PAGEUP
    case 3: next = position + page; break;                                        // SB_PAGEDOWN
    case 4:                                                                       // THUMBPOSITION
    case 5: next = track_position; break;                                         // THUMBTRACK
    default: break;
  }
  // The minimum wins over the last page, so content shorter than a page never scrolls before it.
  next = std::min(next, maximum + 1 - page);
  // With minimum 0 and maximum 99, a page of 20 allows at most 80; a page of 150 would allow at
  // most -50, which this line lifts back to 0.
  next = std::max(next, minimum);
  return next;
}
