/*
 * Draws surfaces, sprites, alphabets and sliced bars onto a recording implementation, so no real
 * bitmap is needed. A draw call is clipped by the sprite and then by the surfaces' viewports; what
 * is left reaches the recorder as a Call, and the tests compare that list with the expected one. A
 * call clipped away entirely returns true and records nothing. The fixture's 200 x 100 target and
 * 100 x 50 sheet are the limits behind most of the numbers.
 */
#include "kiv/gui/kiv_surface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/gui/kiv_colour.h"
#include "kiv/gui/kiv_sprite.h"
#include "tests/support/scripted_interaction.h"

namespace {

// Records the calls that reach the implementation, which is all a surface's clipping decides.
struct Call {
  // One shape serves three operations. For a blit, length and piece carry the width and height and
  // extent is 0. For tiles, length runs along the tiling direction, piece is the length of the
  // repeated pattern and extent is the size across.
  std::string what;
  int x, y, source_x, source_y, length, piece, extent;
  bool operator==(const Call& o) const {
    return what == o.what && x == o.x && y == o.y && source_x == o.source_x &&
           source_y == o.source_y && length == o.length && piece == o.piece &&
           extent == o.extent;
  }
};

// GoogleTest finds this operator when a comparison fails and prints the calls readably with it.
std::ostream& operator<<(std::ostream& out, const Call& c) {
  return out << c.what << "(" << c.x << "," << c.y << " from " << c.source_x << ","
             << c.source_y << " " << c.length << " " << c.piece << " " << c.extent << ")";
}

class RecordingImp : public KivSurfaceImp {
 public:
  // The list is borrowed, so it must outlive the surface that uses this implementation.
  explicit RecordingImp(std::vector<Call>* calls) : calls_(calls) {}
  bool Create(const KivSize&) override { return true; }
  bool Load(KivSize* size, const char*, const KivColour*) override {
    // Reports the same size for whatever name is loaded; the sheet's limits in the tests come from
    // here.
    size->Set(100, 50);
    return true;
  }
  void Free() override {}
  bool Blit(KivSurfaceImp*, int x, int y, int sx, int sy, int w, int h) override {
    calls_->push_back({"blit", x, y, sx, sy, w, h, 0});
    return true;
  }
  bool TileHorizontal(KivSurfaceImp*, int x, int y, int sx, int sy, int length, int piece,
                      int height) override {
    calls_->push_back({"tile-h", x, y, sx, sy, length, piece, height});
    return true;
  }
  bool TileVertical(KivSurfaceImp*, int x, int y, int sx, int sy, int length, int piece,
                    int width) override {
    calls_->push_back({"tile-v", x, y, sx, sy, length, piece, width});
    return true;
  }
  void OnDisplayChange() override {}

 private:
  std::vector<Call>* calls_;
};

class SurfaceTest : public testing::Test {
 protected:
  SurfaceTest() : target(new RecordingImp(&calls)), sheet(new RecordingImp(&calls)) {
    EXPECT_TRUE(target.Create(KivSize(200, 100)));
    EXPECT_TRUE(sheet.Load("sheet", nullptr));  // 100 x 50
  }
  // Declared before the surfaces, so it is ready when their implementations receive its address
  // and is destroyed after them.
  std::vector<Call> calls;
  KivSurface target;
  KivSurface sheet;
};

// Source and destination advance together, so the pixels stay matched. In the first case the
// source is at -7 and the destination at -3: both move by 7, to 0 and 4, and the length falls from
// 10 to 3. In the second a move of 12 uses up the whole length of 10.
TEST(KivClipSpan, MovesBothPositionsAndCutsAtEitherLimit) {
  struct Case {
    int source, length, destination, destination_limit, source_limit;
    bool kept;
    int expect_source, expect_length, expect_destination;
  } cases[] = {
      {-7, 10, -3, 100, 100, true, 0, 3, 4},     // the more negative side decides the move
      {0, 10, -12, 100, 100, false, 0, 0, 0},    // nothing left after the move
      {0, 10, 95, 100, 100, true, 0, 5, 95},     // cut at the destination's limit
      {97, 10, 0, 100, 100, true, 97, 3, 0},     // cut at the source's limit
      {0, 10, 100, 100, 100, false, 0, 0, 0},    // starts at the limit
      {5, 10, 20, 100, 100, true, 5, 10, 20},    // inside: unchanged
  };
  for (const Case& c : cases) {
    // Copies, because the function changes its arguments through the pointers.
    int source = c.source, length = c.length, destination = c.destination;
    EXPECT_EQ(kiv_clip_span(&source, &length, &destination, c.destination_limit, c.source_limit),
              c.kept);
    // The values left by a rejected span are not compared; the zeros in those rows merely fill the
    // table.
    if (!c.kept) continue;
    EXPECT_EQ(source, c.expect_source);
    EXPECT_EQ(length, c.expect_length);
    EXPECT_EQ(destination, c.expect_destination);
  }
}

TEST_F(SurfaceTest, BlitClipsToBothViewportsAndMovesByThem) {
  EXPECT_TRUE(target.Blit(&sheet, 10, 10, 0, 0, 0, 5));  // nothing to draw
  EXPECT_TRUE(calls.empty());
  // A source x of -5 moves the destination from 10 to 15 and leaves 15 of the 20 columns.
  EXPECT_TRUE(target.Blit(&sheet, 10, 10, -5, 0, 20, 8));  // the first five columns skipped
  target.SetViewport(KivRectangle(30, 40, 60, 50));        // a rect's area in the back buffer
  sheet.SetViewport(KivRectangle(4, 2, 100, 50));
  // Positions are relative to the viewports. From (25, 8) there remain 30 - 25 = 5 columns and 10
  // - 8 = 2 rows. The origins are then added: the target becomes (55, 48) and the source (4, 2).
  EXPECT_TRUE(target.Blit(&sheet, 25, 8, 0, 0, 10, 10));  // cut at 30 x 10
  EXPECT_TRUE(target.Blit(&sheet, 30, 0, 0, 0, 10, 10));  // outside: true without drawing
  EXPECT_FALSE(target.Blit(nullptr, 0, 0, 0, 0, 10, 10));
  const std::vector<Call> expected = {
      {"blit", 15, 10, 0, 0, 15, 8, 0},
      {"blit", 55, 48, 4, 2, 5, 2, 0},
  };
  EXPECT_EQ(calls, expected);
}

TEST_F(SurfaceTest, TilesStartInsideTheViewportAndEndAtItsEdge) {
  // Ten of the 300 pixels lie left of the viewport, and the remaining 290 are cut to its width of
  // 200. The source stays at 0, so the pattern starts afresh at the edge.
  EXPECT_TRUE(target.TileHorizontal(&sheet, -10, 5, 0, 0, 300, 7, 4));
  // From y 90, ten of the 40 rows fit above the bottom at 100.
  EXPECT_TRUE(target.TileVertical(&sheet, 5, 90, 0, 0, 40, 3, 6));
  EXPECT_TRUE(target.TileHorizontal(&sheet, 0, 0, 0, 0, 10, 0, 4));  // no piece: nothing
  const std::vector<Call> expected = {
      {"tile-h", 0, 5, 0, 0, 200, 7, 4},
      {"tile-v", 5, 90, 0, 0, 10, 3, 6},
  };
  EXPECT_EQ(calls, expected);
}

TEST(KivSurface, EmptySizeIsRefusedWithAReport) {
  // Set up first, so that the error boxes of both refused sizes are recorded.
  ScriptedInteraction boxes;
  std::vector<Call> calls;
  KivSurface surface(new RecordingImp(&calls));
  EXPECT_FALSE(surface.Create(KivSize(0, 10)));
  EXPECT_FALSE(surface.Create(KivSize(10, -1)));
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, "Surface creation error.\n");
  EXPECT_EQ(surface.GetSize(), KivSize());
}

TEST(KivSurface, WithoutImplementationNothingLoads) {
  KivSurface surface(nullptr);
  EXPECT_FALSE(surface.Load("sheet", nullptr));
  KivColour key(0xFF00, 0, 0xFF00);
  std::vector<Call> calls;
  KivSurface loaded(new RecordingImp(&calls));
  // The resource name gives the file name with ".bmp" added, and the loaded size becomes the
  // viewport. Free resets the size and the key colour.
  ASSERT_TRUE(loaded.Load("sheet", &key));
  EXPECT_EQ(loaded.GetFileName(), "sheet.bmp");
  EXPECT_EQ(loaded.GetKeyColour(), key);
  EXPECT_EQ(loaded.GetViewport(), KivRectangle(0, 0, 100, 50));
  loaded.Free();
  EXPECT_EQ(loaded.GetSize(), KivSize());
  EXPECT_EQ(loaded.GetKeyColour(), KivColour());
}

TEST(KivColour, WindowsValueFromTheHighBytes) {
  EXPECT_EQ(KivColour(0x8000, 0x8000, 0x8000).ToColorRef(), 0x808080u);
  // The high byte of each 16-bit channel is kept, with red lowest in the result: 0x12, 0x34, 0x56
  // become 0x563412. The way back puts the bytes in the high half and leaves the low half zero.
  EXPECT_EQ(KivColour(0x12FF, 0x34AA, 0x5601).ToColorRef(), 0x563412u);
  EXPECT_EQ(KivColour::FromColorRef(0x00FF8040), KivColour(0x4000, 0x8000, 0xFF00));
}

// --- Sprites ----------------------------------------------------------------------------------

TEST_F(SurfaceTest, SpriteFramesFollowTheGridAndClamp) {
  KivSprite sprite;
  // Ten frames of 10 x 8, four to a row, starting at (2, 1). Frame 6 is column 6 % 4 = 2 of row 6
  // / 4 = 1, so its corner is (2 + 20, 1 + 8) = (22, 9).
  ASSERT_TRUE(sprite.Init(&sheet, KivPoint(2, 1), KivSize(10, 8), 10, 4, 0.5));
  sprite.SetFrame(6);
  EXPECT_EQ(sprite.GetSourceRect(), KivRectangle(22, 9, 32, 17));  // column 2, row 1
  sprite.SetFrame(-1);
  EXPECT_EQ(sprite.GetFrame(), 0);
  // Held at the last frame, 9: column 1 of row 2, hence the corner (12, 17).
  sprite.SetFrame(12);
  EXPECT_EQ(sprite.GetFrame(), 9);
  EXPECT_EQ(sprite.GetSourceRect(), KivRectangle(12, 17, 22, 25));

  KivSprite copy;
  // The copy shares the sheet and grid but starts at frame 0, not at the frame the source had
  // selected.
  copy.CopyFrom(sprite);
  EXPECT_EQ(copy.GetFrame(), 0);
  EXPECT_EQ(copy.GetSourceRect(), KivRectangle(2, 1, 12, 9));
  EXPECT_EQ(copy.GetSurface(), &sheet);

  KivSprite cleared;
  cleared.SetFrame(3);  // no frames: nothing to select, nothing divided by zero
  EXPECT_EQ(cleared.GetFrame(), -1);
}

TEST_F(SurfaceTest, SpriteOutsideItsSheetIsRefused) {
  // The whole grid must fit on the sheet, not just the first frame. In the last case the width is
  // 4 * 0x40000000, which wraps to 0 in 32 bits and would then seem to fit.
  struct Case {
    KivPoint origin;
    KivSize frame;
    int count, per_row;
  } cases[] = {
      {KivPoint(-1, 0), KivSize(10, 10), 1, 1},     // starts left of the sheet
      {KivPoint(0, 0), KivSize(10, 10), 11, 11},    // 110 pixels wide on a 100-pixel sheet
      {KivPoint(0, 0), KivSize(10, 10), 30, 5},     // six rows of 10 on a 50-pixel sheet
      {KivPoint(0, 45), KivSize(10, 10), 1, 1},     // the only frame crosses the bottom
      {KivPoint(0, 0), KivSize(0, 10), 1, 1},       // no frame size
      {KivPoint(0, 0), KivSize(10, 10), 4, 0},      // no frames per row
      {KivPoint(0, 0), KivSize(10, 10), 0, 1},      // no frames
      {KivPoint(0, 0), KivSize(0x40000000, 10), 4, 4},  // a grid beyond 32 bits
  };
  for (const Case& c : cases) {
    KivSprite sprite;
    EXPECT_FALSE(sprite.Init(&sheet, c.origin, c.frame, c.count, c.per_row, 0.0))
        << c.origin.x << "," << c.origin.y << " " << c.count;
    // A refused Init leaves the sprite empty, with neither a surface nor frames.
    EXPECT_EQ(sprite.GetSurface(), nullptr);
    EXPECT_EQ(sprite.GetFrameCount(), 0);
  }
  KivSprite whole;
  // Ten columns and five rows of 10 x 10 fill the 100 x 50 sheet exactly, so touching its edges is
  // allowed.
  EXPECT_TRUE(whole.Init(&sheet, KivPoint(0, 0), KivSize(10, 10), 50, 10, 0.0));
  EXPECT_FALSE(whole.Init(nullptr, KivPoint(0, 0), KivSize(10, 10), 1, 1, 0.0));
}

TEST_F(SurfaceTest, SpriteDrawsTheClippedPartOfItsFrame) {
  KivSprite sprite;
  ASSERT_TRUE(sprite.Init(&sheet, KivPoint(0, 0), KivSize(10, 8), 4, 4, 0.0));
  sprite.SetFrame(2);
  const KivPoint at(5, 5);
  // Frame 2 starts at x 20 in the sheet and would cover (5, 5) to (15, 13). The clip begins at x 8
  // and ends at y 11, leaving 7 x 6 pixels, and the three columns lost on the left move the source
  // to 23.
  EXPECT_TRUE(sprite.Draw(&target, KivRectangle(8, 0, 100, 11), &at));
  EXPECT_TRUE(sprite.Draw(&target, KivRectangle(50, 50, 60, 60), &at));  // misses: nothing
  const std::vector<Call> expected = {{"blit", 8, 5, 23, 0, 7, 6, 0}};
  EXPECT_EQ(calls, expected);
}

TEST_F(SurfaceTest, AlphabetDrawsGlyphsOfItsMap) {
  // Glyphs lie side by side in the sheet, so a glyph's position is the sum of the widths before
  // it: 'B' uses glyph 2 and starts at 10 + 3 + 5 = 18.
  int32_t widths[] = {3, 5, 4};
  int32_t map[KivSpriteAlphabet::kMapSize] = {};
  map[int{'A'}] = 1;
  map[int{'B'}] = 2;
  map[int{'C'}] = 7;  // no such glyph
  KivSpriteAlphabet font;
  ASSERT_TRUE(font.Init(&sheet, KivPoint(10, 20), 3, 12, 9, widths, map));
  EXPECT_EQ(font.GetCharWidth('A'), 5);
  EXPECT_EQ(font.GetCharWidth(200), 0);
  EXPECT_EQ(font.GetCharWidth('C'), 0);
  const KivRectangle all(0, 0, 200, 100);
  EXPECT_TRUE(font.DrawChar(&target, all, KivPoint(1, 2), 'B'));
  // A character without a glyph is skipped and still returns true, so one odd character does not
  // stop a text.
  EXPECT_TRUE(font.DrawChar(&target, all, KivPoint(1, 2), 200));
  EXPECT_TRUE(font.DrawChar(&target, all, KivPoint(1, 2), 'C'));
  const std::vector<Call> expected = {{"blit", 1, 2, 18, 20, 4, 9, 0}};
  EXPECT_EQ(calls, expected);

  KivSpriteAlphabet copy;
  copy.CopyFrom(font);
  EXPECT_EQ(copy.GetCharWidth('B'), 4);
  // Widths adding up to 207 cannot fit a 100-pixel sheet. The refused Init also clears what the
  // copy held: the width of 'B' goes from 4 to 0.
  int32_t too_wide[] = {3, 200, 4};
  EXPECT_FALSE(copy.Init(&sheet, KivPoint(10, 20), 3, 12, 9, too_wide, map));
  EXPECT_EQ(copy.GetCharWidth('B'), 0);
}

TEST_F(SurfaceTest, SlicedSpriteDrawsCapsAndTilesTheMiddle) {
  KivSlicedSprite bar;
  // A vertical bar, 30 pixels long in the sheet, with a first cap of 4 and a last cap of 5. The
  // middle piece is the 21 pixels between them, from source y 4; the last cap starts at 30 - 5 =
  // 25.
  ASSERT_TRUE(bar.Init(&sheet, KivPoint(20, 0), KivSize(6, 30), 4, 5, true));
  const KivRectangle all(0, 0, 200, 100);
  EXPECT_TRUE(bar.Draw(&target, all, KivPoint(2, 3), 50));
  // The last cap is placed from the bar's end: 3 + 6 - 5 = 4. It therefore overlaps the first cap,
  // which begins at 3 and is drawn before it.
  EXPECT_TRUE(bar.Draw(&target, all, KivPoint(2, 3), 6));  // shorter than both caps
  EXPECT_TRUE(bar.Draw(&target, KivRectangle(100, 0, 200, 100), KivPoint(2, 3), 50));  // missed
  const std::vector<Call> expected = {
      {"blit", 2, 3, 20, 0, 6, 4, 0},          // first cap
      {"tile-v", 2, 7, 20, 4, 41, 21, 6},      // middle: 50 - 4 - 5 pixels of a 21-pixel piece
      {"blit", 2, 48, 20, 25, 6, 5, 0},        // last cap
      {"blit", 2, 3, 20, 0, 6, 4, 0},          // short: first cap ...
      {"blit", 2, 4, 20, 25, 6, 5, 0},         // ... and the last cap over it, no middle
  };
  EXPECT_EQ(calls, expected);

  KivSlicedSprite wide;
  // Caps of 6 and 5 need 11 pixels, one more than the frame has.
  EXPECT_FALSE(wide.Init(&sheet, KivPoint(0, 0), KivSize(10, 6), 6, 5, false));  // caps > frame
  ASSERT_TRUE(wide.Init(&sheet, KivPoint(0, 0), KivSize(10, 6), 2, 3, false));
  calls.clear();
  // The clip at x 4 removes the two-pixel first cap and the first two pixels of the middle. The
  // middle runs from 2 to 17, so 13 pixels remain, and the last cap follows at 20 - 3 = 17.
  EXPECT_TRUE(wide.Draw(&target, KivRectangle(4, 0, 200, 100), KivPoint(0, 0), 20));
  const std::vector<Call> clipped = {
      {"tile-h", 4, 0, 2, 0, 13, 5, 6},  // the pattern starts at the middle's first column
      {"blit", 17, 0, 7, 0, 3, 6, 0},
  };
  EXPECT_EQ(calls, clipped);
}

}  // namespace
