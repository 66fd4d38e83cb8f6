#pragma once
// The arithmetic of a window's messages that needs no window: sizing limits, wheel distances
// and scroll bar steps.

#include "kiv/gui/kiv_rectangle.h"

// The smallest outer size of a top-level window.
constexpr int kKivMinimumWindowWidth = 300;
constexpr int kKivMinimumWindowHeight = 200;

// Limits a proposed outer rectangle of a window being sized from the edge (a WMSZ_ code, 1 to
// 8): at most the desktop plus the frame, at least the minimum; only the dragged edges move.
void kiv_limit_sizing(int edge, const KivSize& frame, const KivSize& desktop,
                      KivRectangle* proposed);

// The pixels a wheel message scrolls: 10 per notch of 120, truncated toward zero; the
// horizontal wheel's sign is turned round.
int kiv_wheel_distance(int delta, bool horizontal_wheel);

// A scroll bar's new position for a scroll code (SB_*): lines of 10 pixels, pages, the thumb;
// kept within minimum .. maximum + 1 - page. `client_extent` is the owner's visible extent.
int kiv_scroll_position(int code, int position, int minimum, int maximum, int page,
                        int track_position, int client_extent);
