/*
 * Turns a selector value into a size position and finds the quarter of the range that was newly
 * entered by comparing the size before and after the move.
 */
#include "modules/analog/effects/size_selector.h"

#include <algorithm>

#include "modular/truncate.h"

namespace {

double SizeOf(const LinearFloatParameter& size) { return size.GetPositionFloat() / 127.0; }

bool Holds(int interval, double size) {
  return size >= interval * 0.25 && size <= (interval + 1) * 0.25;
}

}  // namespace

int size_selector_apply(LinearFloatParameter* size, float selector, int interval_count) {
  const double before = SizeOf(*size);
  size->SetPosition(std::clamp(truncate_to_int(selector * 32.0 + 16), 0, 127));
  const double after = SizeOf(*size);
  for (int interval = 0; interval < interval_count; ++interval) {
    // Selector 1 from position 16 moves to 48, size 0.378, and returns 1; sent again, it returns
    // -1.
    if (Holds(interval, after) && !Holds(interval, before)) return interval;
  }
  return -1;
}

int size_selector_interval(const LinearFloatParameter& size, int interval_count) {
  return std::min(truncate_to_int(SizeOf(size) * 4), interval_count - 1);
}
