/*
 * Picks the owner window by enumerating the calling thread's windows.
 */
#include <windows.h>

#include "hosts/standalone/ports/port_window.h"

namespace {

BOOL CALLBACK TakeFirst(HWND window, LPARAM found) {
  *reinterpret_cast<HWND*>(found) = window;
  // Ends the enumeration, so no later window replaces the first.
  return FALSE;
}

}  // namespace

void* port_owner_window() {
  HWND window = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &TakeFirst, reinterpret_cast<LPARAM>(&window));
  return window ? window : GetDesktopWindow();
}
