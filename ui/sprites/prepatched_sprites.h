#pragma once
// What the toolbars take from the skin: their five button sprites and the plug-in menu button.

class KivSprite;

class PrepatchedSprites {
 public:
  virtual ~PrepatchedSprites() = default;

  virtual KivSprite* GetPresetButtonSprite() = 0;  // frame 1: the preset is modified
  virtual KivSprite* GetNextPresetSprite() = 0;
  virtual KivSprite* GetPreviousPresetSprite() = 0;
  virtual KivSprite* GetProgramListSprite() = 0;
  virtual KivSprite* GetMidiLinkButtonSprite() = 0;  // frame 1: the MIDI links are modified
  virtual KivSprite* GetPluginMenuSprite() = 0;
  // Clears every sprite and the font and frees the sheets.
  virtual void ReleaseSurfaces() = 0;
};
