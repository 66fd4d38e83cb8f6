#pragma once
// The window a sound driver is tied to when a port opens it: the calling thread's first window
// (the program's GUI thread has its windows by the time a port opens), else the desktop, so
// that a port opened before any window, or by a thread without one, still hands the driver a
// valid handle. Null outside Windows.

void* port_owner_window();
