// The native build has no windows: no main window opens, and there is none to close.

#include "hosts/standalone/vek_standalone.h"

bool VekStandalone::OpenMainWindow() { return false; }

void VekStandalone::CloseMainWindow() {}

KivWindow* VekStandalone::GetMainWindow() { return nullptr; }

// No dialog runs a loop here; only a tick inside another could.
bool VekStandalone::IsInsideModalLoop() { return KivTimerCallback::GetTickDepth() > 1; }
