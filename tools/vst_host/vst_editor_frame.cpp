/*
 * Shows a plug-in's editor inside a top-level window made to its size, and pictures that window as
 * a BMP. Open asks the effect for the editor's rectangle, makes the window and passes its handle
 * to the effect; Idle then has to be called again and again, because it both hands out window
 * messages and gives the editor its idle call. window_ tells whether there is a window, open_
 * whether the effect accepted it, and Close undoes the two in that order: editor first, window
 * second. The second half holds the stubs for builds without windows.
 */
#include "tools/vst_host/vst_editor_frame.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

VstEditorFrame::VstEditorFrame(VstHostedEffect* effect) : effect_(effect) {}

VstEditorFrame::~VstEditorFrame() { Close(); }

#ifdef _WIN32
namespace {

constexpr char kClassName[] = "LyrantHostEditorFrame";

LRESULT CALLBACK FrameProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The host decides when the editor closes: the frame's close box is not one of its ways.
  if (message == WM_CLOSE) return 0;
  return DefWindowProcA(window, message, wparam, lparam);
}

bool RegisterFrameClass() {
  // The static local registers the class once for the process: a second registration of the same
  // name would fail. The answer is kept too, so a failure is not tried again.
  static const bool registered = [] {
    WNDCLASSA frame = {};
    frame.lpfnWndProc = FrameProcedure;
    frame.hInstance = GetModuleHandleA(nullptr);
    frame.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // A class brush given as a system color is the color's index plus one, so that index 0 does
    // not read as no brush.
    frame.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    frame.lpszClassName = kClassName;
    return RegisterClassA(&frame) != 0;
  }();
  return registered;
}

}  // namespace

bool VstEditorFrame::Open(std::string* error) {
  if (open_) return true;
  if (!(effect_->GetEffect()->flags & effFlagsHasEditor)) {
    *error = "the plug-in has no editor";
    return false;
  }
  ERect* rect = nullptr;
  if (!effect_->Dispatch(effEditGetRect, 0, 0, &rect) || !rect) {
    *error = "the plug-in's editor gave no size";
    return false;
  }
  // The rectangle holds edges, not a size: left 10 and right 650 make a width of 640.
  width_ = rect->right - rect->left;
  height_ = rect->bottom - rect->top;
  if (width_ <= 0 || height_ <= 0) {
    *error = "the plug-in's editor asked for an empty window";
    return false;
  }
  if (!RegisterFrameClass()) {
    *error = "cannot register the editor window's class";
    return false;
  }
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  // The editor's size is the client area, and AdjustWindowRect grows it by caption and borders.
  // Left and top become negative, so the outer size below is the difference of the edges.
  RECT frame = {0, 0, width_, height_};
  AdjustWindowRect(&frame, style, FALSE);
  HWND window = CreateWindowExA(0, kClassName, effect_->GetEffectName().c_str(), style, 40, 40,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window) {
    *error = "cannot make the editor's window";
    return false;
  }
  window_ = window;
  ShowWindow(window, SW_SHOW);
  if (!effect_->Dispatch(effEditOpen, 0, 0, window)) {
    DestroyWindow(window);
    // Nulled along with the window, so that a later Close does not destroy it a second time.
    window_ = nullptr;
    *error = "the plug-in's editor did not open";
    return false;
  }
  open_ = true;
  UpdateWindow(window);
  return true;
}

void VstEditorFrame::Close() {
  if (open_) effect_->Dispatch(effEditClose);
  open_ = false;
  if (window_) DestroyWindow(static_cast<HWND>(window_));
  window_ = nullptr;
}

void VstEditorFrame::Idle() {
  VstHostedEffect::PumpMessages();
  if (open_) effect_->Dispatch(effEditIdle);
}

void* VstEditorFrame::GetEditorWindow() const {
  // The editor's window is found as the first child of the frame, so the answer is null until the
  // plug-in has made one.
  return window_ ? ::GetWindow(static_cast<HWND>(window_), GW_CHILD) : nullptr;
}

bool VstEditorFrame::SaveScreenshot(const std::string& path, std::string* error) const {
  HWND window = static_cast<HWND>(window_);
  RECT client = {};
  if (!window || !GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0) {
    *error = "no editor window to picture";
    return false;
  }
  const int width = client.right;
  const int height = client.bottom;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom row first, as the file keeps it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  // BMP rows are padded to a multiple of four bytes: 401 pixels take 1203 bytes, and (1203 + 3)
  // with the low two bits cleared gives 1204.
  const size_t row = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  std::vector<uint8_t> pixels(row * height);
  HDC window_dc = GetDC(window);
  HDC memory_dc = CreateCompatibleDC(window_dc);
  HBITMAP bitmap = CreateCompatibleBitmap(window_dc, width, height);
  bool copied = false;
  if (memory_dc && bitmap) {
    HGDIOBJ old = SelectObject(memory_dc, bitmap);
    copied = BitBlt(memory_dc, 0, 0, width, height, window_dc, 0, 0, SRCCOPY) != 0;
    // GetDIBits needs a bitmap that is not selected into a device context, so the old one goes
    // back first.
    SelectObject(memory_dc, old);
    copied = copied && GetDIBits(memory_dc, bitmap, 0, height, pixels.data(), &info,
                                 DIB_RGB_COLORS) == height;
  }
  if (bitmap) DeleteObject(bitmap);
  if (memory_dc) DeleteDC(memory_dc);
  ReleaseDC(window, window_dc);
  if (!copied) {
    *error = "cannot read the editor window's pixels";
    return false;
  }
  BITMAPFILEHEADER header = {};
  header.bfType = 0x4D42;  // "BM"
  // The pixels follow the two headers directly: 14 + 40 = 54 bytes into the file.
  header.bfOffBits = sizeof header + sizeof info.bmiHeader;
  header.bfSize = static_cast<DWORD>(header.bfOffBits + pixels.size());
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  out.write(reinterpret_cast<const char*>(pixels.data()),
            static_cast<std::streamsize>(pixels.size()));
  // Closing flushes the last bytes, so a full disk shows in the stream's state before it is
  // tested.
  out.close();
  if (!out) *error = "cannot write " + path;
  return static_cast<bool>(out);
}

#else

bool VstEditorFrame::Open(std::string* error) {
  *error = "this build has no windows to show an editor in";
  return false;
}

void VstEditorFrame::Close() { open_ = false; }

void VstEditorFrame::Idle() {}

void* VstEditorFrame::GetEditorWindow() const { return nullptr; }

bool VstEditorFrame::SaveScreenshot(const std::string&, std::string* error) const {
  *error = "this build has no windows to picture";
  return false;
}

#endif
