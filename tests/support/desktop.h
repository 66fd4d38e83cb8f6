#pragma once
// Drives real windows of the Windows build under Wine: pumps the thread's messages, sends real
// mouse and keyboard input through SendInput, reads pixels back from a window and saves a
// window's picture as a BMP file under the build tree.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace desktop {

// Dispatches the thread's messages until the queue stays empty for a moment (and at least for
// the given time).
void Pump(int milliseconds = 30);
// Dispatches the thread's messages until the condition holds; false when it did not within the
// time.
bool PumpUntil(const std::function<bool()>& condition, int timeout_milliseconds = 2000);

// Real mouse input at a point of the window's client area (the pointer moves there first).
void MouseMove(HWND window, int x, int y);
void LeftDown(HWND window, int x, int y);
void LeftUp(HWND window, int x, int y);
void RightDown(HWND window, int x, int y);
void RightUp(HWND window, int x, int y);
// Mouse input without pumping messages, for a thread that drives another thread's modal loop.
void SendMouseOnly(HWND window, int x, int y, DWORD flags);
// A left click: down and up at the point, then the messages pumped.
void LeftClick(HWND window, int x, int y);
// Two clicks that arrive as a double click whatever the machine's load.
void LeftDoubleClick(HWND window, int x, int y);
// Real key strokes.
void KeyDown(WORD virtual_key);
void KeyUp(WORD virtual_key);
// Types the characters as real keyboard input (any character, not only those of the layout).
void TypeText(const std::wstring& text);

// Brings the window to the front so that it receives the input.
void Activate(HWND window);

// The colour on screen of a pixel of the window's client area (0x00BBGGRR).
COLORREF Pixel(HWND window, int x, int y);
inline COLORREF Rgb(int r, int g, int b) { return RGB(r, g, b); }

// Saves the client area as "<name>.bmp" in the test output folder; returns the Windows path
// written, empty on failure.
std::string SaveScreenshot(HWND window, const std::string& name);

// A Windows path of a file in the test output folder (made when missing).
std::string OutputPath(const std::string& file_name);

}  // namespace desktop
