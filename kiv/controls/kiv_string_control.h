#pragma once
// A control whose value is a text: a system edit field (Windows build). Each change of the text
// by the user reaches the parent as 0x8000; setting the text from the program reports nothing.

#include <string>

#include "kiv/controls/kiv_native_control.h"

class KivStringControl : public KivNativeControl {
 public:
  KivStringControl() { SetNoFocus(false); }

  // A one-line field with a border, scrolling sideways.
  bool Create(KivActiveRect* parent, const KivPoint& position, const KivSize& size,
              int32_t user_id, const char* text);

  // The whole text, in the ANSI code page.
  virtual std::string GetText() const;
  // Replaces the text without notification (none: empty).
  virtual void SetText(const char* text);

  bool TakeKeyboardFocus() override { return FocusNativeWindow(); }
  LRESULT OnNativeMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  bool setting_text_ = false;
};
