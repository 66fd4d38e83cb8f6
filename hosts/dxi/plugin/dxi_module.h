#pragma once
// The DLL's own module handle, known from its entry point on.

#include <windows.h>

HMODULE dxi_module();
