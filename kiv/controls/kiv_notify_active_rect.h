#pragma once
// A plain sprite area that reports presses and double clicks (0x1002) and pointer moves
// (0x1003) to its parent, with a pointer to the point (in its own coordinates, valid during the
// call) and the modifiers (Windows build).

#include "kiv/gui/kiv_active_rect.h"

class KivNotifyActiveRect : public KivActiveRect {
 public:
  bool OnLButtonDown(const KivPoint& point, KivModifiers modifiers) override;
  bool OnLButtonDblClk(const KivPoint& point, KivModifiers modifiers) override;
  bool OnMouseMove(const KivPoint& point, KivModifiers modifiers) override;

 private:
  void Report(uint32_t code, const KivPoint& point, KivModifiers modifiers);
};
