#pragma once
// The standalone program's application object, one per process, as the toolkit's windows see
// it; the program implements it. Plug-in windows have none (a null pointer).

#include <cstdint>

class KivWindow;

class KivApplication {
 public:
  virtual ~KivApplication() = default;

  // The program's main window: closing it ends the message loop.
  virtual KivWindow* GetMainWindow() = 0;

  // Hides the tooltip popup when it is shown and clears the shown flag; windows call it on
  // every mouse move.
  void HideTooltip();

  // Whether tooltips are shown at all.
  bool tooltips_enabled = true;
  // The thread timers that show and hide the tooltip (0 when not running).
  uintptr_t tooltip_show_timer = 0;
  uintptr_t tooltip_hide_timer = 0;
  // Whether the tooltip popup is shown.
  bool tooltip_shown = false;

 protected:
  // Hides the program's tooltip popup window.
  virtual void HideTooltipPopup() = 0;
};
