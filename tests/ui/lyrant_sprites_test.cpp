// The skin's sprite set loaded from the program's own resources (this test program carries the
// sheets as the plug-ins do), cut by the table and drawn with the magenta key.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scripted_interaction.h"
#include "tests/support/surface_pixels.h"
#include "ui/sprites/lyrant_sprites.h"

namespace {

// Instance builds the set on the first call and returns the same object until ReleaseInstance, so
// each test fetches it and TearDown drops it. That keeps a frame chosen or surfaces released in
// one test from reaching the next. The tests compare the loaded sprites and font with the table,
// then draw one sprite onto a surface to see the key at work. An empty box list after loading
// means that no error was shown.
class LyrantSpritesFromResources : public ::testing::Test {
 protected:
  // Runs even when an ASSERT has ended the test early, so a failed test leaves no set behind.
  void TearDown() override { LyrantSprites::ReleaseInstance(); }
  ScriptedInteraction boxes_;
};

TEST_F(LyrantSpritesFromResources, EverySpriteIsCutAsTheTableSays) {
  LyrantSprites* sprites = LyrantSprites::Instance();
  ASSERT_NE(sprites, nullptr);
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_EQ(LyrantSprites::Instance(), sprites) << "one set per process";
  for (int index = 0; index < kLyrantSpriteCount; ++index) {
    const LyrantSpriteRecord& record = kLyrantSpriteTable[index];
    KivSprite* sprite = sprites->GetSprite(index);
    ASSERT_NE(sprite, nullptr) << index;
    EXPECT_EQ(sprite->GetOrigin(), KivPoint(record.x, record.y)) << index;
    EXPECT_EQ(sprite->GetFrameSize(), KivSize(record.width, record.height)) << index;
    EXPECT_EQ(sprite->GetFrameCount(), record.frame_count) << index;
    EXPECT_EQ(sprite->GetFramesPerRow(), record.frames_per_row) << index;
    EXPECT_DOUBLE_EQ(sprite->GetDeadAngle(), record.angle) << index;
    ASSERT_NE(sprite->GetSurface(), nullptr) << index;
    // A sprite's surface is the whole sheet, not a cut-out copy of its frames; the origin and
    // frame size pick the part to draw.
    EXPECT_EQ(sprite->GetSurface()->GetSize(),
              KivSize(kLyrantSheetWidths[record.sheet], kLyrantSheetHeights[record.sheet]));
    EXPECT_EQ(sprite->GetSurface()->GetKeyColour(), KivColour::FromBytes(255, 0, 255));
  }
  // Valid indices run from 0 to 78; one outside them gives null.
  EXPECT_EQ(sprites->GetSprite(79), nullptr);
  EXPECT_EQ(sprites->GetSprite(-1), nullptr);
  KivSprite* midi_led = sprites->GetSprite(78);
  EXPECT_EQ(midi_led->GetFrameSize(), KivSize(12, 12));
  EXPECT_EQ(midi_led->GetFrameCount(), 2);
  // Frames run along rows of 28: frame 17 on the first, frame 30 on the second.
  KivSprite* knob = sprites->GetSprite(14);
  // Frame 17 starts at 17 * 20 = 340 on the first row. Frame 30 is 28 + 2, so it starts at 2 * 20
  // = 40, one row of 20 down.
  knob->SetFrame(17);
  EXPECT_EQ(knob->GetSourceRect(), KivRectangle(KivPoint(340, 0), KivSize(20, 20)));
  knob->SetFrame(30);
  EXPECT_EQ(knob->GetSourceRect(), KivRectangle(KivPoint(40, 20), KivSize(20, 20)));
}

TEST_F(LyrantSpritesFromResources, ToolbarsTakeTheirSpritesByRole) {
  LyrantSprites* sprites = LyrantSprites::Instance();
  ASSERT_NE(sprites, nullptr);
  // The calls go through the base class, which is how a toolbar that knows nothing of this skin
  // gets its sprites.
  PrepatchedSprites* toolbar = sprites;
  EXPECT_EQ(toolbar->GetPresetButtonSprite(), sprites->GetSprite(5));
  // Next is 7 and previous is 6, the reverse of the order one might expect.
  EXPECT_EQ(toolbar->GetNextPresetSprite(), sprites->GetSprite(7));
  EXPECT_EQ(toolbar->GetPreviousPresetSprite(), sprites->GetSprite(6));
  EXPECT_EQ(toolbar->GetProgramListSprite(), sprites->GetSprite(8));
  EXPECT_EQ(toolbar->GetMidiLinkButtonSprite(), sprites->GetSprite(9));
  EXPECT_EQ(toolbar->GetPluginMenuSprite(), sprites->GetSprite(75));
  // Comes last because it empties the set in place: sprite 5 still exists but has no surface, and
  // the font stays with no glyphs.
  toolbar->ReleaseSurfaces();
  EXPECT_EQ(sprites->GetSprite(5)->GetSurface(), nullptr);
  EXPECT_EQ(sprites->GetFont(0)->GetGlyphCount(), 0);
}

TEST_F(LyrantSpritesFromResources, FontDrawsEachCharacterAtItsWidth) {
  LyrantSprites* sprites = LyrantSprites::Instance();
  ASSERT_NE(sprites, nullptr);
  EXPECT_EQ(sprites->GetFont(1), nullptr);
  KivSpriteAlphabet* font = sprites->GetFont(0);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetGlyphCount(), kLyrantFontGlyphCount);
  EXPECT_EQ(font->GetGlyphHeight(), 9);
  EXPECT_EQ(font->GetStripWidth(), 427);
  const std::string text = "Abc 1.5%";
  // The glyph numbers are written out instead of asking the character map, so a wrong map fails
  // here too. The space is glyph 0 and still takes that glyph's width.
  const int glyphs[] = {37, 12, 13, 0, 2, 70, 6, 75};
  for (size_t i = 0; i < text.size(); ++i) {
    EXPECT_EQ(font->GetCharWidth(text[i]), kLyrantFontGlyphWidths[glyphs[i]]) << text[i];
  }
  // Codes from 128 on have no glyph and so take no room, unlike the space.
  EXPECT_EQ(font->GetCharWidth(200), 0);
}

// The key colour leaves the target as it was; the knob's body covers it.
TEST_F(LyrantSpritesFromResources, KeyColourIsTransparentWhenDrawn) {
  LyrantSprites* sprites = LyrantSprites::Instance();
  ASSERT_NE(sprites, nullptr);
  KivSurface target;
  ASSERT_TRUE(target.Create(KivSize(20, 20)));
  // The fill differs from the key, so a corner that is still blue was skipped, neither painted
  // magenta nor overwritten.
  constexpr COLORREF kBlue = RGB(0, 0, 0xC0);
  Fill(target, kBlue);
  KivSprite* knob = sprites->GetSprite(lyrant_sprite::kLargeKnob);
  // Draw shows the sprite's current frame, so it is set explicitly.
  knob->SetFrame(0);
  ASSERT_TRUE(knob->Draw(&target, KivRectangle(0, 0, 20, 20), nullptr));
  // The two top corners lie outside the knob's body and hold the key in the sheet; (10, 10) is in
  // the middle of the 20 by 20 frame, where the body must cover the blue.
  EXPECT_EQ(PixelOf(target, 0, 0), kBlue);
  EXPECT_EQ(PixelOf(target, 19, 0), kBlue);
  EXPECT_NE(PixelOf(target, 10, 10), kBlue);
}

}  // namespace
