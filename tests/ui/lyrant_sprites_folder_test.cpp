// The skin's sprite set from the installation's Bitmap folder: this test program carries no
// sheets among its resources, as a build without them would not, so the surface loader falls
// back to the folder. A sheet that is missing or too small fails the whole set with the
// toolkit's error, and a later call tries again.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "kiv/kiv_names.h"
#include "kiv/kiv_registry.h"
#include "kiv/platform/kiv_platform_services.h"
#include "tests/support/bmp_file.h"
#include "tests/support/scripted_interaction.h"
#include "ui/sprites/lyrant_sprites.h"

namespace {

// A product of its own whose registered installation folder (in the temporary folder) has a
// Bitmap folder for the sheets; removed with the object.
class Installation {
 public:
  bool Install() {
    product_ = "LyrantSkin" + kiv_make_uuid_prefix().substr(1, 8);
    if (!registry_.Init("Lyrant", product_, "1.0", "", "", ".lxf", "x")) return false;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    folder_ = std::string(temp) + product_;
    CreateDirectoryA(folder_.c_str(), nullptr);
    CreateDirectoryA((folder_ + "\\Bitmap").c_str(), nullptr);
    KivRegistryKey* key = kiv_platform_registry_open(
        kKivHiveLocalMachine, registry_.ProductKeyPath(), KivRegistryAccess::CreateAll);
    if (!key) return false;
    const bool written = kiv_platform_registry_write_text(key, "InstallationPath", folder_);
    kiv_platform_registry_close(key);
    return written;
  }

  // Copies the sheet the build drew into the folder.
  bool AddSheet(int sheet) {
    const std::string from = std::string(LYRANT_SKIN_FOLDER) + "\\Bitmap\\" +
                             kLyrantSheetNames[sheet] + ".bmp";
    return CopyFileA(from.c_str(), SheetPath(sheet).c_str(), FALSE) != 0;
  }
  // Puts a sheet of the wrong size in its place.
  bool AddSmallSheet(int sheet) {
    return WriteBmpFile(SheetPath(sheet), 64, 64, std::vector<uint32_t>(64 * 64, 0x808080));
  }
  std::string SheetPath(int sheet) const {
    return folder_ + "\\Bitmap\\" + kLyrantSheetNames[sheet] + ".bmp";
  }

  ~Installation() {
    HKEY parent;
    if (!product_.empty() &&
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\Orvanel", 0,
                      KEY_ALL_ACCESS | KEY_WOW64_32KEY, &parent) == ERROR_SUCCESS) {
      RegDeleteTreeA(parent, product_.c_str());
      RegCloseKey(parent);
    }
    for (int sheet = 0; sheet < kLyrantSheetCount; ++sheet) DeleteFileA(SheetPath(sheet).c_str());
    RemoveDirectoryA((folder_ + "\\Bitmap").c_str());
    RemoveDirectoryA(folder_.c_str());
  }

 private:
  KivRegistry registry_;
  std::string product_;
  std::string folder_;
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
