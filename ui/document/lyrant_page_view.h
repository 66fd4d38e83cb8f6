#pragma once
// The instrument panel's pages as a player: the top strip and page A or page B of the skin, with
// the page switch, the undo histories kept per program and the view kept across a close. The
// knobs, lists and switches of the pages and their undoable changes are not on it yet; until
// they are, it offers no undo.

#include "ui/document/document_player.h"

class LyrantPageView : public DocumentPlayer {
 public:
  bool Create(const DocumentPlayerContext& context) override;
  void SetSynth(Synth* synth) override { synth_ = synth; }
  void EnableControls(bool enable) override { controls_enabled_ = enable; }
  void ClearCurrentUndo() override {}
  void StoreState(PrepatchedPlayerState& state) override;
  void RestoreState(const PrepatchedPlayerState& state) override;
  bool SwitchPanels() override;
  void Paint(const KivRectangle& area) override;

  int GetPage() const { return page_; }
  bool AreControlsEnabled() const { return controls_enabled_; }

 private:
  Synth* synth_ = nullptr;
  int page_ = 0;
  bool controls_enabled_ = true;
};
