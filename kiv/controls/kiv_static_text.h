#pragma once
// A system text label as a toolkit control (Windows build); its name is its text. Its clicks
// count as presses of its parent at the label's centre, so a label inside a toolbar acts as
// part of the toolbar.

#include "kiv/controls/kiv_native_control.h"

class KivStaticText : public KivNativeControl {
 public:
  bool Create(KivActiveRect* parent, const KivPoint& position, const KivSize& size,
              int32_t user_id, const char* text);

  bool OnLButtonDown(const KivPoint& point, KivModifiers modifiers) override;
  LRESULT OnNativeMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
};
