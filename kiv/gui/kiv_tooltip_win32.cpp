// Windows: the tooltip popup window, its class, font and painting.

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "kiv/gui/kiv_tooltip.h"
#include "kiv/services/kiv_resources_win32.h"

namespace {

// Shows a text in a small topmost popup that is sized to fit it. Create sets up the drawing
// objects and the hidden window, and Destroy undoes this at any stage of completion. Show stores
// the text, measures it, places the window and invalidates it; the drawing happens later, in
// WM_PAINT, from the stored text, size and colours. The window procedure reaches the object
// through a pointer kept in the window's user data.
constexpr char kClassName[] = "kiv_tooltip";
// The system's metrics as every version of Windows takes them: the structure without the
// padded border width that later versions added.
constexpr UINT kNonClientMetricsSize = 340;

}  // namespace

struct KivTooltipPainter {
  // Messages sent while CreateWindowExA is still running find no pointer in the user data, so they
  // get the default processing.
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* tooltip = reinterpret_cast<KivTooltip*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_PAINT && tooltip) {
      Paint(*tooltip, window);
      return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
  }

  static void Paint(const KivTooltip& tooltip, HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT whole = {0, 0, tooltip.size_.width, tooltip.size_.height};
    FillRect(dc, &whole, static_cast<HBRUSH>(tooltip.brush_));
    SetBkColor(dc, tooltip.background_);
    SetTextColor(dc, tooltip.text_colour_);
    HGDIOBJ old_font = tooltip.font_ ? SelectObject(dc, static_cast<HFONT>(tooltip.font_)) : nullptr;
    // The text starts one pixel below the top edge; DT_CENTER centres each line across the popup's
    // width.
    RECT text_area = {0, 1, tooltip.size_.width, tooltip.size_.height};
    DrawTextA(dc, tooltip.text_.c_str(), static_cast<int>(tooltip.text_.size()), &text_area,
              DT_CENTER | DT_VCENTER);
    // The font belongs to the tooltip and outlives this paint, so it is taken out of the device
    // context before the context goes back.
    if (old_font) SelectObject(dc, old_font);
    EndPaint(window, &paint);
  }

  // The rectangle DrawText gives the whole text, from the widest line's width plus 100.
  static SIZE Measure(const KivTooltip& tooltip, HWND window) {
    HDC dc = GetDC(window);
    HGDIOBJ old_font = tooltip.font_ ? SelectObject(dc, static_cast<HFONT>(tooltip.font_)) : nullptr;
    LONG widest = 0;
    size_t start = 0;
    const std::string& text = tooltip.text_;
    // With "ab\ncd" the first pass measures characters 0 to 1 and moves start to 3; the second
    // finds no newline, measures up to 5 and moves start to 6, which ends the loop. The <= gives
    // an empty text one pass of length zero.
    while (start <= text.size()) {
      const size_t end = std::min(text.find('\n', start), text.size());
      SIZE line = {0, 0};
      GetTextExtentPoint32A(dc, text.c_str() + start, static_cast<int>(end - start), &line);
      widest = std::max(widest, line.cx);
      start = end + 1;
    }
    RECT area = {0, 0, widest + 100, 0};
    // DT_CALCRECT draws nothing: it sets the bottom of the area to the height of the lines.
    // Painting must use the same font, or the text would not match this size.
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_CALCRECT);
    if (old_font) SelectObject(dc, old_font);
    ReleaseDC(window, dc);
    return SIZE{area.right - area.left, area.bottom - area.top};
  }
};

KivTooltip::~KivTooltip() { Destroy(); }

bool KivTooltip::Create() {
  if (window_) return true;
  background_ = GetSysColor(COLOR_INFOBK);
  text_colour_ = GetSysColor(COLOR_INFOTEXT);
  brush_ = CreateSolidBrush(background_);
  WNDCLASSA window_class = {};
  window_class.style = CS_SAVEBITS;
  window_class.lpfnWndProc = &KivTooltipPainter::Procedure;
  window_class.hInstance = kiv_resource_module();
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.hbrBackground = static_cast<HBRUSH>(brush_);
  window_class.lpszClassName = kClassName;
  // A failed registration does not end Create, as the window creation below decides; the flag
  // tells Destroy whether there is a class to unregister.
  class_registered_ = RegisterClassA(&window_class) != 0;
  HWND window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kClassName, "",
                                WS_POPUP | WS_CLIPSIBLINGS | WS_BORDER, 0, 0, 90, 90, nullptr,
                                nullptr, kiv_resource_module(), nullptr);
  if (!window) {
    Destroy();
    return false;
  }
  window_ = window;
  // The window now holds this address, so the object must stay where it is until Destroy.
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  NONCLIENTMETRICSA metrics = {};
  metrics.cbSize = kNonClientMetricsSize;
  // Without the metrics font_ stays null, and both measuring and painting use the device context's
  // default font.
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, kNonClientMetricsSize, &metrics, 0)) {
    font_ = CreateFontIndirectA(&metrics.lfStatusFont);
  }
  return true;
}

void KivTooltip::Show(const KivPoint& screen_point, const std::string& text) {
  // Measure reads text_, so it is stored first; it is kept even when there is no window.
  text_ = text;
  HWND window = static_cast<HWND>(window_);
  if (!window) return;
  const SIZE extent = KivTooltipPainter::Measure(*this, window);
  size_ = PopupSize(KivSize(extent.cx, extent.cy));
  const KivPoint at = PopupPosition(screen_point);
  SetWindowPos(window, HWND_TOPMOST, at.x, at.y, size_.width, size_.height,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // A popup already shown at the same size would not repaint by itself, and the old text would
  // stay.
  InvalidateRect(window, nullptr, TRUE);
}

void KivTooltip::Hide() {
  if (window_) ShowWindow(static_cast<HWND>(window_), SW_HIDE);
}

bool KivTooltip::IsShown() const {
  return window_ && IsWindowVisible(static_cast<HWND>(window_));
}

void KivTooltip::Destroy() {
  // The window goes before its class, because a class cannot be unregistered while a window of it
  // exists. The null checks let this run after a partial Create and again from the destructor.
  if (window_) DestroyWindow(static_cast<HWND>(window_));
  window_ = nullptr;
  if (font_) DeleteObject(static_cast<HFONT>(font_));
  font_ = nullptr;
  if (class_registered_) UnregisterClassA(kClassName, kiv_resource_module());
  class_registered_ = false;
  if (brush_) DeleteObject(static_cast<HBRUSH>(brush_));
  brush_ = nullptr;
  background_ = 0;
  text_colour_ = 0;
}
