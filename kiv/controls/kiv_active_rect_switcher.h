#pragma once
// A set of page rects of which one is shown: the page whose index is the value of the
// controlling control (a row of tabs, usually a KivBmpRadioButton created inside the switcher)
// (Windows build). Pages and control belong to the owner.

#include <vector>

#include "kiv/gui/kiv_active_rect.h"

class KivControl;

class KivActiveRectSwitcher : public KivActiveRect {
 public:
  // False without parent, position or size.
  bool Create(KivActiveRect* parent, const KivPoint* position, const KivSize* size,
              int32_t user_id);

  // The control whose value selects the page (none: no page is shown).
  void SetControl(KivControl* control) { control_ = control; }
  KivControl* GetControl() const { return control_; }
  // Whether the control's notifications also reach the switcher's parent.
  void SetPassOn(bool pass_on) { pass_on_ = pass_on; }
  bool GetPassOn() const { return pass_on_; }

  // Appends a page, shown when its index is the control's value and hidden otherwise.
  void AddPage(KivActiveRect* page);
  // The control's value; 0 without a control.
  int32_t GetValue() const;
  // Sets the control's value without notification and shows its page.
  void SetValue(int32_t index);
  // Shows the page of the control's value (nothing when it is shown already).
  void ShowCurrentPage();

  // A value change (0x300) or button change (0x400) of the control switches the page; the
  // control's records stay here unless passed on, every other record goes to the parent.
  bool Notify(const KivNotification& notification) override;

  const std::vector<KivActiveRect*>& GetPages() const { return pages_; }

 private:
  void ShowPage(int32_t index);

  std::vector<KivActiveRect*> pages_;
  KivControl* control_ = nullptr;
  bool pass_on_ = false;
};
