#pragma once
// Where the instrument panel puts its controls: every bound control with its module, parameter,
// pane, position and sprite; the sub-page switchers of page B; the section menu buttons; and the
// fixed places of the top strip. The panel builds from these tables, and the skin generator draws
// the pages' section frames and labels around the same places.

#include "modules/analog/graph/lyrant_synth.h"

// The panes a control lies on: the panel itself (the top strip), the two pages, and the
// sub-pages of the five switchers of page B (S1 to S5, their pages in order).
enum class LyrantPane : int {
  panel,
  page_a,
  page_b,
  s1_1,
  s1_2,
  s2_1,
  s2_2,
  s3_1,
  s3_2,
  s4_1,
  s4_2,
  s5_1,
  s5_2,
  s5_3,
};

enum class LyrantControlKind : int {
  knob,           // KivBmpKnob, maximum 127
  text_selector,  // KivTextSelector drawn with the bitmap font
  selector,       // KivSelector: one frame per value
  toggle,         // KivBmpButton kind 2
  momentary,      // KivBmpButton kind 1
  text,           // KivText drawn with the bitmap font
  meter,          // KivVuMeter
  list,           // KivBmpDropDownList with the arrow sprite
};

// The values of a text selector: numbers from `first`, `count` of them, each drawn in `width`
// characters, padded on the left with `pad`.
struct LyrantNumberItems {
  int first;
  int count;
  int width;
  char pad;
};

struct LyrantControlPlacement {
  LyrantModule module;  // per-voice modules through the first voice's
  int parameter;        // also the control's user id; 65535 the module's on/off
  LyrantPane pane;
  LyrantControlKind kind;
  int x;  // in the pane
  int y;
  int sprite;  // -1 for the font-drawn controls
  int led_gap;           // knob: with the centre LED this gap below it; 0 without
  bool halve;            // knob: half the drag speed
  bool vertical;         // selector: dragged up and down
  int extra;             // selector: the extra value
  int maximum;           // meter
  const char* const* items;    // list: the item texts, ended by null
  LyrantNumberItems numbers;   // text selector
};

constexpr int kLyrantControlCount = 188;
extern const LyrantControlPlacement kLyrantControls[kLyrantControlCount];

// The number of items of a list or text selector (the frames a list's sprite needs).
int lyrant_item_count(const LyrantControlPlacement& control);

// Whether the module has the control's parameter: a value the module answers for controls that
// show and set one; only the module for meters, texts and momentary buttons, which show what the
// module reports or start what it does.
bool lyrant_control_has_parameter(const LyrantControlPlacement& control, t_module* module);

struct LyrantSubPageSwitcher {
  int x;  // on page B
  int y;
  int width;
  int height;
  int buttons;  // one sub-page per button
  int page_x;   // the sub-pages, all at one place on page B
  int page_y;
  int page_width;
  int page_height;
  LyrantPane first_pane;
};

constexpr int kLyrantSubPageSwitcherCount = 5;
extern const LyrantSubPageSwitcher kLyrantSubPageSwitchers[kLyrantSubPageSwitcherCount];
// The radio buttons of the sub-page switchers: a column, this far apart.
constexpr int kLyrantSubPageRadioSpacing = 2;

// The page (page_a or page_b) a pane lies on and its origin there.
LyrantPane lyrant_page_of(LyrantPane pane);
void lyrant_pane_origin(LyrantPane pane, int* x, int* y);

// A section's popup menu: its button and its items (a "-" item is a separator that still takes
// its number); item i has the command number first_id + i.
struct LyrantSectionMenu {
  LyrantPane pane;
  int x;
  int y;
  int sprite;
  int first_id;
  const char* const* items;  // ended by null
  LyrantModule module;
};

constexpr int kLyrantSectionMenuCount = 15;
extern const LyrantSectionMenu kLyrantSectionMenus[kLyrantSectionMenuCount];

// The top strip's own controls (positions on the panel) and the lock buttons of page A.
struct LyrantSpot {
  int x;
  int y;
};
namespace lyrant_panel {
constexpr LyrantSpot kPanelSwitcher{402, 7};
constexpr int kPanelSwitcherWidth = 62;
constexpr int kPanelSwitcherHeight = 24;
constexpr int kPanelRadioSpacing = 15;
constexpr LyrantSpot kCompareButton{478, 7};
constexpr LyrantSpot kPolyphonyList{328, 23};
constexpr LyrantSpot kMidiChannelList{281, 23};
constexpr LyrantSpot kMidiLed{252, 22};
// The clock's lock, then the effects' lock.
constexpr LyrantSpot kLockButtons[2] = {{76, 53}, {314, 54}};
extern const char* const kPolyphonyItems[];    // "2" to "32", ended by null
extern const char* const kMidiChannelItems[];  // "Omni", "1" to "16", ended by null
// The 25 values of the tempo-synchronised lists.
extern const char* const kSyncItems[];
}  // namespace lyrant_panel
