// The skin's sprite set from the installation's Bitmap folder: this test program carries no
// sheets among its resources, as a build without them would not, so the surface loader falls
// back to the folder. A sheet that is missing or too small fails the whole set with the
// toolkit's error, and a later call tries again.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/bmp_file.h"
#include "tests/support/installed_bitmaps.h"
#include "tests/support/scripted_interaction.h"
#include "ui/sprites/lyrant_sprites.h"

namespace {

// The installation's Bitmap folder with the sheets the build drew, or a wrong one.
class Installation {
 public:
  bool Install() { return bitmaps_.Install("LyrantSkin"); }
  bool AddSheet(int sheet) {
    const std::string from = std::string(LYRANT_SKIN_FOLDER) + "\\Bitmap\\" +
                             kLyrantSheetNames[sheet] + ".bmp";
    return CopyFileA(from.c_str(), SheetPath(sheet).c_str(), FALSE) != 0;
  }
  // Puts a sheet of the wrong size in its place.
  bool AddSmallSheet(int sheet) {
    return WriteBmpFile(SheetPath(sheet), 64, 64, std::vector<uint32_t>(64 * 64, 0x808080));
  }

 private:
  std::string SheetPath(int sheet) const {
    return bitmaps_.BitmapPath(std::string(kLyrantSheetNames[sheet]) + ".bmp");
  }

  InstalledBitmaps bitmaps_;
};

class LyrantSpritesFromFolder : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(installation_.Install()); }
  void TearDown() override { LyrantSprites::ReleaseInstance(); }

  Installation installation_;
  ScriptedInteraction boxes_;
};

TEST_F(LyrantSpritesFromFolder, BothSheetsInTheFolderMakeTheSet) {
  ASSERT_TRUE(installation_.AddSheet(0));
  ASSERT_TRUE(installation_.AddSheet(1));
  LyrantSprites* sprites = LyrantSprites::Instance();
  ASSERT_NE(sprites, nullptr);
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_EQ(sprites->GetSprite(lyrant_sprite::kPageB)->GetSurface()->GetSize(), KivSize(739, 1054));
  EXPECT_EQ(sprites->GetFont(0)->GetGlyphCount(), kLyrantFontGlyphCount);
}

TEST_F(LyrantSpritesFromFolder, MissingSheetFailsTheWholeSetUntilItIsThere) {
  ASSERT_TRUE(installation_.AddSheet(0));
  EXPECT_EQ(LyrantSprites::Instance(), nullptr);
  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Object initialization error.\n"});
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].caption, "Error");
  // Nothing was kept: the next call loads again and now finds both sheets.
  ASSERT_TRUE(installation_.AddSheet(1));
  LyrantSprites* sprites = LyrantSprites::Instance();
  ASSERT_NE(sprites, nullptr);
  EXPECT_NE(sprites->GetSprite(lyrant_sprite::kPageA)->GetSurface(), nullptr);
  EXPECT_EQ(boxes_.boxes.size(), 1u);
}

// A sheet that cannot hold the table's frames is refused as a missing one is.
TEST_F(LyrantSpritesFromFolder, SheetTooSmallForTheTableFailsTheSet) {
  ASSERT_TRUE(installation_.AddSheet(0));
  ASSERT_TRUE(installation_.AddSmallSheet(1));
  EXPECT_EQ(LyrantSprites::Instance(), nullptr);
  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Object initialization error.\n"});
}

}  // namespace
