/*
 * Draws the panel strip with one of two pages below it and remembers which page is showing.
 * Switching or restoring changes the page number and invalidates the rect, and the next paint
 * picks the sprite.
 */
#include "ui/document/lyrant_page_view.h"

#include "kiv/gui/kiv_sprite.h"
#include "ui/sprites/lyrant_sprites.h"
#include "vek/prepatched_common/prepatched_document.h"

bool LyrantPageView::Create(const DocumentPlayerContext& context) {
  if (!context.parent || !LyrantSprites::Instance()) return false;
  synth_ = context.synth;
  const KivPoint origin(0, 0);
  const KivSize size(kLyrantPanelWidth, kLyrantPanelHeight);
  if (!KivActiveRect::Create(context.parent, &origin, &size, nullptr, nullptr, 0, "Player",
                             KivBackground(KivBackground::kFace))) {
    return false;
  }
  // The rect was created inside the synth panel, but its commands go up to the document UI, so the
  // parent is set again after creation.
  SetParent(context.command_parent);
  SetNoFocus(false);
  return true;
}

void LyrantPageView::StoreState(PrepatchedPlayerState& state) { state.panel = page_; }

void LyrantPageView::RestoreState(const PrepatchedPlayerState& state) {
  // Any stored value but 1 becomes page 0, which keeps page_ at 0 or 1 as the 1 - page_ in
  // SwitchPanels needs.
  page_ = state.panel == 1 ? 1 : 0;
  Invalidate(nullptr, false);
}

bool LyrantPageView::SwitchPanels() {
  page_ = 1 - page_;
  Invalidate(nullptr, false);
  return true;
}

void LyrantPageView::Paint(const KivRectangle& area) {
  KivActiveRect::Paint(area);
  LyrantSprites* sprites = LyrantSprites::Instance();
  KivSurface* surface = GetSurface();
  if (!sprites || !surface) return;
  const KivPoint strip(0, 0);
  if (KivSprite* top = sprites->GetSprite(lyrant_sprite::kPanelStrip)) top->Draw(surface, area, &strip);
  const KivPoint page_origin(0, 50);
  if (KivSprite* page = sprites->GetSprite(page_ == 0 ? lyrant_sprite::kPageA : lyrant_sprite::kPageB)) {
    page->Draw(surface, area, &page_origin);
  }
}
