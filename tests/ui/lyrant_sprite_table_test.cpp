// The sprite table against the sheets the build drew: every frame lies on its sheet, the frames
// the editor draws show something and differ from each other, nothing meant to show is the key
// colour, and the bitmap font has its glyphs at the table's widths.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/bmp_file.h"
#include "ui/sprites/lyrant_sprite_table.h"

namespace {

// The fixture reads the sheets once into static storage, and its tests compare the table's records
// with those pixels without calling any drawing code. Frame cuts a frame out by the column and row
// rule that the bounds test applies to whole sprites, so a record that fails there can send Frame
// outside its sheet. Pixels are compared as whole 0xRRGGBB numbers with this key. The font's
// glyphs have no stored positions: their places follow from adding up the widths. The character
// map is tested apart, without sheets.
constexpr uint32_t kKey = 0xFF00FF;

struct Sheet {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  // Rows follow each other without padding: on a sheet 761 wide, pixel (3, 2) is entry 2 * 761 + 3
  // = 1525. There is no range check, so callers must keep x and y inside the sheet.
  uint32_t At(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

class LyrantSkinSheets : public ::testing::Test {
 protected:
  // Runs once before the suite's tests, which share the result and must only read it. The first
  // sheet that fails to load ends the loop, leaving the later ones empty.
  static void SetUpTestSuite() {
    for (int i = 0; i < kLyrantSheetCount; ++i) {
      const std::string path =
          std::string(LYRANT_SKIN_FOLDER) + "/Bitmap/" + kLyrantSheetNames[i] + ".bmp";
      ASSERT_TRUE(ReadBmpFile(path, &sheets_[i].width, &sheets_[i].height, &sheets_[i].pixels))
          << path;
    }
  }

  // The pixels of one frame, row by row.
  static std::vector<uint32_t> Frame(int index, int frame) {
    const LyrantSpriteRecord& r = kLyrantSpriteTable[index];
    // Frames are numbered along a row first, then downward. With 28 frames of 20 by 20 per row and
    // the origin at (0, 0), frame 30 is column 2 of row 1 and starts at (40, 20).
    const int x0 = r.x + (frame % r.frames_per_row) * r.width;
    const int y0 = r.y + (frame / r.frames_per_row) * r.height;
    std::vector<uint32_t> pixels;
    for (int y = y0; y < y0 + r.height; ++y) {
      for (int x = x0; x < x0 + r.width; ++x) pixels.push_back(sheets_[r.sheet].At(x, y));
    }
    return pixels;
  }

  static Sheet sheets_[kLyrantSheetCount];
};

Sheet LyrantSkinSheets::sheets_[kLyrantSheetCount];

TEST_F(LyrantSkinSheets, SheetsHaveTheirSizesAndEveryFrameLiesOnItsSheet) {
  for (int i = 0; i < kLyrantSheetCount; ++i) {
    EXPECT_EQ(sheets_[i].width, kLyrantSheetWidths[i]) << kLyrantSheetNames[i];
    EXPECT_EQ(sheets_[i].height, kLyrantSheetHeights[i]) << kLyrantSheetNames[i];
  }
  // The loop only shows that files and table agree; these numbers also catch both changing
  // together.
  EXPECT_EQ(kLyrantSheetWidths[0], 761);
  EXPECT_EQ(kLyrantSheetHeights[0], 600);
  EXPECT_EQ(kLyrantSheetWidths[1], 739);
  EXPECT_EQ(kLyrantSheetHeights[1], 1054);
  for (int index = 0; index < kLyrantSpriteCount; ++index) {
    const LyrantSpriteRecord& r = kLyrantSpriteTable[index];
    // These two stop the test at once because the sheet number indexes the size arrays and
    // frames_per_row is a divisor below.
    ASSERT_TRUE(r.sheet == 0 || r.sheet == 1) << index;
    ASSERT_GE(r.frames_per_row, 1) << index;
    // Rounds up so that a partly filled last row counts: 30 frames at 28 per row give (30 + 27) /
    // 28 = 2 rows. A sprite with fewer frames than a full row is only as wide as its frames.
    const int rows = (r.frame_count + r.frames_per_row - 1) / r.frames_per_row;
    const int columns = r.frame_count < r.frames_per_row ? r.frame_count : r.frames_per_row;
    EXPECT_GE(r.x, 0) << index;
    EXPECT_GE(r.y, 0) << index;
    // The sum is one past the last column, so a sprite may end exactly at the sheet's edge.
    EXPECT_LE(r.x + columns * r.width, kLyrantSheetWidths[r.sheet]) << "sprite " << index;
    EXPECT_LE(r.y + rows * r.height, kLyrantSheetHeights[r.sheet]) << "sprite " << index;
  }
}

// The pages are 500 rows each below the strip; the panel keeps its 552 rows.
TEST_F(LyrantSkinSheets, PagesAreFiveHundredRowsBelowTheStrip) {
  const LyrantSpriteRecord& strip = kLyrantSpriteTable[lyrant_sprite::kPanelStrip];
  const LyrantSpriteRecord& a = kLyrantSpriteTable[lyrant_sprite::kPageA];
  const LyrantSpriteRecord& b = kLyrantSpriteTable[lyrant_sprite::kPageB];
  EXPECT_EQ(strip.width, 739);
  EXPECT_EQ(strip.height, 50);
  // Page A covers rows 52 to 551 and page B rows 554 to 1053, with two rows between them. The
  // panel's height runs to the end of page A, so it includes everything above that page.
  EXPECT_EQ(a.y, 52);
  EXPECT_EQ(a.y + a.height, 552);
  EXPECT_EQ(b.y, 554);
  EXPECT_EQ(b.y + b.height, 1054);
  EXPECT_EQ(kLyrantPanelWidth, strip.width);
  EXPECT_EQ(kLyrantPanelHeight, a.y + a.height);
}

TEST_F(LyrantSkinSheets, EveryDrawnFrameShowsSomethingAndDiffersFromTheOthers) {
  for (int index = 0; index < kLyrantSpriteCount; ++index) {
    // A sprite without a use text is skipped; its frames may be blank or alike.
    if (!kLyrantSpriteUses[index]) continue;
    // Starts empty for each sprite, so different sprites may share a picture. A frame counts as a
    // repeat only when every pixel matches.
    std::set<std::vector<uint32_t>> seen;
    for (int frame = 0; frame < kLyrantSpriteTable[index].frame_count; ++frame) {
      const std::vector<uint32_t> pixels = Frame(index, frame);
      bool shows = false;
      for (uint32_t p : pixels) shows = shows || p != kKey;
      EXPECT_TRUE(shows) << "sprite " << index << " (" << kLyrantSpriteUses[index] << ") frame "
                         << frame << " is blank";
      EXPECT_TRUE(seen.insert(pixels).second)
          << "sprite " << index << " (" << kLyrantSpriteUses[index] << ") frame " << frame
          << " repeats an earlier frame";
    }
  }
}

// A drawn edge blended toward the key colour would show a magenta fringe over the panel.
TEST_F(LyrantSkinSheets, NoDrawnPixelLeansTowardTheKeyColour) {
  for (int i = 0; i < kLyrantSheetCount; ++i) {
    int fringes = 0;
    for (uint32_t p : sheets_[i].pixels) {
      if (p == kKey) continue;
      // Red is taken without a mask, which relies on the top byte being zero, as the comparison
      // with the key does.
      const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xFF),
                b = static_cast<int>(p & 0xFF);
      // Counts strong red and blue with green under half the weaker of them. An even mix of the
      // key and mid grey, about (191, 64, 191), counts since 128 < 191; light grey (200, 200, 200)
      // does not.
      if (r > 150 && b > 150 && g * 2 < (r < b ? r : b)) ++fringes;
    }
    EXPECT_EQ(fringes, 0) << kLyrantSheetNames[i];
  }
}

// The strip and the pages are drawn whole: a key pixel there would let the window show through.
TEST_F(LyrantSkinSheets, BackgroundsHaveNoKeyPixel) {
  for (int index : {lyrant_sprite::kPanelStrip, lyrant_sprite::kPageA, lyrant_sprite::kPageB}) {
    int keyed = 0;
    for (uint32_t p : Frame(index, 0)) keyed += p == kKey ? 1 : 0;
    EXPECT_EQ(keyed, 0) << "sprite " << index;
  }
}

TEST_F(LyrantSkinSheets, FontGlyphsHaveTheirWidthsAndShow) {
  int total = 0;
  for (int width : kLyrantFontGlyphWidths) total += width;
  EXPECT_EQ(total, 426);
  EXPECT_EQ(kLyrantFontStripWidth, 427);
  const std::vector<int> first_widths = {4, 6, 3, 6, 6, 6, 6, 6, 5, 6, 6};  // blank, 0 to 9
  for (size_t i = 0; i < first_widths.size(); ++i) EXPECT_EQ(kLyrantFontGlyphWidths[i], first_widths[i]);
  EXPECT_EQ(kLyrantFontGlyphWidths[80], 3);
  // Each glyph starts where the one before ends: widths 4, 6 and 3 put the first four at offsets
  // 0, 4, 10 and 13. One wrong width shifts all glyphs after it.
  int x = kLyrantFontX;
  const Sheet& sheet = sheets_[0];
  for (int glyph = 0; glyph < kLyrantFontGlyphCount; ++glyph) {
    const int width = kLyrantFontGlyphWidths[glyph];
    int lit = 0;
    for (int y = kLyrantFontY; y < kLyrantFontY + kLyrantFontGlyphHeight; ++y) {
      for (int column = x; column < x + width; ++column) lit += sheet.At(column, y) != kKey;
      // The last column of every glyph keeps the glyphs apart.
      EXPECT_EQ(sheet.At(x + width - 1, y), kKey) << "glyph " << glyph;
    }
    if (glyph == 0) {
      EXPECT_EQ(lit, 0) << "the blank glyph";
    } else {
      EXPECT_GT(lit, 0) << "glyph " << glyph;
    }
    x += width;
  }
}

TEST(LyrantFont, CharactersMapToTheirGlyphs) {
  std::vector<int> glyphs;
  for (char c : std::string("Abc 1.5%")) glyphs.push_back(lyrant_font_glyph(c));
  // Digits take glyphs 1 to 10, small letters start at 11 and capitals at 37, so 'b' is 12 and 'A'
  // is 37. The space is the blank, 0.
  EXPECT_EQ(glyphs, (std::vector<int>{37, 12, 13, 0, 2, 70, 6, 75}));
  EXPECT_EQ(lyrant_font_glyph('0'), 1);
  EXPECT_EQ(lyrant_font_glyph('z'), 36);
  EXPECT_EQ(lyrant_font_glyph('Z'), 62);
  EXPECT_EQ(lyrant_font_glyph('+'), 63);
  EXPECT_EQ(lyrant_font_glyph('\\'), 67);
  EXPECT_EQ(lyrant_font_glyph(')'), 80);
  // Every other code below 128 is the blank; from 128 on nothing is drawn.
  EXPECT_EQ(lyrant_font_glyph('~'), 0);
  EXPECT_EQ(lyrant_font_glyph('\n'), 0);
  EXPECT_EQ(lyrant_font_glyph(127), 0);
  // Unlike 0, which is a glyph with a width of its own, -1 means there is no glyph at all.
  EXPECT_EQ(lyrant_font_glyph(128), -1);
  EXPECT_EQ(lyrant_font_glyph(233), -1);
  std::set<int> used;
  for (int c = 0; c < kLyrantFontMapSize; ++c) {
    // Many codes share the blank, so it is left out before checking that no two characters share a
    // glyph.
    if (lyrant_font_glyph(c) != 0) {
      EXPECT_TRUE(used.insert(lyrant_font_glyph(c)).second) << c;
    }
  }
  EXPECT_EQ(used.size(), 80u);
}

}  // namespace
