/*
 * Loads numbered mouse cursors and makes them current. Load maps a number to a resource name and
 * tries the shared system cursors before the module's own resources. The owned_ flag records which
 * source succeeded, and Free relies on it.
 */
#include <windows.h>

#include "kiv/gui/kiv_cursor.h"
#include "kiv/services/kiv_resources_win32.h"

namespace {
LPCSTR CursorName(int number) {
  switch (number) {
    case 1: return IDC_IBEAM;
    case 2: return IDC_WAIT;
    case 3: return IDC_CROSS;
    case 4: return IDC_NO;
    case 5:
    case 7: return IDC_SIZENS;
    case 6:
    case 8: return IDC_SIZEWE;
    case 11: return "JACK.CUR";
    case 12: return IDC_HAND;
    default: return IDC_ARROW;
  }
}
}  // namespace

bool KivCursor::Load(int number) {
  if (number < 0 || number > kMaxNumber) return false;
  Free();
  const LPCSTR name = CursorName(number);
  // A shared cursor belongs to the system and must not be destroyed, so owned_ stays false as Free
  // left it.
  HANDLE cursor = LoadImageA(nullptr, name, IMAGE_CURSOR, 0, 0, LR_SHARED | LR_DEFAULTSIZE);
  if (!cursor) {
    cursor = LoadImageA(kiv_resource_module(), name, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE);
    owned_ = cursor != nullptr;
  }
  handle_ = cursor;
  return handle_ != nullptr;
}

void KivCursor::Free() {
  if (handle_ && owned_) DestroyCursor(static_cast<HCURSOR>(handle_));
  handle_ = nullptr;
  owned_ = false;
}

bool kiv_set_cursor(const KivCursor* cursor) {
  if (!cursor || !cursor->GetHandle()) return false;
  SetCursor(static_cast<HCURSOR>(cursor->GetHandle()));
  return true;
}
