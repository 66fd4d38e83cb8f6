#pragma once
// The standalone program's tooltip popup: a top-most tool window without activation, in the
// system's tooltip colours and status font, sized to its text (one or more lines) and placed
// just below the pointer. Windows build; the native build has no popup.

#include <string>

#include "kiv/gui/kiv_rectangle.h"

class KivTooltip {
 public:
  // Below the pointer, and around the text's rectangle.
  static constexpr int kPointerGap = 18;
  static constexpr int kExtraWidth = 6;
  static constexpr int kExtraHeight = 5;

  KivTooltip() = default;
  virtual ~KivTooltip();
  KivTooltip(const KivTooltip&) = delete;
  KivTooltip& operator=(const KivTooltip&) = delete;

  // Registers the window class "kiv_tooltip" and makes the hidden popup; false when it fails.
  bool Create();
  // The text at the screen point (its lines split at '\n').
  void Show(const KivPoint& screen_point, const std::string& text);
  void Hide();
  // The popup, its font and brush go, and the class is unregistered.
  void Destroy();

  bool IsShown() const;
  const std::string& GetText() const { return text_; }
  // The popup's native window (an HWND), null before Create.
  void* GetWindowHandle() const { return window_; }

  // The popup's place for the pointer and its size for the text's rectangle.
  static KivPoint PopupPosition(const KivPoint& pointer) {
    return KivPoint(pointer.x, pointer.y + kPointerGap);
  }
  static KivSize PopupSize(const KivSize& text) {
    return KivSize(text.width + kExtraWidth, text.height + kExtraHeight);
  }

 private:
  friend struct KivTooltipPainter;

  std::string text_;
  void* window_ = nullptr;
  void* font_ = nullptr;
  void* brush_ = nullptr;
  uint32_t background_ = 0;
  uint32_t text_colour_ = 0;
  KivSize size_;
  bool class_registered_ = false;
};
