#pragma once
// Windows keeps a top-level window's placement (GetWindowPlacement, SetWindowPlacement) in
// workspace coordinates: relative to the work area, which a taskbar at the top or the left moves
// away from the screen's corner. Wine keeps it in screen coordinates. While a WorkspacePlacement
// lives, the work area is the one it was given (SPI_SETWORKAREA), and this test program's calls
// of the two functions follow Windows' rule for it, so that code which mixes placement and
// screen coordinates shows it under Wine too. Windows build only.

#include <windows.h>

class WorkspacePlacement {
 public:
  explicit WorkspacePlacement(const RECT& work_area);
  ~WorkspacePlacement();
  WorkspacePlacement(const WorkspacePlacement&) = delete;
  WorkspacePlacement& operator=(const WorkspacePlacement&) = delete;

  // Whether the program's calls were redirected (false when its imports could not be found).
  bool IsActive() const { return active_; }

 private:
  RECT previous_work_area_{};
  bool active_ = false;
};
