#pragma once
// The instrument's panel: the top strip (page switch, compare button, polyphony and MIDI channel
// lists, MIDI LED, volume and output meters) over page A or page B, every control placed from
// the layout tables and bound to its module and parameter, the sub-page switchers of page B, the
// lock buttons of page A and the section menus that put a section back to its default settings.
// Controls the synth has no parameter for are left out (one line in the log).

#include <memory>
#include <vector>

#include "kiv/controls/kiv_control_pane.h"
#include "kiv/gui/kiv_sprite.h"
#include "kiv/gui/kiv_surface.h"
#include "ui/panel/lyrant_panel_layout.h"
#include "ui/player/prepatched_player.h"

class KivActiveRectSwitcher;
class KivBmpMenuButton;
class KivBmpRadioButton;
class KivMenu;
class LyrantSprites;
class LyrantSynth;

// A page of the panel: mouse events nobody took and every notification go on to the parent, so
// the player hears its controls and clicks on empty page areas.
class LyrantPanelPane : public KivControlPane {
 public:
  bool Notify(const KivNotification& notification) override { return NotifyParent(notification); }
};

class LyrantPlayer : public PrepatchedPlayer {
 public:
  LyrantPlayer();
  ~LyrantPlayer() override;

  static KivSize GetPanelSize();

  bool Create(const DocumentPlayerContext& context) override;
  bool QueryCommand(int command_id, std::string& label, bool& checkable, bool& checked) override;
  bool DoCommand(int command_id) override;
  void Destroy() override;
  void Paint(const KivRectangle& area) override;
  bool Notify(const KivNotification& notification) override;
  bool SwitchPanels() override;
  void StoreState(PrepatchedPlayerState& state) override;
  void RestoreState(PrepatchedPlayerState& state) override;

  // 0 page A, 1 page B.
  int GetCurrentPanel() const;
  KivActiveRect* GetPage(int index) const { return pages_[index].get(); }
  KivBmpButton* GetLockButton(int index) const { return locks_[index].get(); }
  KivBmpMenuButton* GetSectionMenuButton(int index) const;
  KivActiveRect* GetPane(LyrantPane pane) const;
  // The controls left out because the synth lacks their module or parameter.
  int GetMissingCount() const { return missing_; }

 protected:
  bool BuildPanel() override;
  bool FinishBuild() override { return true; }

 private:
  struct SubPages;

  bool BuildPages();
  bool BuildControl(const LyrantControlPlacement& placement, LyrantSynth* synth);
  std::unique_ptr<KivControl> MakeControl(const LyrantControlPlacement& placement,
                                          KivActiveRect* pane);
  bool BuildSubPages(int index);
  bool BuildSectionMenus();
  bool BuildTopStrip();
  bool ApplySection(int command_id);
  void ShowPanel(int index);

  // The strip and the pages copied once onto a surface without a key colour: painting them is a
  // plain copy, not a keyed blit of the whole panel.
  bool MakeOpaqueBackgrounds();

  LyrantSprites* sprites_ = nullptr;
  std::unique_ptr<KivSurface> opaque_;
  KivSprite background_;
  KivSprite page_backgrounds_[2];
  std::unique_ptr<KivActiveRectSwitcher> panel_switcher_;
  std::unique_ptr<KivBmpRadioButton> panel_radio_;
  std::unique_ptr<LyrantPanelPane> pages_[2];
  std::vector<std::unique_ptr<SubPages>> sub_pages_;
  std::vector<std::unique_ptr<KivControl>> controls_;
  std::vector<std::unique_ptr<KivMenu>> menus_;
  std::vector<std::unique_ptr<KivBmpMenuButton>> menu_buttons_;
  std::unique_ptr<KivBmpButton> locks_[2];
  std::unique_ptr<KivBmpButton> compare_;
  std::unique_ptr<KivBmpDropDownList> polyphony_;
  std::unique_ptr<KivBmpDropDownList> midi_channel_;
  std::unique_ptr<KivLed> led_;
  bool observing_ = false;
  int missing_ = 0;
};
