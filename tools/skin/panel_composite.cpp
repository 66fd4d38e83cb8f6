/*
 * Paints one page of the panel as a still picture, copying frames out of the two sprite sheets.
 * draw_panel_composite works from back to front: edge colour, strip and page background, the
 * page's controls, then the buttons, lists, menus and tabs that are not in the control table. For
 * the controls, Shows picks those visible on the page and sub-page, and DrawControl turns a
 * default value into a frame or a text. Composer does the copying, and since later copies land on
 * earlier ones, the order of the calls matters.
 */
#include "tools/skin/panel_composite.h"

#include <algorithm>
#include <string>

#include "tools/skin/controls_sheet.h"
#include "tools/skin/panel_geometry.h"
#include "tools/skin/skin_palette.h"
#include "ui/sprites/lyrant_sprite_table.h"

namespace {

namespace sprite = lyrant_sprite;

// Polyphony and MIDI channel of a new document: eight voices on channel 1.
constexpr int kDefaultPolyphonyItem = 2;
constexpr int kDefaultChannelItem = 1;

// Holds references only, so the panel and both sheets must outlive it.
class Composer {
 public:
  Composer(Image& panel, const Image& controls, const Image& backgrounds)
      : panel_(panel), controls_(controls), backgrounds_(backgrounds) {}

  // Draws frame `frame` (clamped) of the sprite at (x, y) on the panel.
  void Sprite(int index, int frame, int x, int y) {
    const LyrantSpriteRecord& record = kLyrantSpriteTable[index];
    // A value past the end shows the last frame: 5 on a sprite of 4 frames draws frame 3. The
    // index itself is not checked.
    frame = std::clamp(frame, 0, record.frame_count - 1);
    int sx, sy;
    sprite_frame_origin(index, frame, &sx, &sy);
    const Image& sheet = record.sheet == 0 ? controls_ : backgrounds_;
    panel_.BlitKeyed(sheet, sx, sy, x, y, record.width, record.height);
  }

  // Text in the bitmap font, glyph by glyph from the controls sheet.
  void Text(const std::string& text, int x, int y) {
    for (char c : text) {
      const int glyph = lyrant_font_glyph(static_cast<unsigned char>(c));
      // A character without a glyph is dropped and leaves no gap.
      if (glyph < 0) continue;
      int gx = kLyrantFontX;
      // Glyphs stand side by side in one row, so a glyph starts after the widths of all before it:
      // glyph 2 is at kLyrantFontX plus widths 0 and 1.
      for (int i = 0; i < glyph; ++i) gx += kLyrantFontGlyphWidths[i];
      panel_.BlitKeyed(controls_, gx, kLyrantFontY, x, y, kLyrantFontGlyphWidths[glyph],
                       kLyrantFontGlyphHeight);
      x += kLyrantFontGlyphWidths[glyph];
    }
  }

 private:
  Image& panel_;
  const Image& controls_;
  const Image& backgrounds_;
};

// The text a text selector shows for its value.
std::string NumberText(const LyrantNumberItems& numbers, int value) {
  // The value is an item index, not the number shown: with first 1 and count 16, value 3 gives "4"
  // and value 20 is held at 15, giving "16".
  std::string text = std::to_string(numbers.first + std::clamp(value, 0, numbers.count - 1));
  // Pads on the left: width 3 and pad '0' turn "7" into "007". The test also keeps the unsigned
  // subtraction from wrapping on longer texts.
  if (static_cast<int>(text.size()) < numbers.width) {
    text.insert(0, static_cast<size_t>(numbers.width) - text.size(), numbers.pad);
  }
  return text;
}

bool Shows(LyrantPane pane, LyrantPane page, int sub_page) {
  if (pane == LyrantPane::panel || pane == page) return true;
  if (lyrant_page_of(pane) != page) return false;
  for (const LyrantSubPageSwitcher& switcher : kLyrantSubPageSwitchers) {
    const int first = static_cast<int>(switcher.first_pane);
    // A switcher's panes must be consecutive enum values, so that the distance from the first is
    // the tab number.
    const int index = static_cast<int>(pane) - first;
    if (index >= 0 && index < switcher.buttons) {
      // A switcher with fewer tabs stays on its last one: sub_page 2 with two buttons shows pane
      // 1.
      return index == std::min(sub_page, switcher.buttons - 1);
    }
  }
  return false;
}

void DrawControl(Composer& composer, const LyrantControlPlacement& control, int value,
                 const std::string& text) {
  const Box box = control_box(control);
  switch (control.kind) {
    case LyrantControlKind::knob: {
      const int frames = kLyrantSpriteTable[control.sprite].frame_count;
      // Dividing by 128 spreads 0 to 127 evenly and keeps the top value inside the sprite: with 64
      // frames, 64 gives frame 32 and 127 gives 63.
      composer.Sprite(control.sprite, value * frames / 128, box.x, box.y);
      if (control.led_gap > 0) {
        const Box lamp = knob_lamp_box(control);
        // The lamp lights at exactly 64, the middle of the range, and at no value beside it.
        composer.Sprite(sprite::kKnobLed, value == 64 ? 1 : 0, lamp.x, lamp.y);
      }
      break;
    }
    case LyrantControlKind::meter: {
      const int frames = kLyrantSpriteTable[control.sprite].frame_count;
      // The same scaling over the control's own range: with maximum 9 and 5 frames, value 9 gives
      // 45 / 10, frame 4.
      composer.Sprite(control.sprite, value * frames / (control.maximum + 1), box.x, box.y);
      break;
    }
    case LyrantControlKind::list:
      composer.Sprite(control.sprite, value, box.x, box.y);
      // Drawn after the list's frame so that it lies on top, flush with the right edge and centred
      // in height.
      composer.Sprite(sprite::kListArrow, 0,
                      box.Right() - kLyrantSpriteTable[sprite::kListArrow].width,
                      box.y + (box.height - kLyrantSpriteTable[sprite::kListArrow].height) / 2);
      break;
    case LyrantControlKind::text_selector:
      composer.Text(NumberText(control.numbers, value), box.x, box.y);
      break;
    case LyrantControlKind::text:
      composer.Text(text, box.x, box.y);
      break;
    case LyrantControlKind::momentary:
      composer.Sprite(control.sprite, 0, box.x, box.y);
      break;
    case LyrantControlKind::toggle:
    case LyrantControlKind::selector:
      composer.Sprite(control.sprite, value, box.x, box.y);
      break;
  }
}

}  // namespace

std::unique_ptr<Image> draw_panel_composite(const Image& controls, const Image& backgrounds,
                                            const PanelDefaults& defaults, LyrantPane page,
                                            int sub_page) {
  auto panel = std::make_unique<Image>(kLyrantPanelWidth, kLyrantPanelHeight);
  // Below the 500 rows of a page the panel shows the pages' edge colour.
  panel->Fill(palette::kPageEdge);
  Composer composer(*panel, controls, backgrounds);
  composer.Sprite(sprite::kPanelStrip, 0, 0, 0);
  composer.Sprite(page == LyrantPane::page_a ? sprite::kPageA : sprite::kPageB, 0, 0,
                  kLyrantPageTop);

  for (const LyrantControlPlacement& control : kLyrantControls) {
    if (!Shows(control.pane, page, sub_page)) continue;
    // Defaults are keyed by module id and parameter number. A control without an entry is drawn at
    // value 0 or with an empty text.
    const std::pair<int, int> key(defaults.module_ids[static_cast<int>(control.module)],
                                  control.parameter);
    const auto value = defaults.values.find(key);
    const auto text = defaults.texts.find(key);
    DrawControl(composer, control, value == defaults.values.end() ? 0 : value->second,
                text == defaults.texts.end() ? std::string() : text->second);
  }

  // The top strip's own controls: the page buttons, compare, the two lists and the MIDI lamp.
  using namespace lyrant_panel;
  const int button_width = kLyrantSpriteTable[sprite::kPanelARadio].width;
  const bool on_a = page == LyrantPane::page_a;
  composer.Sprite(sprite::kPanelARadio, on_a ? 1 : 0, kPanelSwitcher.x, kPanelSwitcher.y);
  composer.Sprite(sprite::kPanelBRadio, on_a ? 0 : 1,
                  kPanelSwitcher.x + button_width + kPanelRadioSpacing, kPanelSwitcher.y);
  composer.Sprite(sprite::kCompare, 0, kCompareButton.x, kCompareButton.y);
  composer.Sprite(sprite::kPolyphonyList, kDefaultPolyphonyItem, kPolyphonyList.x,
                  kPolyphonyList.y);
  composer.Sprite(sprite::kMidiChannelList, kDefaultChannelItem, kMidiChannelList.x,
                  kMidiChannelList.y);
  composer.Sprite(sprite::kMidiLed, 0, kMidiLed.x, kMidiLed.y);

  // The page's section menu buttons, locks and sub-page tabs.
  for (const LyrantSectionMenu& menu : kLyrantSectionMenus) {
    // Menus, locks and tabs are placed relative to the page, so they need kLyrantPageTop added;
    // the strip's controls above do not.
    if (menu.pane == page) composer.Sprite(menu.sprite, 0, menu.x, menu.y + kLyrantPageTop);
  }
  if (on_a) {
    for (const LyrantSpot& lock : kLockButtons) {
      composer.Sprite(sprite::kLock, 0, lock.x, lock.y + kLyrantPageTop);
    }
  } else {
    const int tab_height = kLyrantSpriteTable[sprite::kSubPageRadio].height;
    for (const LyrantSubPageSwitcher& switcher : kLyrantSubPageSwitchers) {
      // Must be the same limit as in Shows, or the lit tab would not belong to the pane drawn.
      const int shown = std::min(sub_page, switcher.buttons - 1);
      for (int tab = 0; tab < switcher.buttons; ++tab) {
        // Tabs stack downwards: with height 20 and spacing 2, tab 2 starts 44 rows below the
        // first.
        composer.Sprite(sprite::kSubPageRadio, tab == shown ? 1 : 0, switcher.x,
                        switcher.y + kLyrantPageTop +
                            tab * (tab_height + kLyrantSubPageRadioSpacing));
      }
    }
  }
  return panel;
}
