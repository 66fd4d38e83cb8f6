/*
 * Limits each saved coordinate by the settings' maximum and by the desktop, whichever is smaller.
 */
#include "hosts/standalone/standalone_window_place.h"

#include <algorithm>

namespace {

int Limit(int value, int saved_limit, int desktop_extent, int visible) {
  // A y of 700 on a height of 480 gives min(450, 430) = 430; a height of 40 gives 0, as clamp
  // needs an upper bound not below 0.
  const int reachable = std::max(0, desktop_extent - visible);
  return std::clamp(value, 0, std::min(saved_limit, reachable));
}

}  // namespace

KivPoint standalone_window_position(bool has_x, int x, bool has_y, int y, const KivSize& desktop) {
  return KivPoint(Limit(has_x ? x : 0, kStandaloneMaxWindowX, desktop.width,
                        kStandaloneVisibleWidth),
                  Limit(has_y ? y : 0, kStandaloneMaxWindowY, desktop.height,
                        kStandaloneVisibleHeight));
}
