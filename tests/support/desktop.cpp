/*
 * Turns client-area points into absolute screen positions, injects them as mouse events through
 * SendInput, and does the same for key strokes. Except in SendMouseOnly, each injection is
 * followed by Pump, so windows of the calling thread have handled the input before the function
 * returns. Pixel and SaveScreenshot read back what the window's device context shows, so a test
 * should let painting finish first, by Pump or PumpUntil. All of this shares one desktop, pointer
 * and keyboard focus, so keys go to whichever window is active.
 */
#include "tests/support/desktop.h"

#include <vector>

#include "tests/support/bmp_file.h"

namespace desktop {

namespace {
// Dispatches what is queued; true when anything but a timer tick was among it.
bool PumpOnce() {
  // Timer ticks are still dispatched but not counted, since a window with a repeating timer would
  // otherwise never look quiet to Pump.
  bool any = false;
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message != WM_TIMER) any = true;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return any;
}

}  // namespace

void SendMouseOnly(HWND window, int x, int y, DWORD flags) {
  POINT point = {x, y};
  ClientToScreen(window, &point);
  const int width = GetSystemMetrics(SM_CXSCREEN) - 1;
  const int height = GetSystemMetrics(SM_CYSCREEN) - 1;
  INPUT input = {};
  input.type = INPUT_MOUSE;
  // Absolute positions run from 0 to 65535 across the screen, and half the divisor is added to
  // round to the nearest. On a screen 1024 wide the divisor is 1023: x = 100 gives 6406 and the
  // last pixel, 1023, gives exactly 65535.
  input.mi.dx = static_cast<LONG>((point.x * 65535LL + width / 2) / width);
  input.mi.dy = static_cast<LONG>((point.y * 65535LL + height / 2) / height);
  input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  SendInput(1, &input, sizeof input);
}

namespace {
void SendMouse(HWND window, int x, int y, DWORD flags) {
  SendMouseOnly(window, x, y, flags);
  Pump();
}

void SendKey(WORD virtual_key, DWORD flags) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtual_key;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtual_key, 0));
  input.ki.dwFlags = flags;
  SendInput(1, &input, sizeof input);
  Pump();
}
}  // namespace

void Pump(int milliseconds) {
  const DWORD start = GetTickCount();
  int quiet = 0;
  // Ends only after the requested time and three passes in a row without a message; one message
  // starts the count again. The 2000 ms limit below also cuts short a longer requested time.
  while (static_cast<int>(GetTickCount() - start) < milliseconds || quiet < 3) {
    quiet = PumpOnce() ? 0 : quiet + 1;
    Sleep(5);
    if (GetTickCount() - start > 2000) break;  // a window that never settles
  }
}

bool PumpUntil(const std::function<bool()>& condition, int timeout_milliseconds) {
  const DWORD start = GetTickCount();
  // The condition is tested before the clock, so one that already holds returns true without
  // dispatching anything, and one met by the last pass still counts.
  while (!condition()) {
    if (static_cast<int>(GetTickCount() - start) > timeout_milliseconds) return false;
    PumpOnce();
    Sleep(5);
  }
  return true;
}

void MouseMove(HWND window, int x, int y) { SendMouse(window, x, y, 0); }
void LeftDown(HWND window, int x, int y) { SendMouse(window, x, y, MOUSEEVENTF_LEFTDOWN); }
void LeftUp(HWND window, int x, int y) { SendMouse(window, x, y, MOUSEEVENTF_LEFTUP); }
void RightDown(HWND window, int x, int y) { SendMouse(window, x, y, MOUSEEVENTF_RIGHTDOWN); }
void RightUp(HWND window, int x, int y) { SendMouse(window, x, y, MOUSEEVENTF_RIGHTUP); }

void LeftDoubleClick(HWND window, int x, int y) {
  MouseMove(window, x, y);
  POINT point = {x, y};
  ClientToScreen(window, &point);
  const int width = GetSystemMetrics(SM_CXSCREEN) - 1;
  const int height = GetSystemMetrics(SM_CYSCREEN) - 1;
  // One batch with one time stamp: however late the test gets its turn between the clicks,
  // they arrive as a double click.
  const DWORD now = GetTickCount();
  INPUT input[4] = {};
  for (int i = 0; i < 4; ++i) {
    input[i].type = INPUT_MOUSE;
    input[i].mi.dx = static_cast<LONG>((point.x * 65535LL + width / 2) / width);
    input[i].mi.dy = static_cast<LONG>((point.y * 65535LL + height / 2) / height);
    // Even entries press and odd ones release: down, up, down, up.
    input[i].mi.dwFlags = (i % 2 == 0 ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP) |
                          MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    input[i].mi.time = now;
  }
  SendInput(4, input, sizeof input[0]);
  Pump();
}

void LeftClick(HWND window, int x, int y) {
  MouseMove(window, x, y);
  LeftDown(window, x, y);
  LeftUp(window, x, y);
}

void KeyDown(WORD virtual_key) { SendKey(virtual_key, 0); }
void KeyUp(WORD virtual_key) { SendKey(virtual_key, KEYEVENTF_KEYUP); }

void TypeText(const std::wstring& text) {
  for (wchar_t character : text) {
    INPUT input[2] = {};
    for (INPUT& stroke : input) {
      stroke.type = INPUT_KEYBOARD;
      // Each UTF-16 unit is its own stroke, with the virtual key left at 0 as KEYEVENTF_UNICODE
      // requires; TranslateMessage in the pump then makes the character message.
      stroke.ki.wScan = character;
      stroke.ki.dwFlags = KEYEVENTF_UNICODE;
    }
    input[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof input[0]);
    Pump(10);
  }
}

void Activate(HWND window) {
  SetForegroundWindow(window);
  SetActiveWindow(window);
  Pump();
}

COLORREF Pixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  const COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return colour;
}

std::string OutputPath(const std::string& file_name) {
  // The build tree's folder, a Unix path that Wine shows on drive Z.
  std::string folder = LYRANT_TEST_OUTPUT_DIR;
  // For example "/build/out" becomes "Z:\build\out"; a path without a leading slash gets no drive.
  if (!folder.empty() && folder[0] == '/') folder = "Z:" + folder;
  for (char& c : folder) {
    if (c == '/') c = '\\';
  }
  // Makes the last level only, so the parent must exist; a folder already there is left alone.
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder + "\\" + file_name;
}

std::string SaveScreenshot(HWND window, const std::string& name) {
  RECT client;
  if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0) return {};
  const int width = client.right;
  const int height = client.bottom;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC window_dc = GetDC(window);
  HDC memory_dc = CreateCompatibleDC(window_dc);
  HBITMAP bitmap = CreateDIBSection(window_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::string path;
  if (bitmap && memory_dc) {
    HGDIOBJ old = SelectObject(memory_dc, bitmap);
    BitBlt(memory_dc, 0, 0, width, height, window_dc, 0, 0, SRCCOPY);
    // GDI may batch drawing, so the copy must be complete before the bitmap's memory is read
    // directly.
    GdiFlush();
    const auto* rows = static_cast<const uint32_t*>(bits);
    std::vector<uint32_t> pixels(rows, rows + static_cast<size_t>(width) * height);
    // The top byte of a 32-bit pixel is not colour, so it is cleared.
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    // A bitmap still selected into a device context can't be deleted, so the old one goes back
    // first.
    SelectObject(memory_dc, old);
    path = OutputPath(name + ".bmp");
    if (!WriteBmpFile(path, width, height, pixels)) path.clear();
  }
  if (bitmap) DeleteObject(bitmap);
  if (memory_dc) DeleteDC(memory_dc);
  ReleaseDC(window, window_dc);
  return path;
}

}  // namespace desktop
