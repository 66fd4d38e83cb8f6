#pragma once
// A system drop-down list box as a toolkit control (Windows build): items with data, the
// selection, and a change of the selection by the user reported as 0x800 with the new index.

#include "kiv/controls/kiv_native_control.h"

class KivComboBox : public KivNativeControl {
 public:
  KivComboBox() { SetNoFocus(false); }

  // The size includes the height of the open list.
  bool Create(KivActiveRect* parent, const KivPoint& position, const KivSize& size,
              int32_t user_id, const char* name);

  // The item's index, or -1 (no window, no text, no room).
  int32_t InsertItem(int32_t index, const char* text, intptr_t item_data);
  // Selects the item; without select, takes the selection away when that item holds it.
  bool SelectItem(int32_t index, bool select);
  // The selected index, -1 for none.
  int32_t GetSelection() const;
  intptr_t GetItemData(int32_t index) const;

  // The window's text (at most 255 characters) becomes the name.
  const char* GetName() override;
  bool TakeKeyboardFocus() override { return FocusNativeWindow(); }
  LRESULT OnNativeMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
};
