/*
 * Works out boxes in panel coordinates from the control layout and the sprite table. Both box
 * functions start from pane_origin_on_panel, so the offset of the pages is added in one place
 * only.
 */
#include "tools/skin/panel_geometry.h"

#include "tools/skin/pixel_font.h"
#include "ui/sprites/lyrant_sprite_table.h"

namespace {
// The recorder's file name is drawn this wide.
constexpr int kTextWidth = 108;
}  // namespace

void pane_origin_on_panel(LyrantPane pane, int* x, int* y) {
  lyrant_pane_origin(pane, x, y);
  if (pane != LyrantPane::panel) *y += kLyrantPageTop;
}

int text_control_characters(const LyrantControlPlacement& control) {
  return control.kind == LyrantControlKind::text_selector ? control.numbers.width : 0;
}

Box control_box(const LyrantControlPlacement& control) {
  int x, y;
  pane_origin_on_panel(control.pane, &x, &y);
  x += control.x;
  y += control.y;
  if (control.kind == LyrantControlKind::text) {
    return Box{x, y, kTextWidth, kLyrantFontGlyphHeight};
  }
  if (control.kind == LyrantControlKind::text_selector) {
    // The widest digits.
    return Box{x, y, pixel_text_width(std::string(static_cast<size_t>(control.numbers.width), '0')),
               kLyrantFontGlyphHeight};
  }
  const LyrantSpriteRecord& record = kLyrantSpriteTable[control.sprite];
  if (control.kind == LyrantControlKind::knob && control.led_gap > 0) {
    // The lamp takes the control's position and the knob moves below it: a lamp 6 high with a gap
    // of 3 puts the knob 7 lower.
    y += kLyrantSpriteTable[lyrant_sprite::kKnobLed].height + control.led_gap - 2;
  }
  return Box{x, y, record.width, record.height};
}

Box knob_lamp_box(const LyrantControlPlacement& control) {
  int x, y;
  pane_origin_on_panel(control.pane, &x, &y);
  const LyrantSpriteRecord& knob = kLyrantSpriteTable[control.sprite];
  const LyrantSpriteRecord& lamp = kLyrantSpriteTable[lyrant_sprite::kKnobLed];
  // Adding 1 before halving rounds an odd difference up: a knob 31 wide and a lamp 8 wide give 12,
  // not 11.
  return Box{x + control.x + (knob.width - lamp.width + 1) / 2, y + control.y, lamp.width,
             lamp.height};
}
