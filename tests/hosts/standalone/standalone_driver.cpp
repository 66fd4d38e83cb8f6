// Drives the standalone program as a person would, from another process of the same Wine:
//
//   standalone_driver PROGRAM close [--move X Y] [--screenshot FILE.bmp] [--timeout SECONDS]
//     starts the program, waits for its main window, prints "window X Y" (where it opened),
//     moves it, saves a picture of it (and prints "client X Y WIDTH HEIGHT", where the client
//     area lies in it), closes it with WM_CLOSE and prints "exit CODE".
//   standalone_driver PROGRAM logoff [--move X Y] [--timeout SECONDS]
//     starts the program, waits for its main window, moves it, asks whether the session may end
//     (WM_QUERYENDSESSION, printing "query ANSWER"), tells that it ends (WM_ENDSESSION, printing
//     "ended"), then ends the process as the system does at a logoff and prints "terminated".
//   standalone_driver PROGRAM error [--timeout SECONDS]
//     starts the program, waits for an "Error" box of it, prints "error TEXT", answers it and
//     prints "exit CODE"; a main window instead prints "window" and is closed.
//
// The driver's own exit code is 0 when it saw what it waited for, 2 otherwise.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/bmp_file.h"

namespace {

constexpr char kTitle[] = "Lyrant ZR-3";

struct Search {
  DWORD process;
  const char* caption;
  HWND found;
};

BOOL CALLBACK FindVisibleWindow(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != search->process || !IsWindowVisible(window)) return TRUE;
  char caption[256] = {};
  GetWindowTextA(window, caption, sizeof caption);
  if (std::string(caption) != search->caption) return TRUE;
  search->found = window;
  return FALSE;
}

HWND WaitForWindow(DWORD process, HANDLE handle, const char* caption, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < timeout_ms) {
    Search search{process, caption, nullptr};
    EnumWindows(&FindVisibleWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    if (WaitForSingleObject(handle, 50) == WAIT_OBJECT_0) return nullptr;  // it ended
  }
  return nullptr;
}

// The whole window, frame and menu bar included, as the screen shows it.
bool SaveWindowPicture(HWND window, const std::string& path) {
  RECT outer;
  if (!GetWindowRect(window, &outer)) return false;
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool saved = false;
  if (bitmap && memory) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, outer.left, outer.top, SRCCOPY);
    GdiFlush();
    const auto* rows = static_cast<const uint32_t*>(bits);
    std::vector<uint32_t> pixels(rows, rows + static_cast<size_t>(width) * height);
    for (uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
    SelectObject(memory, old);
    saved = WriteBmpFile(path, width, height, pixels);
  }
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return saved;
}

// Where the client area lies in the picture, and its size: "client X Y WIDTH HEIGHT".
void PrintClientArea(HWND window) {
  RECT outer;
  RECT client;
  POINT origin = {0, 0};
  if (!GetWindowRect(window, &outer) || !GetClientRect(window, &client) ||
      !ClientToScreen(window, &origin)) {
    return;
  }
  std::printf("client %ld %ld %ld %ld\n", origin.x - outer.left, origin.y - outer.top,
              client.right - client.left, client.bottom - client.top);
}

BOOL CALLBACK FindBoxText(HWND child, LPARAM data) {
  char text[1024] = {};
  char class_name[64] = {};
  GetClassNameA(child, class_name, sizeof class_name);
  GetWindowTextA(child, text, sizeof text);
  auto* out = reinterpret_cast<std::string*>(data);
  if (_stricmp(class_name, "Static") == 0 && text[0]) {
    *out = text;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK NeedsPaint(HWND child, LPARAM data) {
  if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
    *reinterpret_cast<bool*>(data) = true;
    return FALSE;
  }
  return TRUE;
}

// Until the program has started its message loop and the window and its children have
// painted everything (their update regions are empty).
void WaitForPaint(HANDLE process, HWND window, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  WaitForInputIdle(process, timeout_ms);
  do {
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, timeout_ms, nullptr);
    bool pending = GetUpdateRect(window, nullptr, FALSE) != FALSE;
    if (!pending) EnumChildWindows(window, &NeedsPaint, reinterpret_cast<LPARAM>(&pending));
    if (!pending) return;
    Sleep(10);
  } while (GetTickCount() - start < timeout_ms);
}

int Finish(HANDLE process, DWORD timeout_ms) {
  if (WaitForSingleObject(process, timeout_ms) != WAIT_OBJECT_0) {
    std::printf("exit timeout\n");
    TerminateProcess(process, 99);
    return 2;
  }
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  std::printf("exit %lu\n", code);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: standalone_driver PROGRAM close|logoff|error [options]\n");
    return 2;
  }
  const std::string mode = argv[2];
  std::string screenshot;
  bool move = false;
  int move_x = 0;
  int move_y = 0;
  DWORD timeout_ms = 60000;
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--move" && i + 2 < argc) {
      move = true;
      move_x = std::atoi(argv[++i]);
      move_y = std::atoi(argv[++i]);
    } else if (option == "--screenshot" && i + 1 < argc) {
      screenshot = argv[++i];
    } else if (option == "--timeout" && i + 1 < argc) {
      timeout_ms = static_cast<DWORD>(std::atoi(argv[++i])) * 1000;
    }
  }
  std::string line = std::string("\"") + argv[1] + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::printf("not started %lu\n", GetLastError());
    return 2;
  }
  CloseHandle(process.hThread);
  int result = 2;
  if (mode == "close") {
    HWND window = WaitForWindow(process.dwProcessId, process.hProcess, kTitle, timeout_ms);
    if (window) {
      RECT outer;
      GetWindowRect(window, &outer);
      std::printf("window %ld %ld\n", outer.left, outer.top);
      if (move) SetWindowPos(window, nullptr, move_x, move_y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      WaitForPaint(process.hProcess, window, timeout_ms);
      if (!screenshot.empty()) {
        std::printf(SaveWindowPicture(window, screenshot) ? "screenshot %s\n" : "no screenshot %s\n",
                    screenshot.c_str());
        PrintClientArea(window);
      }
      PostMessageA(window, WM_CLOSE, 0, 0);
      result = Finish(process.hProcess, timeout_ms);
    } else {
      std::printf("no window\n");
      Finish(process.hProcess, 1000);
    }
  } else if (mode == "logoff") {
    HWND window = WaitForWindow(process.dwProcessId, process.hProcess, kTitle, timeout_ms);
    if (window) {
      if (move) SetWindowPos(window, nullptr, move_x, move_y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      WaitForPaint(process.hProcess, window, timeout_ms);
      DWORD_PTR answer = 0;
      if (SendMessageTimeoutA(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL,
                              timeout_ms, &answer)) {
        std::printf("query %lu\n", static_cast<unsigned long>(answer));
      }
      if (SendMessageTimeoutA(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL,
                              timeout_ms, nullptr)) {
        std::printf("ended\n");
      }
      TerminateProcess(process.hProcess, 0);
      WaitForSingleObject(process.hProcess, timeout_ms);
      std::printf("terminated\n");
      result = 0;
    } else {
      std::printf("no window\n");
      Finish(process.hProcess, 1000);
    }
  } else if (mode == "error") {
    HWND box = WaitForWindow(process.dwProcessId, process.hProcess, "Error", timeout_ms);
    if (box) {
      std::string text;
      EnumChildWindows(box, &FindBoxText, reinterpret_cast<LPARAM>(&text));
      for (char& c : text) {
        if (c == '\r' || c == '\n') c = ' ';
      }
      std::printf("error %s\n", text.c_str());
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      result = Finish(process.hProcess, timeout_ms);
    } else if (HWND window = WaitForWindow(process.dwProcessId, process.hProcess, kTitle, 1000)) {
      std::printf("window\n");
      PostMessageA(window, WM_CLOSE, 0, 0);
      Finish(process.hProcess, timeout_ms);
    } else {
      std::printf("no box\n");
      Finish(process.hProcess, 1000);
    }
  }
  std::fflush(stdout);
  CloseHandle(process.hProcess);
  return result;
}
