#pragma once
// Where the standalone program's main window opens: at the position saved last ("WindowX",
// "WindowY"), limited to 600 and 450 as the settings keep it, and never where its caption could
// not be reached (before the desktop's origin or beyond its far edges).

#include "kiv/gui/kiv_rectangle.h"

constexpr int kStandaloneMaxWindowX = 600;
constexpr int kStandaloneMaxWindowY = 450;
// So much of the window stays on the desktop at least.
constexpr int kStandaloneVisibleWidth = 100;
constexpr int kStandaloneVisibleHeight = 50;

// A coordinate not saved counts as 0. The desktop is the visible work area's size.
KivPoint standalone_window_position(bool has_x, int x, bool has_y, int y, const KivSize& desktop);
