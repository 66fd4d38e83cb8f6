// Surfaces, sprites and graphic contexts drawn for real with GDI, read back pixel by pixel.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/gdi/kiv_gdi_objects.h"
#include "kiv/gdi/kiv_graphic_context_imp_gdi.h"
#include "kiv/gdi/kiv_surface_imp_gdi.h"
#include "kiv/gui/kiv_graphics.h"
#include "kiv/gui/kiv_sprite.h"
#include "kiv/gui/kiv_surface.h"
#include "tests/kiv/gui/sprite_sheet.h"
#include "tests/support/surface_pixels.h"

namespace {

// Every target is painted with this first, so a pixel that still reads it afterwards was left
// alone by the drawing under test.
constexpr COLORREF kGrey = RGB(0x40, 0x40, 0x40);

class SheetTest : public testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so the tests may take it that the
  // sheet can be loaded.
  void SetUp() override { ASSERT_TRUE(installed_.Install()); }
  // Held as a member so that it outlives the surfaces and sprites, which are locals of the test
  // bodies.
  InstalledSpriteSheet installed_;
};

TEST_F(SheetTest, SheetIsCutIntoFramesDrawnWithItsKeyColour) {
  KivSurface sheet;
  const KivColour key = KivColour::FromColorRef(kSheetKey);
  ASSERT_TRUE(sheet.Load("sheet", &key));
  EXPECT_EQ(sheet.GetSize(), KivSize(kSheetWidth, kSheetHeight));
  KivSurface target;
  ASSERT_TRUE(target.Create(KivSize(64, 40)));
  Fill(target, kGrey);

  KivSprite frames;
  // Cuts kFrameCount frames starting at the sheet's top left corner, kFramesPerRow to a row.
  ASSERT_TRUE(frames.Init(&sheet, KivPoint(0, 0), KivSize(kFrameSize, kFrameSize), kFrameCount,
                          kFramesPerRow, 0.0));
  const KivRectangle all(0, 0, 64, 40);
  // Frame n is drawn n * kFrameSize from the left, so the frames stand side by side. They are read
  // back only after the last one is drawn, which would also show a frame painting over its
  // neighbour.
  for (int frame = 0; frame < kFrameCount; ++frame) {
    frames.SetFrame(frame);
    const KivPoint at(frame * kFrameSize, 0);
    ASSERT_TRUE(frames.Draw(&target, all, &at));
  }
  for (int frame = 0; frame < kFrameCount; ++frame) {
    const int x = frame * kFrameSize;
    EXPECT_EQ(PixelOf(target, x + kFrameSize / 2, kFrameSize / 2), kSheetColours[frame]) << frame;
    EXPECT_EQ(PixelOf(target, x + 1, 1), kGrey) << "the key colour is transparent";
  }
  // Clipped to the top half of frame 0's square: the lower half stays grey.
  Fill(target, kGrey);
  frames.SetFrame(0);
  // With a null position the frame is expected at (0, 0), which is also the corner of the area
  // passed. The bottom of the area is exclusive: row kFrameSize / 2 - 1 is painted and row
  // kFrameSize / 2 is not.
  ASSERT_TRUE(frames.Draw(&target, KivRectangle(0, 0, 64, kFrameSize / 2), nullptr));
  EXPECT_EQ(PixelOf(target, kFrameSize / 2, kFrameSize / 2 - 1), kSheetColours[0]);
  EXPECT_EQ(PixelOf(target, kFrameSize / 2, kFrameSize / 2), kGrey);

  // The same sheet without a key colour is opaque.
  KivSurface opaque;
  ASSERT_TRUE(opaque.Load("sheet", nullptr));
  ASSERT_TRUE(target.Blit(&opaque, 0, 0, 0, 0, kFrameSize, kFrameSize));
  // The same corner pixel stayed grey when the key was given; here the sheet's own key colour is
  // copied over the grey.
  EXPECT_EQ(PixelOf(target, 1, 1), kSheetKey);
}

// A keyed frame drawn through a graphic context keeps to the context's clip, and one reaching
// past the target is cut at its edge.
TEST_F(SheetTest, KeyedFramesKeepToTheClipAndTheTargetsEdge) {
  KivSurface sheet;
  const KivColour key = KivColour::FromColorRef(kSheetKey);
  ASSERT_TRUE(sheet.Load("sheet", &key));
  KivSprite frames;
  ASSERT_TRUE(frames.Init(&sheet, KivPoint(0, 0), KivSize(kFrameSize, kFrameSize), kFrameCount,
                          kFramesPerRow, 0.0));
  frames.SetFrame(0);
  KivSurface target;
  ASSERT_TRUE(target.Create(KivSize(20, 20)));
  Fill(target, kGrey);
  // Covers the whole target, so only the context's clip can cut the first drawing and only the
  // target's edge the second.
  const KivRectangle all(0, 0, 20, 20);
  {
    // The clip's right edge is exclusive: column 7 is painted, column 8 is not. The inner scope
    // ends the context, which gives the surface's device context back before the target is read
    // and drawn on again.
    KivGraphicContextImpGDI context(&target, KivRectangle(0, 0, 8, 20));
    ASSERT_NE(context.GetDC(), nullptr);
    ASSERT_TRUE(context.DrawSprite(KivPoint(0, 0), frames, all));
  }
  EXPECT_EQ(PixelOf(target, 7, 7), kSheetColours[0]);
  EXPECT_EQ(PixelOf(target, 8, 7), kGrey) << "outside the context's clip";
  EXPECT_EQ(PixelOf(target, 3, 3), kGrey) << "the key colour is transparent";
  const KivPoint corner(10, 10);
  ASSERT_TRUE(frames.Draw(&target, all, &corner));
  // Target pixel (19, 19) is pixel (9, 9) of a frame placed at (10, 10). Pixel (13, 19) below is
  // the frame's (3, 9), which has the key colour and so stays grey.
  EXPECT_EQ(PixelOf(target, 19, 19), kSheetColours[0]);
  EXPECT_EQ(PixelOf(target, 13, 19), kGrey);
}

TEST_F(SheetTest, BadSpritesAndMissingBitmapsAreRefused) {
  KivSurface missing;
  EXPECT_FALSE(missing.Load("no such sheet", nullptr));
  KivSurface sheet;
  ASSERT_TRUE(sheet.Load("sheet", nullptr));
  KivSprite beyond;
  // The grid that fits from (0, 0) is moved one frame to the right. Init refuses it and leaves the
  // sprite without a surface.
  EXPECT_FALSE(beyond.Init(&sheet, KivPoint(kFrameSize, 0), KivSize(kFrameSize, kFrameSize),
                           kFrameCount, kFramesPerRow, 0.0));
  EXPECT_EQ(beyond.GetSurface(), nullptr);
  // The refused sprite has no frame: drawing it draws nothing.
  KivSurface target;
  ASSERT_TRUE(target.Create(KivSize(16, 16)));
  Fill(target, kGrey);
  // Drawing a sprite without a frame counts as success, so a caller can't tell from the result
  // that nothing was painted.
  EXPECT_TRUE(beyond.Draw(&target, KivRectangle(0, 0, 16, 16), nullptr));
  EXPECT_EQ(PixelOf(target, 8, 8), kGrey);
}

TEST(KivSurfaceGdi, TilesEndAtTheirLengthAndSurviveADisplayChange) {
  KivSurface piece;
  ASSERT_TRUE(piece.Create(KivSize(6, 4)));
  Fill(piece, RGB(200, 0, 0));
  KivSurface target;
  ASSERT_TRUE(target.Create(KivSize(40, 10)));
  Fill(target, kGrey);
  target.OnDisplayChange();  // a display-mode change keeps the bitmap
  // The run starts at (2, 1) and is 15 long, covering columns 2 to 16. Pieces 6 wide start at 2, 8
  // and 14, so the third has room for 3 of its columns.
  ASSERT_TRUE(target.TileHorizontal(&piece, 2, 1, 0, 0, 15, 6, 4));
  EXPECT_EQ(PixelOf(target, 2, 1), RGB(200, 0, 0));
  EXPECT_EQ(PixelOf(target, 16, 4), RGB(200, 0, 0));
  EXPECT_EQ(PixelOf(target, 17, 2), kGrey) << "the third piece is cut to the length";
  EXPECT_EQ(PixelOf(target, 1, 1), kGrey);
  // The piece's size along the run comes first, so 4 and 6 change places here. A length of 7 takes
  // one piece of 4 rows and 3 rows of the next, ending at row 6.
  ASSERT_TRUE(target.TileVertical(&piece, 30, 0, 0, 0, 7, 4, 6));
  EXPECT_EQ(PixelOf(target, 30, 6), RGB(200, 0, 0));
  EXPECT_EQ(PixelOf(target, 30, 7), kGrey);
}

TEST(KivGraphicContextGdi, DrawsClippedToTheVisibleRectangle) {
  KivSurface surface;
  ASSERT_TRUE(surface.Create(KivSize(50, 30)));
  Fill(surface, kGrey);
  {
    KivGraphicContextImpGDI context(&surface, KivRectangle(10, 5, 30, 25));
    ASSERT_NE(context.GetDC(), nullptr);
    // The surface lends its device context to one user at a time.
    KivGraphicContextImpGDI second(&surface, KivRectangle(0, 0, 50, 30));
    // The second context is still constructed, but without a device context; its drawing calls
    // then answer false.
    EXPECT_EQ(second.GetDC(), nullptr);
    EXPECT_FALSE(second.FillRect(0, 0, 50, 30, KivColour(0xFF00, 0, 0)));

    // The fill asks for the whole surface, so only the clip limits it to columns 10 to 29 and rows
    // 5 to 24. A component of 0xFF00 reads back as 255.
    EXPECT_TRUE(context.FillRect(0, 0, 50, 30, KivColour(0, 0xFF00, 0)));
    const KivColour blue(0, 0, 0xFF00);
    KivPen pen(KivPen::kSolid, &blue, 2);
    KivPen* previous = context.SelectPen(&pen);
    EXPECT_EQ(context.GetPenWidth(), 2);
    EXPECT_TRUE(context.MoveTo(10, 20));
    // The line runs on to column 40, past the clip's edge at 30, so that pixel (35, 20) can show
    // whether lines are cut as well.
    EXPECT_TRUE(context.LineTo(40, 20));
    // The pen is declared after the context and so destroyed before it; it has to be out of the
    // device context by then, as GDI doesn't delete a pen that is still selected.
    context.SelectPen(previous);
    EXPECT_EQ(context.GetPenWidth(), 1);
    KivSize extent;
    ASSERT_TRUE(context.GetTextExtent("Lyrant", false, &extent));
    KivSize turned;
    ASSERT_TRUE(context.GetTextExtent("Lyrant", true, &turned));
    // Needed for the next two checks to mean anything: with equal sides, swapping width and height
    // would not show.
    EXPECT_GT(extent.width, extent.height);
    EXPECT_EQ(turned.width, extent.height);
    EXPECT_EQ(turned.height, extent.width);
    EXPECT_GT(context.GetTextHeight(), 0);
  }
  EXPECT_EQ(PixelOf(surface, 10, 5), RGB(0, 255, 0));
  EXPECT_EQ(PixelOf(surface, 29, 24), RGB(0, 255, 0));
  EXPECT_EQ(PixelOf(surface, 9, 5), kGrey);
  EXPECT_EQ(PixelOf(surface, 30, 10), kGrey);
  EXPECT_EQ(PixelOf(surface, 20, 20), RGB(0, 0, 255));
  EXPECT_EQ(PixelOf(surface, 35, 20), kGrey) << "the line is clipped too";
  // After the context the device context is free again.
  KivGraphicContextImpGDI again(&surface, KivRectangle(0, 0, 50, 30));
  EXPECT_NE(again.GetDC(), nullptr);
}

TEST(KivGraphicContextGdi, TextLandsInsideItsExtentInBothDirections) {
  ASSERT_TRUE(kiv_graphics_init());
  KivSurface surface;
  ASSERT_TRUE(surface.Create(KivSize(120, 120)));
  for (bool vertical : {false, true}) {
    Fill(surface, RGB(255, 255, 255));
    KivSize extent;
    {
      KivGraphicContextImpGDI context(&surface, KivRectangle(0, 0, 120, 120));
      ASSERT_TRUE(context.GetTextExtent("Lyrant", vertical, &extent));
      EXPECT_TRUE(context.DrawText(20, 100, "Lyrant", vertical));
    }
    // Glyphs differ between systems: count the inked pixels, and look where they are.
    int inked = 0;
    int outside = 0;
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 120; ++x) {
        // Counts any shade other than pure white, so the pale edge pixels of smoothed glyphs are
        // held to the bounds too.
        if (PixelOf(surface, x, y) == RGB(255, 255, 255)) continue;
        ++inked;
        // y is the baseline: upright text stands above it, turned text runs up from it.
        const bool inside = vertical ? (x >= 20 - extent.width && x < 20 + extent.width &&
                                        y >= 100 - extent.height && y <= 100)
                                     : (x >= 20 && x < 20 + extent.width &&
                                        y >= 100 - extent.height && y < 100 + extent.height);
        outside += !inside;
      }
    }
    // Without a minimum of ink, a DrawText that painted nothing would pass the check for pixels
    // outside.
    EXPECT_GT(inked, 10) << vertical;
    EXPECT_EQ(outside, 0) << vertical;
  }
  EXPECT_TRUE(kiv_graphics_term());
}

}  // namespace
