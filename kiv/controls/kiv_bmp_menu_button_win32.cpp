/*
 * Runs the whole menu from within the left press: take the focus, show frame 1, track the menu, go
 * back to frame 0. Both the focus change and the menu may delete the button, so a guard is asked
 * after each before a member is touched.
 */
#include "kiv/controls/kiv_bmp_menu_button.h"

#include "kiv/gui/kiv_sprite.h"
#include "kiv/gui/kiv_window.h"

bool KivBmpMenuButton::Create(KivActiveRect* parent, const KivPoint* position,
                              const KivSprite* sprite, KivMenu* menu, int32_t user_id) {
  if (!parent || !position || !sprite || !menu) return false;
  menu_ = menu;
  return CreateAt(parent, position, nullptr, sprite, user_id, nullptr);
}

void KivBmpMenuButton::ShowFrame(int32_t frame) {
  KivSprite* sprite = GetBackgroundSprite();
  if (!sprite || sprite->GetFrameCount() <= 1) return;
  sprite->SetFrame(frame);
  Invalidate(nullptr, false);
}

// The menu is modal: the button may be gone when it returns.
bool KivBmpMenuButton::OnLButtonDown(const KivPoint&, KivModifiers) {
  LifeGuard guard(this);
  TakeFocus();
  if (!guard.Alive()) return true;
  ShowFrame(1);
  // Paints frame 1 at once, so that it is on screen before the menu starts its own loop.
  if (KivWindow* window = GetWindow()) UpdateWindow(window->GetHandle());
  TrackContextMenu(KivPoint(0, GetSize().height), menu_);
  if (!guard.Alive()) return true;
  ShowFrame(0);
  if (KivWindow* window = GetWindow()) window->Invalidate(nullptr, false);
  return true;
}
