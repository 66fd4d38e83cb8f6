#include "kiv/gui/kiv_cursor.h"
#include "library/vek_busy_cursor.h"

namespace {

constexpr int kArrow = 0;
constexpr int kWait = 2;

void show(int number) {
  KivCursor cursor;  // a shared system cursor: nothing is freed with the object
  if (cursor.Load(number)) kiv_set_cursor(&cursor);
}

}  // namespace

VekBusyCursor::VekBusyCursor() { show(kWait); }
VekBusyCursor::~VekBusyCursor() { show(kArrow); }
