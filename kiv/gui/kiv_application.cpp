/*
 * Hides the tooltip popup and clears its flag, so repeated calls cost nothing.
 */
#include "kiv/gui/kiv_application.h"

void KivApplication::HideTooltip() {
  if (!tooltip_shown) return;
  HideTooltipPopup();
  tooltip_shown = false;
}
