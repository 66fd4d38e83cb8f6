// The skin generator draws the same bytes every run: two runs into fresh folders agree file for
// file with each other and with the skin this build tree carries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

// A file that cannot be opened gives an empty vector and no error of its own.
std::vector<char> Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The files below the folder, by their relative paths.
std::vector<std::filesystem::path> FilesBelow(const std::filesystem::path& folder) {
  // Relative paths let folders with different roots be compared, and the sort is needed because
  // directory iteration has no fixed order.
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(std::filesystem::relative(entry.path(), folder));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The output folder comes first, then the fonts. Leak detection is turned off for this one
// command, as a leak report at exit would turn a finished run into a non-zero status.
int RunGenerator(const std::filesystem::path& folder) {
  std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 \"") + LYRANT_SKIN_PROGRAM +
                        "\" \"" + folder.string() + "\"";
  for (const char* font : LYRANT_SKIN_FONTS) command += std::string(" \"") + font + "\"";
  return std::system(command.c_str());
}

TEST(SkinGenerator, DrawsTheSameBytesEveryRun) {
  TempFolder first, second;
  ASSERT_EQ(RunGenerator(first.Path()), 0);
  ASSERT_EQ(RunGenerator(second.Path()), 0);
  const std::vector<std::filesystem::path> files = FilesBelow(first.Path());
  ASSERT_EQ(files, FilesBelow(second.Path()));
  // Two empty folders would agree as well, so a minimum number of files is required.
  EXPECT_GE(files.size(), 20u);
  for (const auto& file : files) {
    EXPECT_EQ(Bytes(first.Path() / file), Bytes(second.Path() / file)) << file;
    const std::filesystem::path built = std::filesystem::path(LYRANT_SKIN_FOLDER) / file;
    EXPECT_EQ(Bytes(first.Path() / file), Bytes(built)) << "the build's " << file;
  }
}

TEST(SkinGenerator, RefusesAMissingFont) {
  TempFolder folder;
  const std::string command = std::string("\"") + LYRANT_SKIN_PROGRAM + "\" \"" +
                              folder.Path().string() + "\" no.ttf no.ttf no.ttf 2>/dev/null";
  // None of the three fonts exists; the complaint this provokes is sent to /dev/null to keep it
  // out of the test's output.
  EXPECT_NE(std::system(command.c_str()), 0);
}

}  // namespace
