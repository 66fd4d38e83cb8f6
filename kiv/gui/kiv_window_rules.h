#pragma once
// The arithmetic of a window's messages that needs no window: sizing limits, wheel distances,
// scroll bar steps, and the frame of the standalone program's top-level window.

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

// The position of a top-level window that has none: it opens maximised at (0, 0).
constexpr int kKivNoPosition = 2147483647;

// Flags of a top-level window: caption and system menu always, and
constexpr int kKivWindowMaximizeBox = 1;
constexpr int kKivWindowMinimizeBox = 2;
constexpr int kKivWindowSizingFrame = 4;
constexpr int kKivWindowPopup = 8;

// The window style (WS_* bits) of a top-level window for the flags and the position asked for;
// `placed` receives where it opens.
uint32_t kiv_top_level_style(int flags, const KivPoint& position, KivPoint* placed);

// The system's measures a frame is made of (GetSystemMetrics).
struct KivFrameMetrics {
  KivSize fixed_frame;   // SM_CXFIXEDFRAME, SM_CYFIXEDFRAME
  KivSize sizing_frame;  // SM_CXFRAME, SM_CYFRAME
  int caption = 0;       // SM_CYCAPTION
  int menu = 0;          // SM_CYMENU
};

// The outer size of a top-level window around the client size: the frame on each side (the
// sizing frame with kKivWindowSizingFrame), the caption and, with a menu, the menu bar.
KivSize kiv_top_level_outer_size(const KivSize& client, int flags, bool has_menu,
                                 const KivFrameMetrics& metrics);
