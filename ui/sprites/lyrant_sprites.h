#pragma once
// The process's one set of skin sprites: both sheets loaded with the magenta key, the 79 sprites
// cut from them by the table and the bitmap font. The first caller on the GUI thread creates it;
// the plug-in or program releases it when it unloads. A set is handed out only whole: when a
// sheet is missing or does not hold the table's frames, nothing is kept and the next call tries
// again.

#include "kiv/gui/kiv_sprite.h"
#include "kiv/gui/kiv_surface.h"
#include "ui/sprites/lyrant_sprite_table.h"
#include "ui/sprites/prepatched_sprites.h"

class LyrantSprites : public PrepatchedSprites {
 public:
  // The set, created on first use; null (after the toolkit's error box) when it cannot be made.
  static LyrantSprites* Instance();
  // Frees the set; the next Instance() creates it again.
  static void ReleaseInstance();

  ~LyrantSprites() override;

  // Sprite 0..78; null for any other index.
  KivSprite* GetSprite(int index);
  // The bitmap font for index 0; null otherwise.
  KivSpriteAlphabet* GetFont(int index);

  KivSprite* GetPresetButtonSprite() override;
  KivSprite* GetNextPresetSprite() override;
  KivSprite* GetPreviousPresetSprite() override;
  KivSprite* GetProgramListSprite() override;
  KivSprite* GetMidiLinkButtonSprite() override;
  KivSprite* GetPluginMenuSprite() override;
  void ReleaseSurfaces() override;

 private:
  LyrantSprites() = default;
  // Loads both sheets, cuts the sprites and builds the font; on failure nothing stays loaded.
  bool Load();
  bool CutSprites();

  KivSurface* sheets_[kLyrantSheetCount] = {};
  KivSprite sprites_[kLyrantSpriteCount];
  KivSpriteAlphabet font_;
};
