/*
 * Returns null, as there is no window handle to give.
 */
#include "hosts/standalone/ports/port_window.h"

void* port_owner_window() { return nullptr; }
