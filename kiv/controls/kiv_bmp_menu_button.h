#pragma once
// A sprite button that opens a menu below itself (Windows build). While the menu is open the
// button shows frame 1 (when its sprite has more than one frame). The chosen item reaches the
// window as a command.

#include "kiv/gui/kiv_active_rect.h"

class KivMenu;

class KivBmpMenuButton : public KivActiveRect {
 public:
  // The sprite's frame size; the menu is not owned. False without parent, position, sprite or
  // menu.
  bool Create(KivActiveRect* parent, const KivPoint* position, const KivSprite* sprite,
              KivMenu* menu, int32_t user_id);

  bool OnLButtonDown(const KivPoint& point, KivModifiers modifiers) override;

  KivMenu* GetMenu() const { return menu_; }

 private:
  void ShowFrame(int32_t frame);

  KivMenu* menu_ = nullptr;
};
