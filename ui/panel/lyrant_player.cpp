/*
 * Builds the instrument's window from the layout tables and turns clicks, menu commands and saved
 * state into actions on the synth. Create prepares the backgrounds first, since the pages are made
 * with them, then runs the base class's Create and afterwards adds the section menus and the top
 * strip, whose parents must exist by then. Controls are made pane by pane and registered under
 * their module and parameter number; the lock buttons are not registered and are recognised in
 * Notify by their address. Section commands fetch parameter texts and apply them to the synth. The
 * objects are owned here, while switchers, buttons and the base class work with plain pointers to
 * them, which dictates the order in Destroy.
 */
#include "ui/panel/lyrant_player.h"

#include <cstdio>
#include <string>

#include "kiv/controls/kiv_active_rect_switcher.h"
#include "kiv/controls/kiv_bmp_button.h"
#include "kiv/controls/kiv_bmp_drop_down_list.h"
#include "kiv/controls/kiv_bmp_knob.h"
#include "kiv/controls/kiv_bmp_menu_button.h"
#include "kiv/controls/kiv_bmp_radio_button.h"
#include "kiv/controls/kiv_led.h"
#include "kiv/controls/kiv_selector.h"
#include "kiv/controls/kiv_text.h"
#include "kiv/controls/kiv_text_selector.h"
#include "kiv/controls/kiv_vu_meter.h"
#include "kiv/gui/kiv_menu.h"
#include "kiv/platform/kiv_platform.h"
#include "modular/modular.h"
#include "modules/analog/graph/lyrant_synth.h"
#include "ui/commands/vek_command_id.h"
#include "ui/panel/lyrant_section_texts.h"
#include "ui/sprites/lyrant_sprite_table.h"
#include "ui/sprites/lyrant_sprites.h"
#include "vek/prepatched_common/prepatched_document.h"
#include "vek/vek.h"
#include "vek/vek_processing_guard.h"

namespace {

namespace sprite = lyrant_sprite;

constexpr int kMaximumPosition = 127;

// The packed items of a text selector: each number right-aligned in its width.
std::string NumberItems(const LyrantNumberItems& numbers) {
  // The result has no separators: entry i starts at character i * width, so the selector has to be
  // given the same width. For example first 9, count 2, width 3 and pad '0' give "009010".
  std::string items;
  for (int i = 0; i < numbers.count; ++i) {
    std::string text = std::to_string(numbers.first + i);
    if (static_cast<int>(text.size()) < numbers.width) {
      text.insert(0, static_cast<size_t>(numbers.width) - text.size(), numbers.pad);
    }
    // Cutting at the width keeps the entries equally long, which the packed layout depends on: 100
    // in a width of 2 would be stored as "10".
    items += text.substr(0, static_cast<size_t>(numbers.width));
  }
  return items;
}

// The array must end with a null pointer, as that alone stops the loop. A null array gives an
// empty list.
std::vector<std::string> Items(const char* const* items) {
  std::vector<std::string> texts;
  for (int i = 0; items && items[i]; ++i) texts.emplace_back(items[i]);
  return texts;
}

}  // namespace

// One sub-page switcher of page B with its radio column and its sub-pages.
struct LyrantPlayer::SubPages {
  // The switcher is given plain pointers to the radio column and the pages. They stay valid when
  // sub_pages_ takes over the struct, because only the unique_ptr moves and not the object.
  KivActiveRectSwitcher switcher;
  KivBmpRadioButton radio;
  std::vector<std::unique_ptr<LyrantPanelPane>> pages;
};

// Constructor and destructor are defined here because the header only forward-declares SubPages
// and several control classes, and a unique_ptr needs the complete type to delete its object.
LyrantPlayer::LyrantPlayer() = default;
LyrantPlayer::~LyrantPlayer() = default;

// Static and read from the sprite table instead of sprites_, so the size can be asked for before a
// player has been created.
KivSize LyrantPlayer::GetPanelSize() {
  return KivSize(kLyrantSpriteTable[sprite::kPanelStrip].width,
                 kLyrantSpriteTable[sprite::kPageA].height);
}

// The order matters: BuildPages uses page_backgrounds_, and the section buttons need the panes
// that BuildPanel makes. A false return can leave the player partly built, which is why Destroy
// checks many of its pointers.
bool LyrantPlayer::Create(const DocumentPlayerContext& context) {
  sprites_ = LyrantSprites::Instance();
  if (!sprites_ || !MakeOpaqueBackgrounds()) return false;
  if (!PrepatchedPlayer::Create(context)) return false;
  if (!BuildSectionMenus() || !BuildTopStrip()) return false;
  // Without an engine the panel still works but observes nothing. The link goes both ways: the
  // player listens to MIDI activity, and the engine listens to the player. observing_ records that
  // both were attached, so that Destroy undoes them only then.
  if (vek_) {
    vek_->GetMidiActivitySubject().Attach(this);
    KivSubject::Attach(vek_);
    observing_ = true;
  }
  StartTimer();
  return true;
}

// --- Building -------------------------------------------------------------------------------------

bool LyrantPlayer::MakeOpaqueBackgrounds() {
  // The three pictures are stacked on one surface, each starting where the one above ends. With
  // heights of 50, 400 and 400 the surface would be 850 high and the pieces would start at 0, 50
  // and 450. The width comes from the strip alone, so a page must not be wider than the strip.
  const int pieces[3] = {sprite::kPanelStrip, sprite::kPageA, sprite::kPageB};
  int height = 0;
  for (int piece : pieces) height += sprites_->GetSprite(piece)->GetFrameSize().height;
  const int width = sprites_->GetSprite(sprite::kPanelStrip)->GetFrameSize().width;
  opaque_ = std::make_unique<KivSurface>();
  if (!opaque_->Create(KivSize(width, height))) return false;
  KivSprite* targets[3] = {&background_, &page_backgrounds_[0], &page_backgrounds_[1]};
  int top = 0;
  for (int i = 0; i < 3; ++i) {
    const KivSprite* source = sprites_->GetSprite(pieces[i]);
    const KivSize size = source->GetFrameSize();
    const KivPoint at(0, top);
    source->Draw(opaque_.get(), KivRectangle(0, top, size.width, top + size.height), &at);
    // Each target is a one-frame sprite cut out of opaque_ at its own top. It is given a plain
    // pointer to the surface, so opaque_ must live as long as the three sprites.
    if (!targets[i]->Init(opaque_.get(), at, size, 1, 1, 0)) return false;
    targets[i]->SetFrame(0);
    top += size.height;
  }
  return true;
}

// Needs a LyrantSynth and fails with any other synth; Notify relies on this check when it casts
// without one. The pages come first because GetPane hands them out as parents for the controls.
bool LyrantPlayer::BuildPanel() {
  auto* synth = dynamic_cast<LyrantSynth*>(GetSynth());
  if (!synth || !BuildPages()) return false;
  // The slots start out null. BuildControl fills one when it reaches the first control on that
  // switcher's sub-pages.
  sub_pages_.resize(kLyrantSubPageSwitcherCount);
  missing_ = 0;
  for (const LyrantControlPlacement& placement : kLyrantControls) {
    if (!BuildControl(placement, synth)) return false;
  }
  // A parameter the synth lacks is not an error: the panel opens without that control and logs a
  // single line with the total.
  if (missing_ > 0) {
    char line[128];
    std::snprintf(line, sizeof line,
                  "Instrument panel: %d controls left out, their parameters are not in the synth.",
                  missing_);
    kiv_platform_debug_output(line);
  }
  for (int i = 0; i < 2; ++i) {
    locks_[i] = std::make_unique<KivBmpButton>();
    const KivPoint spot(lyrant_panel::kLockButtons[i].x, lyrant_panel::kLockButtons[i].y);
    if (!locks_[i]->Create(pages_[0].get(), spot, KivBmpButton::kToggle,
                           sprites_->GetSprite(sprite::kLock), 0, -1, "KivBmpButton")) {
      return false;
    }
    // The second button takes its initial state from the effects module alone, although Notify
    // sets the lock of chorus, delay and reverb along with it.
    const LyrantModule locked = i == 0 ? LyrantModule::clock : LyrantModule::effects;
    locks_[i]->SetValue(module_is_locked(synth->GetModule(synth->GetModuleId(locked))) ? 1 : 0);
  }
  return true;
}

// The radio buttons are a child of the switcher and also its control, so the switcher's value is
// the chosen page. Both pages are placed at the same spot below the top of the panel.
bool LyrantPlayer::BuildPages() {
  panel_switcher_ = std::make_unique<KivActiveRectSwitcher>();
  const KivPoint spot(lyrant_panel::kPanelSwitcher.x, lyrant_panel::kPanelSwitcher.y);
  const KivSize size(lyrant_panel::kPanelSwitcherWidth, lyrant_panel::kPanelSwitcherHeight);
  if (!panel_switcher_->Create(this, &spot, &size, -1)) return false;
  panel_radio_ = std::make_unique<KivBmpRadioButton>();
  if (!panel_radio_->Create(panel_switcher_.get(), KivPoint(0, 0), 1,
                            sprites_->GetSprite(sprite::kPanelARadio),
                            lyrant_panel::kPanelRadioSpacing, false, -1, "KivBmpRadioButton")) {
    return false;
  }
  // Create gave both buttons the sprite of page A; the second one gets its own here.
  panel_radio_->SetButtonSprite(1, sprites_->GetSprite(sprite::kPanelBRadio));
  panel_switcher_->SetControl(panel_radio_.get());
  const KivPoint page_spot(0, kLyrantPageTop);
  for (int i = 0; i < 2; ++i) {
    pages_[i] = std::make_unique<LyrantPanelPane>();
    if (!pages_[i]->CreateAt(this, &page_spot, nullptr, &page_backgrounds_[i], -1,
                             i == 0 ? "Panel A" : "Panel B")) {
      return false;
    }
    // The order of adding fixes the numbering that GetCurrentPanel and the saved state use: 0 is
    // page A and 1 is page B.
    panel_switcher_->AddPage(pages_[i].get());
  }
  panel_switcher_->SetValue(0);
  return true;
}

// Does for one switcher of page B what BuildPages does for the whole panel. Page B must exist
// already, since the switcher and its sub-pages are all its children.
bool LyrantPlayer::BuildSubPages(int index) {
  const LyrantSubPageSwitcher& layout = kLyrantSubPageSwitchers[index];
  auto sub = std::make_unique<SubPages>();
  const KivPoint spot(layout.x, layout.y);
  const KivSize size(layout.width, layout.height);
  if (!sub->switcher.Create(pages_[1].get(), &spot, &size, -1)) return false;
  // The radio column takes its highest value, not its number of buttons: three buttons give 2.
  if (!sub->radio.Create(&sub->switcher, KivPoint(0, 0), layout.buttons - 1,
                         sprites_->GetSprite(sprite::kSubPageRadio), kLyrantSubPageRadioSpacing,
                         true, -1, "KivBmpRadioButton")) {
    return false;
  }
  sub->switcher.SetControl(&sub->radio);
  const KivPoint page_spot(layout.page_x, layout.page_y);
  const KivSize page_size(layout.page_width, layout.page_height);
  for (int i = 0; i < layout.buttons; ++i) {
    auto page = std::make_unique<LyrantPanelPane>();
    if (!page->Create(pages_[1].get(), &page_spot, &page_size, nullptr, nullptr, -1, "Sub-page",
                      KivBackground())) {
      return false;
    }
    sub->switcher.AddPage(page.get());
    sub->pages.push_back(std::move(page));
  }
  sub->switcher.SetValue(0);
  // Stored only once everything has succeeded. Until then the slot stays null, which GetPane and
  // BuildControl both read as not built.
  sub_pages_[static_cast<size_t>(index)] = std::move(sub);
  return true;
}

// Returns null for a sub-page whose switcher has not been built, so callers that need a parent
// have to build it first.
KivActiveRect* LyrantPlayer::GetPane(LyrantPane pane) const {
  switch (pane) {
    case LyrantPane::panel:
      return const_cast<LyrantPlayer*>(this);
    case LyrantPane::page_a:
      return pages_[0].get();
    case LyrantPane::page_b:
      return pages_[1].get();
    default:
      break;
  }
  for (int s = 0; s < kLyrantSubPageSwitcherCount; ++s) {
    // Relies on the sub-pages of one switcher being consecutive in LyrantPane. For a switcher with
    // three buttons starting at s5_1 (value 11), s5_3 (13) gives index 2, the third page, while
    // s4_2 (10) gives -1 and is passed over.
    const int first = static_cast<int>(kLyrantSubPageSwitchers[s].first_pane);
    const int index = static_cast<int>(pane) - first;
    if (index < 0 || index >= kLyrantSubPageSwitchers[s].buttons) continue;
    const auto& sub = sub_pages_[static_cast<size_t>(s)];
    return sub ? sub->pages[static_cast<size_t>(index)].get() : nullptr;
  }
  return nullptr;
}

// True means the build may go on, which includes a control that was left out; false stops the
// whole panel.
bool LyrantPlayer::BuildControl(const LyrantControlPlacement& placement, LyrantSynth* synth) {
  const int module_id = synth->GetModuleId(placement.module);
  t_module* module = synth->GetModule(module_id);
  if (!lyrant_control_has_parameter(placement, module)) {
    ++missing_;
    return true;
  }
  // A sub-page switcher comes just before the first control on its sub-pages.
  for (int s = 0; s < kLyrantSubPageSwitcherCount; ++s) {
    // This comes after the parameter check on purpose: a switcher whose controls are all left out
    // is never built.
    const int first = static_cast<int>(kLyrantSubPageSwitchers[s].first_pane);
    const int index = static_cast<int>(placement.pane) - first;
    if (index >= 0 && index < kLyrantSubPageSwitchers[s].buttons &&
        !sub_pages_[static_cast<size_t>(s)] && !BuildSubPages(s)) {
      return false;
    }
  }
  KivActiveRect* pane = GetPane(placement.pane);
  if (!pane) return false;
  // The pane is the current parent only while the control is made. It is set back before the
  // result is tested, so a failure does not leave the pane behind as the parent.
  SetCurrentParent(pane);
  std::unique_ptr<KivControl> control = MakeControl(placement, pane);
  SetCurrentParent(this);
  if (!control) return false;
  // The registration gets a plain pointer, while controls_ owns the control and keeps it until the
  // player is destroyed or deleted.
  RegisterControl(module_id, placement.parameter, control.get());
  controls_.push_back(std::move(control));
  return true;
}

// Position is relative to the pane, and the parameter number doubles as the user id. A null result
// means that Create failed and makes BuildControl fail too; the half-made control is freed on
// return.
std::unique_ptr<KivControl> LyrantPlayer::MakeControl(const LyrantControlPlacement& c,
                                                       KivActiveRect* pane) {
  const KivPoint spot(c.x, c.y);
  KivSprite* art = c.sprite >= 0 ? sprites_->GetSprite(c.sprite) : nullptr;
  switch (c.kind) {
    case LyrantControlKind::knob: {
      auto knob = std::make_unique<KivBmpKnob>();
      KivSprite* led = c.led_gap > 0 ? sprites_->GetSprite(sprite::kKnobLed) : nullptr;
      if (!knob->Create(pane, spot, kMaximumPosition, art, led, c.led_gap, KivBmpKnob::kByAngle,
                        c.parameter, "kiv_bmp_knob", false, c.halve, false)) {
        return nullptr;
      }
      return knob;
    }
    case LyrantControlKind::text_selector: {
      auto selector = std::make_unique<KivTextSelector>();
      const std::string items = NumberItems(c.numbers);
      // Selectors and lists take the highest index and not the count, so 32 numbers give a maximum
      // of 31.
      if (!selector->Create(pane, spot, c.numbers.count - 1, sprites_->GetFont(0), nullptr,
                            items.c_str(), c.numbers.width, c.parameter, "KivTextSelector", true,
                            false)) {
        return nullptr;
      }
      return selector;
    }
    case LyrantControlKind::selector: {
      auto selector = std::make_unique<KivSelector>();
      if (!selector->Create(pane, spot, art, c.parameter, c.vertical, "KivSelector", c.extra != 0,
                            false)) {
        return nullptr;
      }
      return selector;
    }
    case LyrantControlKind::toggle:
    case LyrantControlKind::momentary: {
      auto button = std::make_unique<KivBmpButton>();
      const int kind = c.kind == LyrantControlKind::toggle ? KivBmpButton::kToggle
                                                           : KivBmpButton::kMomentary;
      if (!button->Create(pane, spot, kind, art, 0, c.parameter, "KivBmpButton")) return nullptr;
      return button;
    }
    case LyrantControlKind::text: {
      auto text = std::make_unique<KivText>();
      if (!text->Create(pane, spot, 108, sprites_->GetFont(0), nullptr, 0, false, "", 0,
                        c.parameter)) {
        return nullptr;
      }
      return text;
    }
    case LyrantControlKind::meter: {
      auto meter = std::make_unique<KivVuMeter>();
      if (!meter->Create(pane, spot, c.maximum, nullptr, art, c.parameter, 0, 0, "KivVuMeter")) {
        return nullptr;
      }
      return meter;
    }
    case LyrantControlKind::list: {
      auto list = std::make_unique<KivBmpDropDownList>();
      const std::vector<std::string> items = Items(c.items);
      const int count = static_cast<int>(items.size());
      if (!list->Create(pane, spot, count - 1, NextItemId(count), art,
                        sprites_->GetSprite(sprite::kListArrow), items, 0, c.parameter,
                        "KivBmpDropDownList", nullptr)) {
        return nullptr;
      }
      return list;
    }
  }
  // Reached only with a kind outside the enumeration, which then fails the build of the panel.
  return nullptr;
}

bool LyrantPlayer::BuildSectionMenus() {
  for (const LyrantSectionMenu& section : kLyrantSectionMenus) {
    auto menu = std::make_unique<KivMenu>();
    if (!menu->CreatePopup()) return false;
    for (int i = 0; section.items[i]; ++i) {
      // The index i serves as both the position and the offset of the command number, so inserting
      // an item in the middle of a table shifts the commands after it. In a menu with first_id
      // 33200 the second item sends 33201.
      if (!menu->InsertItem(section.items[i], section.first_id + i, 0, i, false)) return false;
    }
    auto button = std::make_unique<KivBmpMenuButton>();
    const KivPoint spot(section.x, section.y);
    if (!button->Create(GetPane(section.pane), &spot, sprites_->GetSprite(section.sprite),
                        menu.get(), -1)) {
      return false;
    }
    // The button was given a plain pointer to its menu, so both are kept for the life of the
    // player and the button has to be destroyed before the menu.
    menus_.push_back(std::move(menu));
    menu_buttons_.push_back(std::move(button));
  }
  return true;
}

// The controls are owned by this class, and the base class's plain pointers to them are set as
// each one is completed. Destroy has to clear those pointers again.
bool LyrantPlayer::BuildTopStrip() {
  compare_ = std::make_unique<KivBmpButton>();
  const KivPoint compare_spot(lyrant_panel::kCompareButton.x, lyrant_panel::kCompareButton.y);
  if (!compare_->Create(this, compare_spot, KivBmpButton::kToggle,
                        sprites_->GetSprite(sprite::kCompare), 0, -1, "KivBmpButton")) {
    return false;
  }
  compare_->SetValue(document_->IsComparing() ? 1 : 0);
  compare_button_ = compare_.get();

  polyphony_ = std::make_unique<KivBmpDropDownList>();
  const std::vector<std::string> voices = Items(lyrant_panel::kPolyphonyItems);
  if (!polyphony_->Create(this, KivPoint(lyrant_panel::kPolyphonyList.x,
                                         lyrant_panel::kPolyphonyList.y),
                          static_cast<int>(voices.size()) - 1, NextItemId(9),
                          sprites_->GetSprite(sprite::kPolyphonyList), nullptr, voices, 0, -1,
                          "Polyphony", nullptr)) {
    return false;
  }
  int polyphony = document_->GetPolyphony();
  // The list holds only the texts "2" to "32", so the value is brought into that range before it
  // is looked up: 1 selects "2" and 64 selects "32".
  polyphony = polyphony < 2 ? 2 : (polyphony > 32 ? 32 : polyphony);
  polyphony_->SelectByText(std::to_string(polyphony).c_str());
  polyphony_list_ = polyphony_.get();

  midi_channel_ = std::make_unique<KivBmpDropDownList>();
  const std::vector<std::string> channels = Items(lyrant_panel::kMidiChannelItems);
  if (!midi_channel_->Create(this, KivPoint(lyrant_panel::kMidiChannelList.x,
                                            lyrant_panel::kMidiChannelList.y),
                             static_cast<int>(channels.size()) - 1, NextItemId(31),
                             sprites_->GetSprite(sprite::kMidiChannelList), nullptr, channels, 0,
                             -1, "Midi Channel", nullptr)) {
    return false;
  }
  // "Omni" is item 0, so a channel number is its own index: channel 5 selects item 5, the text
  // "5". Without an engine the list shows "Omni".
  midi_channel_->Select(!vek_ || vek_->GetOmni() ? 0 : vek_->GetMidiChannel(), false);
  midi_channel_list_ = midi_channel_.get();

  led_ = std::make_unique<KivLed>();
  if (!led_->Create(this, KivPoint(lyrant_panel::kMidiLed.x, lyrant_panel::kMidiLed.y),
                    sprites_->GetSprite(sprite::kMidiLed), 0, "MIDI Led", nullptr)) {
    return false;
  }
  led_->SetValue(0);
  midi_led_ = led_.get();
  return true;
}

// --- Operation ------------------------------------------------------------------------------------

void LyrantPlayer::Paint(const KivRectangle& area) {
  // The strip goes on top of what the base class paints, so this call has to stay first. The pages
  // are not drawn here; they have their own backgrounds.
  PrepatchedPlayer::Paint(area);
  if (KivSurface* surface = GetSurface()) {
    const KivPoint origin(0, 0);
    background_.Draw(surface, area, &origin);
  }
}

bool LyrantPlayer::Notify(const KivNotification& notification) {
  // Notifications from controls on the pages arrive here because LyrantPanelPane passes them to
  // its parent. The cast needs no check, as BuildPanel accepts only a LyrantSynth.
  if (notification.code == kiv_notify_button_state && GetSynth()) {
    const bool on = notification.value != 0;
    auto* synth = static_cast<LyrantSynth*>(GetSynth());
    auto lock = [&](LyrantModule module) {
      if (t_module* m = synth->GetModule(synth->GetModuleId(module))) module_set_locked(m, on);
    };
    if (notification.sender == locks_[0].get()) {
      lock(LyrantModule::clock);
    } else if (notification.sender == locks_[1].get()) {
      // One button stands for four modules. A module the synth does not have is skipped by the
      // lambda.
      for (LyrantModule module : {LyrantModule::effects, LyrantModule::chorus,
                                  LyrantModule::delay, LyrantModule::reverb}) {
        lock(module);
      }
    }
  }
  // Lock clicks are passed on as well, so the base class sees every notification.
  return PrepatchedPlayer::Notify(notification);
}

bool LyrantPlayer::QueryCommand(int command_id, std::string& label, bool& checkable,
                                bool& checked) {
  // A number in the section range counts as known only if it has texts; otherwise the base class
  // decides. The label is left as it came in.
  if (command_id >= ID_PLAYER_SECTION_MENU_FIRST && command_id <= ID_PLAYER_SECTION_MENU_LAST &&
      !lyrant_section_texts(command_id).empty()) {
    checkable = false;
    checked = false;
    return true;
  }
  return PrepatchedPlayer::QueryCommand(command_id, label, checkable, checked);
}

bool LyrantPlayer::DoCommand(int command_id) {
  // A section number without texts makes ApplySection return false and falls through to the base
  // class.
  if (command_id >= ID_PLAYER_SECTION_MENU_FIRST && command_id <= ID_PLAYER_SECTION_MENU_LAST &&
      ApplySection(command_id)) {
    return true;
  }
  return PrepatchedPlayer::DoCommand(command_id);
}

bool LyrantPlayer::ApplySection(int command_id) {
  auto* synth = dynamic_cast<LyrantSynth*>(GetSynth());
  const std::vector<LyrantSectionText> texts = lyrant_section_texts(command_id);
  if (!synth || texts.empty()) return false;
  {
    // One guard covers all blocks of the command, so a section that spans two modules is changed
    // under a single hold. The braces end it before the preset is marked as modified.
    VekProcessingGuard guard(vek_, true);
    for (const LyrantSectionText& block : texts) {
      synth->ApplyParameterText(synth->GetModuleId(block.module), block.text.c_str(), true);
    }
  }
  // The sound changed: the preset is modified like after any edit of the panel.
  document_->SetPresetDirty(true);
  return true;
}

// Gives 0 while the switcher does not exist yet, so the state can be stored at any time.
int LyrantPlayer::GetCurrentPanel() const {
  return panel_switcher_ ? panel_switcher_->GetValue() : 0;
}

// Does nothing before the pages are built. The index is not checked here; SwitchPanels and
// RestoreState pass only 0 or 1.
void LyrantPlayer::ShowPanel(int index) {
  if (!panel_switcher_) return;
  panel_switcher_->SetValue(index);
  Invalidate(nullptr, false);
}

bool LyrantPlayer::SwitchPanels() {
  ShowPanel((GetCurrentPanel() + 1) % 2);
  return true;
}

void LyrantPlayer::StoreState(PrepatchedPlayerState& state) {
  PrepatchedPlayer::StoreState(state);
  state.panel = GetCurrentPanel();
}

void LyrantPlayer::RestoreState(PrepatchedPlayerState& state) {
  PrepatchedPlayer::RestoreState(state);
  // A stored value other than 1 opens page A, so an unexpected number cannot reach the switcher.
  ShowPanel(state.panel == 1 ? 1 : 0);
}

// The index follows the order of kLyrantSectionMenus; outside the built buttons the result is
// null.
KivBmpMenuButton* LyrantPlayer::GetSectionMenuButton(int index) const {
  return index >= 0 && index < static_cast<int>(menu_buttons_.size())
             ? menu_buttons_[static_cast<size_t>(index)].get()
             : nullptr;
}

void LyrantPlayer::Destroy() {
  // The timer and the observers are stopped before any control goes, so neither can call into a
  // panel that is half taken down.
  StopTimer();
  if (observing_ && vek_) {
    vek_->GetMidiActivitySubject().Detach(this);
    KivSubject::Detach(vek_);
  }
  observing_ = false;
  // Buttons go before the menus they point to.
  for (auto& button : menu_buttons_) button->Destroy();
  for (auto& menu : menus_) menu->Destroy();
  for (auto& lock : locks_) {
    if (lock) lock->Destroy();
  }
  // These are null if Create failed before reaching them.
  for (KivControl* special : std::initializer_list<KivControl*>{
           compare_.get(), polyphony_.get(), midi_channel_.get(), led_.get()}) {
    if (special) special->Destroy();
  }
  // Cleared before the base class's Destroy runs, so that it does not find controls that have
  // already been destroyed.
  compare_button_ = nullptr;
  polyphony_list_ = nullptr;
  midi_channel_list_ = nullptr;
  midi_led_ = nullptr;
  PrepatchedPlayer::Destroy();
  // Switchers that were never built have left null slots. The objects themselves stay allocated
  // until the player is deleted.
  for (auto& sub : sub_pages_) {
    if (!sub) continue;
    sub->radio.Destroy();
    sub->switcher.Destroy();
    for (auto& page : sub->pages) page->Destroy();
  }
  if (panel_radio_) panel_radio_->Destroy();
  if (panel_switcher_) panel_switcher_->Destroy();
  for (auto& page : pages_) {
    if (page) page->Destroy();
  }
}
