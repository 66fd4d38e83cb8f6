#pragma once
// The DirectSound output's latency dialog ("Direct Sound Configuration"): the window over
// DSoundLatencyChoice, run through the toolkit's modal hook so that tests drive it.

#include "kiv/core/kiv_interaction.h"

class CAudioPort;

class DSoundLatencyDialog {
 public:
  // Modal; nothing is shown when the port's properties are not DirectSound ones. The dialog's
  // end value (1 for OK, 2 for Cancel), 0 when nothing was shown.
  static intptr_t Run(KivWindowHandle parent, CAudioPort& port);
};
