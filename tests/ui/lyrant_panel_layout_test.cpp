// The panel's layout tables against the sprite table: each control's sprite has a frame for
// every value it shows, and each control lies inside its pane.

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "ui/panel/lyrant_panel_layout.h"
#include "ui/sprites/lyrant_sprite_table.h"

namespace {

// The size of the pane a control lies on.
void PaneSize(LyrantPane pane, int* width, int* height) {
  switch (pane) {
    case LyrantPane::panel:
      *width = kLyrantPanelWidth;
      *height = kLyrantPageTop;
      return;
    case LyrantPane::page_a:
    case LyrantPane::page_b:
      *width = kLyrantSpriteTable[lyrant_sprite::kPageA].width;
      *height = kLyrantSpriteTable[lyrant_sprite::kPageA].height;
      return;
    // A switcher owns a run of consecutive enum values, one per button, starting at first_pane.
    // With first_pane 5 and 3 buttons, pane 6 gives index 1 and matches, while pane 8 gives 3 and
    // falls through to the next switcher.
    default:
      for (const LyrantSubPageSwitcher& s : kLyrantSubPageSwitchers) {
        const int index = static_cast<int>(pane) - static_cast<int>(s.first_pane);
        if (index >= 0 && index < s.buttons) {
          *width = s.page_width;
          *height = s.page_height;
          return;
        }
      }
  }
  // FAIL returns from this helper only, which must be void for it. The caller goes on with its
  // zero width and height, so its bounds checks fail too.
  FAIL() << "no pane " << static_cast<int>(pane);
}

TEST(LyrantPanelLayout, EveryControlIsBoundOnceAndLiesInsideItsPane) {
  std::set<std::pair<int, int>> keys;
  for (const LyrantControlPlacement& c : kLyrantControls) {
    EXPECT_TRUE(keys.insert({static_cast<int>(c.module), c.parameter}).second)
        << "module " << static_cast<int>(c.module) << " parameter " << c.parameter;
    int width = 0, height = 0;
    PaneSize(c.pane, &width, &height);
    // A control without a sprite counts as one line of text with no width, so sideways only its x
    // is held inside the pane.
    int control_width = 0, control_height = kLyrantFontGlyphHeight;
    if (c.sprite >= 0) {
      control_width = kLyrantSpriteTable[c.sprite].width;
      control_height = kLyrantSpriteTable[c.sprite].height;
      if (c.led_gap > 0) {
        control_height += kLyrantSpriteTable[lyrant_sprite::kKnobLed].height + c.led_gap - 2;
      }
    }
    EXPECT_GE(c.x, 0);
    EXPECT_GE(c.y, 0);
    // Equality is allowed: x plus width is the first column past the control, so it may touch the
    // pane's edge.
    EXPECT_LE(c.x + control_width, width) << "parameter " << c.parameter;
    EXPECT_LE(c.y + control_height, height) << "parameter " << c.parameter;
  }
  // Also fails when the count constant and the table's distinct (module, parameter) pairs drift
  // apart.
  EXPECT_EQ(keys.size(), static_cast<size_t>(kLyrantControlCount));
}

TEST(LyrantPanelLayout, SpritesHaveAFrameForEveryValue) {
  for (const LyrantControlPlacement& c : kLyrantControls) {
    switch (c.kind) {
      case LyrantControlKind::list:
        // A list's value is also the frame it draws, so items and frames must match one to one.
        EXPECT_EQ(lyrant_item_count(c), kLyrantSpriteTable[c.sprite].frame_count)
            << "parameter " << c.parameter;
        break;
      case LyrantControlKind::knob:
        EXPECT_EQ(kLyrantSpriteTable[c.sprite].frame_count, 55);
        break;
      case LyrantControlKind::toggle:
        EXPECT_EQ(kLyrantSpriteTable[c.sprite].frame_count, 2) << "parameter " << c.parameter;
        break;
      case LyrantControlKind::text_selector:
        // The sprite must be -1 here, because it would otherwise be taken as an index into the
        // sprite table.
        EXPECT_EQ(c.sprite, -1);
        EXPECT_GT(lyrant_item_count(c), 0);
        break;
      default:
        break;
    }
  }
  // These two lists have no parameter and so no row in kLyrantControls. Their item arrays end with
  // a null pointer, which stops the counting.
  int polyphony = 0, channels = 0;
  while (lyrant_panel::kPolyphonyItems[polyphony]) ++polyphony;
  while (lyrant_panel::kMidiChannelItems[channels]) ++channels;
  EXPECT_EQ(polyphony, kLyrantSpriteTable[lyrant_sprite::kPolyphonyList].frame_count);
  EXPECT_EQ(channels, kLyrantSpriteTable[lyrant_sprite::kMidiChannelList].frame_count);
}

TEST(LyrantPanelLayout, SubPagesLieOnPageB) {
  for (const LyrantSubPageSwitcher& s : kLyrantSubPageSwitchers) {
    const int tab = kLyrantSpriteTable[lyrant_sprite::kSubPageRadio].height;
    // The buttons are stacked with gaps only between them: 3 buttons of height 20 with spacing 2
    // need 3 * 20 + 2 * 2 = 64.
    EXPECT_EQ(s.height, s.buttons * tab + (s.buttons - 1) * kLyrantSubPageRadioSpacing);
    for (int i = 0; i < s.buttons; ++i) {
      const LyrantPane pane = static_cast<LyrantPane>(static_cast<int>(s.first_pane) + i);
      EXPECT_EQ(lyrant_page_of(pane), LyrantPane::page_b);
      int x, y;
      // A switcher's panes share one origin, since they take turns in the same place.
      lyrant_pane_origin(pane, &x, &y);
      EXPECT_EQ(x, s.page_x);
      EXPECT_EQ(y, s.page_y);
    }
  }
}

}  // namespace
