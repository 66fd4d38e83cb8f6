/*
 * Shifts the window placements this program reads and writes by the work area's corner, by
 * patching the executable's own import table. The constructor sets the work area, looks up the two
 * real functions and redirects their import entries to the wrappers; the destructor puts both
 * back. The wrappers reach the real functions through two file-wide pointers, so the lifetimes of
 * two objects must not overlap.
 */
#include "tests/support/workspace_placement.h"

#include <cstdint>

namespace {

using GetPlacement = BOOL(WINAPI*)(HWND, WINDOWPLACEMENT*);
using SetPlacement = BOOL(WINAPI*)(HWND, const WINDOWPLACEMENT*);

// Filled before any import entry is redirected, because the wrappers call through them without a
// check.
GetPlacement g_get = nullptr;
SetPlacement g_set = nullptr;

// The offset of workspace coordinates from screen coordinates for the window: the work area's
// corner for a top-level window without WS_EX_TOOLWINDOW, none for any other.
POINT WorkspaceOrigin(HWND window) {
  POINT origin = {0, 0};
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  const LONG extended = GetWindowLongA(window, GWL_EXSTYLE);
  if ((style & WS_CHILD) || (extended & WS_EX_TOOLWINDOW)) return origin;
  RECT work;
  if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) origin = POINT{work.left, work.top};
  return origin;
}

void Offset(WINDOWPLACEMENT* placement, LONG dx, LONG dy) {
  OffsetRect(&placement->rcNormalPosition, dx, dy);
  placement->ptMinPosition.x += dx;
  placement->ptMinPosition.y += dy;
  placement->ptMaxPosition.x += dx;
  placement->ptMaxPosition.y += dy;
}

// With a work area starting at (0, 40), a top-level window whose real top is 100 is reported at
// 60.
BOOL WINAPI GetInWorkspace(HWND window, WINDOWPLACEMENT* placement) {
  if (!g_get(window, placement)) return FALSE;
  const POINT origin = WorkspaceOrigin(window);
  Offset(placement, -origin.x, -origin.y);
  return TRUE;
}

// Adds the origin back, so a top of 60 becomes 100 again, on a copy because the caller's structure
// is const.
BOOL WINAPI SetInWorkspace(HWND window, const WINDOWPLACEMENT* placement) {
  if (!placement) return g_set(window, placement);
  WINDOWPLACEMENT screen = *placement;
  const POINT origin = WorkspaceOrigin(window);
  Offset(&screen, origin.x, origin.y);
  return g_set(window, &screen);
}

// Points the program's imports of user32 that lead to `from` at `to`; answers whether it had
// one.
bool Redirect(void* from, void* to) {
  auto* base = reinterpret_cast<uint8_t*>(GetModuleHandleA(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!from || !to || imports.Size == 0) return false;
  bool redirected = false;
  for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       module->Name; ++module) {
    if (_stricmp(reinterpret_cast<const char*>(base + module->Name), "user32.dll") != 0) continue;
    for (auto* entry = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
         entry->u1.Function; ++entry) {
      // The loader has filled each entry with the function's address, so comparing addresses finds
      // it without names.
      if (reinterpret_cast<void*>(entry->u1.Function) != from) continue;
      DWORD protection = 0;
      // Import entries may lie in read-only memory, so the page is opened for the write and its
      // former protection put back.
      VirtualProtect(&entry->u1.Function, sizeof entry->u1.Function, PAGE_READWRITE, &protection);
      entry->u1.Function = reinterpret_cast<ULONG_PTR>(to);
      VirtualProtect(&entry->u1.Function, sizeof entry->u1.Function, protection, &protection);
      redirected = true;
    }
  }
  return redirected;
}

}  // namespace

WorkspacePlacement::WorkspacePlacement(const RECT& work_area) {
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &previous_work_area_, 0);
  RECT area = work_area;
  // The final 0 leaves the user profile unwritten and broadcasts no settings change.
  SystemParametersInfoA(SPI_SETWORKAREA, 0, &area, 0);
  HMODULE user32 = GetModuleHandleA("user32.dll");
  g_get = reinterpret_cast<GetPlacement>(GetProcAddress(user32, "GetWindowPlacement"));
  g_set = reinterpret_cast<SetPlacement>(GetProcAddress(user32, "SetWindowPlacement"));
  // A program that never restores a placement may not import SetWindowPlacement at all.
  active_ = Redirect(reinterpret_cast<void*>(g_get), reinterpret_cast<void*>(&GetInWorkspace));
  Redirect(reinterpret_cast<void*>(g_set), reinterpret_cast<void*>(&SetInWorkspace));
}

WorkspacePlacement::~WorkspacePlacement() {
  // Searching for the wrapper's address touches only entries redirected earlier; with none,
  // nothing changes.
  Redirect(reinterpret_cast<void*>(&GetInWorkspace), reinterpret_cast<void*>(g_get));
  Redirect(reinterpret_cast<void*>(&SetInWorkspace), reinterpret_cast<void*>(g_set));
  SystemParametersInfoA(SPI_SETWORKAREA, 0, &previous_work_area_, 0);
}
