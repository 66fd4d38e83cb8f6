/*
 * Builds, for the list sprites, the texts that go on their frames. list_sprites goes through the
 * control table for the panel's lists, then adds the two of the top strip, and passes their items
 * through list_frame_text, which swaps in a short form where the table has one. Texts keep the
 * order of the items, so a text's place is also its item's index.
 */
#include "tools/skin/list_texts.h"

#include <algorithm>
#include <map>

#include "ui/panel/lyrant_panel_layout.h"
#include "ui/sprites/lyrant_sprite_table.h"

namespace {

// Items too long for their frames; the others show as they are, or up to their first " (" when
// that is still too long.
const std::map<std::string, std::string> kShortTexts = {
    {"Internal Clock", "Int"},
    {"External Clock", "Ext"},
    {"Chorus I (Stereo)", "Chorus I St"},
    {"Chorus II (Stereo)", "Chorus II St"},
    {"Chorus III (stereo)", "Chor III St"},
    {"Flanger I (Stereo)", "Flanger I St"},
    {"Flanger II (Stereo)", "Flanger II St"},
    {"Ping Pong I", "PPong I"},
    {"Ping Pong I (HiCut)", "PPong I HC"},
    {"Ping Pong II", "PPong II"},
    {"Ping Pong II (HiCut)", "PPong II HC"},
    {"High note priority", "High"},
    {"Low note priority", "Low"},
    {"Last note priority", "Last"},
    {"Rock'N'Roll Exclusive", "R&R Ex"},
    {"Rock'N'Roll Inclusive", "R&R In"},
    {"Forward", "Fwd"},
    {"Backward", "Bwd"},
    {"Proportional", "Prop"},
    {"Constant", "Const"},
    {"Triangle", "Tri"},
    {"Rectangle", "Rect"},
    {"Random 1", "Rnd 1"},
    {"Random 2", "Rnd 2"},
    {"Tiny", "XS"},
    {"Small", "S"},
    {"Medium", "M"},
    {"Large", "L"},
    {"Huge", "XL"},
};

}  // namespace

// The match is exact, capitals included, so an item whose wording changes falls through and comes
// back unshortened.
std::string list_frame_text(const std::string& item) {
  const auto found = kShortTexts.find(item);
  return found != kShortTexts.end() ? found->second : item;
}

const std::vector<ListSprite>& list_sprites() {
  static const std::vector<ListSprite> lists = [] {
    std::vector<ListSprite> made;
    auto add = [&made](int sprite, bool has_arrow, const char* const* items) {
      // Controls may share a sprite: the first one met sets its texts and later ones are ignored.
      if (std::any_of(made.begin(), made.end(),
                      [sprite](const ListSprite& l) { return l.sprite == sprite; })) {
        return;
      }
      ListSprite list{sprite, has_arrow, {}};
      // A null pointer must end the item array, as nothing else stops the loop.
      for (int i = 0; items[i]; ++i) list.texts.push_back(list_frame_text(items[i]));
      made.push_back(list);
    };
    for (const LyrantControlPlacement& control : kLyrantControls) {
      if (control.kind == LyrantControlKind::list) add(control.sprite, true, control.items);
    }
    add(lyrant_sprite::kPolyphonyList, false, lyrant_panel::kPolyphonyItems);
    add(lyrant_sprite::kMidiChannelList, false, lyrant_panel::kMidiChannelItems);
    return made;
  }();
  return lists;
}
