/*
 * Builds and owns the shared set of skin sprites. Instance() creates the object on demand and
 * publishes it only after Load() has read both sheets and CutSprites() has set up the sprites and
 * the font on them. The getters return pointers into that object, so they must not be used after
 * ReleaseInstance().
 */
#include "ui/sprites/lyrant_sprites.h"

#include <new>

#include "kiv/gui/kiv_colour.h"
#include "kiv/core/kiv_diagnostics.h"

namespace {
constexpr char kSource[] = "lyrant_sprites";

// Created and used on the GUI thread only.
LyrantSprites* g_instance = nullptr;
}  // namespace

LyrantSprites* LyrantSprites::Instance() {
  if (g_instance) return g_instance;
  auto* sprites = new (std::nothrow) LyrantSprites;
  if (!sprites) {
    kiv_error_text(nullptr, kSource, __LINE__, kiv_text::kMemoryAllocation);
    return nullptr;
  }
  // A failed load leaves g_instance null, so no caller sees a half-built set.
  if (!sprites->Load()) {
    delete sprites;
    kiv_error_text(nullptr, kSource, __LINE__, kiv_text::kObjectInit);
    return nullptr;
  }
  g_instance = sprites;
  return g_instance;
}

// Does nothing when no set exists, so it may be called twice.
void LyrantSprites::ReleaseInstance() {
  if (!g_instance) return;
  g_instance->ReleaseSurfaces();
  delete g_instance;
  g_instance = nullptr;
}

LyrantSprites::~LyrantSprites() { ReleaseSurfaces(); }

bool LyrantSprites::Load() {
  const KivColour key = KivColour::FromBytes(kLyrantKeyRed, kLyrantKeyGreen, kLyrantKeyBlue);
  for (int sheet = 0; sheet < kLyrantSheetCount; ++sheet) {
    sheets_[sheet] = new (std::nothrow) KivSurface;
    // The surface is stored in its slot before it loads, so ReleaseSurfaces() also frees the one
    // whose load failed.
    if (!sheets_[sheet] || !sheets_[sheet]->Load(kLyrantSheetNames[sheet], &key)) {
      ReleaseSurfaces();
      return false;
    }
  }
  if (!CutSprites()) {
    ReleaseSurfaces();
    return false;
  }
  return true;
}

// A sheet smaller than the table's frames fails here, so no sprite draws from outside it.
bool LyrantSprites::CutSprites() {
  for (int i = 0; i < kLyrantSpriteCount; ++i) {
    const LyrantSpriteRecord& record = kLyrantSpriteTable[i];
    // The record's sheet number is used as an index unchecked; the table must hold only 0 or 1.
    if (!sprites_[i].Init(sheets_[record.sheet], KivPoint(record.x, record.y),
                          KivSize(record.width, record.height), record.frame_count,
                          record.frames_per_row, record.angle)) {
      return false;
    }
  }
  return font_.Init(sheets_[0], KivPoint(kLyrantFontX, kLyrantFontY), kLyrantFontGlyphCount,
                    kLyrantFontStripWidth, kLyrantFontGlyphHeight, kLyrantFontGlyphWidths,
                    kLyrantFontCharacterMap.data());
}

KivSprite* LyrantSprites::GetSprite(int index) {
  return index >= 0 && index < kLyrantSpriteCount ? &sprites_[index] : nullptr;
}

KivSpriteAlphabet* LyrantSprites::GetFont(int index) { return index == 0 ? &font_ : nullptr; }

KivSprite* LyrantSprites::GetPresetButtonSprite() {
  return &sprites_[lyrant_sprite::kToolbarPreset];
}
KivSprite* LyrantSprites::GetNextPresetSprite() { return &sprites_[lyrant_sprite::kToolbarNext]; }
KivSprite* LyrantSprites::GetPreviousPresetSprite() {
  return &sprites_[lyrant_sprite::kToolbarPrevious];
}
KivSprite* LyrantSprites::GetProgramListSprite() {
  return &sprites_[lyrant_sprite::kToolbarProgramList];
}
KivSprite* LyrantSprites::GetMidiLinkButtonSprite() {
  return &sprites_[lyrant_sprite::kToolbarMidiLinks];
}
KivSprite* LyrantSprites::GetPluginMenuSprite() { return &sprites_[lyrant_sprite::kPluginMenu]; }

// The sprites and the font were set up on the sheets, so they are cleared before the sheets are
// deleted. Nulling the slots lets the destructor run this again, and deleting a null slot covers a
// load that stopped at the first sheet.
void LyrantSprites::ReleaseSurfaces() {
  for (KivSprite& sprite : sprites_) sprite.Clear();
  font_.Clear();
  for (KivSurface*& sheet : sheets_) {
    delete sheet;
    sheet = nullptr;
  }
}
