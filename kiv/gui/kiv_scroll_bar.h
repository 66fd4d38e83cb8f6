#pragma once
// A system scroll bar as a toolkit control (Windows build). A rect's own scroll bars are driven
// by its window; a free-standing bar reports its scroll codes to its parent (0x100 - 0x106).

#include "kiv/gui/kiv_control.h"

class KivScrollBar : public KivControl {
 public:
  KivScrollBar() { SetNoFocus(false); }

  // The system's bar thickness across, the length along; range 0..maximum with the page.
  bool Create(KivActiveRect* parent, const KivPoint& position, int length, bool vertical,
              int32_t user_id, const char* name, int32_t maximum, int32_t page);
  // The native position.
  int32_t GetValue() override;
  void SetValue(int32_t value) override;
  LRESULT OnNativeMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  void Destroy() override;

  int32_t GetPage() const { return page_; }

 private:
  int32_t page_ = 0;
};
