#pragma once
// The whole text of a window (a control's text), in the ANSI code page (Windows build); empty
// for none.

#include <windows.h>

#include <string>

std::string kiv_window_text(HWND window);
