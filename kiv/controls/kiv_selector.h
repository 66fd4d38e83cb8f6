#pragma once
// A multi-position switch drawn as a sprite with one frame per position (Windows build). Its
// value is the frame: the maximum is the frame count less one. A change reaches the parent as
// the new value (0x300) followed by the undoable change (0x1001) - the reverse of the knob's
// order. Shift with a click jumps to the pointer; a double click returns to the default value.

#include "kiv/controls/kiv_selector_base.h"

class KivSelector : public KivSelectorBase {
 public:
  KivSelector() : KivSelectorBase(15) {}

  // The sprite's frame size; cursor 7 (vertical resize) for a vertical selector, 8 otherwise.
  bool Create(KivActiveRect* parent, const KivPoint& position, const KivSprite* sprite,
              int32_t user_id, bool vertical, const char* name, bool show_cursor, bool reversed);

  void SetValueEx(int32_t value, bool notify, bool merge) override;
  int32_t ValueFromPoint(const KivPoint& point) override { return ValueAlongAxis(point, true); }
  // The sprite shows the frame of the value.
  virtual bool UpdateFrame();
  // The value a double click returns to (ignored when outside 0..maximum).
  void SetDefaultValue(int32_t value);
  void ClearDefaultValue() { has_default_ = false; }

  bool OnLButtonDblClk(const KivPoint& point, KivModifiers modifiers) override;

 protected:
  bool JumpsOnShiftPress() const override { return true; }

 private:
  int32_t default_value_ = 0;
  bool has_default_ = false;
};
