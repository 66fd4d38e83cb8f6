#pragma once
// A row or column of sprite buttons of which one is lit (Windows build); its value is the lit
// button. A click selects, reporting the new value (0x300) and then the undoable change
// (0x1001). A page switcher uses it as its row of tabs.

#include <vector>

#include "kiv/gui/kiv_control.h"

class KivBmpRadioButton : public KivControl {
 public:
  ~KivBmpRadioButton() override;

  // maximum + 1 buttons of the sprite's frame size, spacing pixels apart, stacked top to bottom
  // when vertical, else left to right. Button 0 is lit (frame 1), the others show frame 0.
  // False without a sprite or buttons.
  bool Create(KivActiveRect* parent, const KivPoint& position, int32_t maximum,
              const KivSprite* sprite, int32_t spacing, bool vertical, int32_t user_id,
              const char* name);

  // Clamps to the buttons; on a change lights the new button and, with notify, reports.
  void Select(int32_t index, bool notify);
  void SetValue(int32_t value) override { Select(value, false); }
  // The button takes the sprite and its frame size; the following buttons move by the change.
  void SetButtonSprite(int32_t index, const KivSprite* sprite);

  void Destroy() override;
  // A click of a button selects it; every record of the buttons stays here.
  bool Notify(const KivNotification& notification) override;

  int32_t GetButtonCount() const { return static_cast<int32_t>(buttons_.size()); }
  KivActiveRect* GetButton(int32_t index) const;

 private:
  void ShowLit(int32_t index, bool lit);
  void DeleteButtons();

  std::vector<KivActiveRectNotify*> buttons_;
  bool vertical_ = true;
  int32_t spacing_ = 0;
};
