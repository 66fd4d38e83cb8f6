/*
 * Covers the file helpers: filter strings, the save question, temporary and text files, path
 * parts, and the open and save dialogs. No real dialog appears, because scripted subclasses copy
 * the request for inspection and then fill in the answer. Text is UTF-8 on the caller's side and
 * in the code page on the dialog's side, so é is C3 A9 in one and E9 in the other. Filters and
 * multiple selections are lists separated by zero bytes, which is why Z and Filter build strings
 * by length.
 */
#include "kiv/services/kiv_file_utils.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/scripted_interaction.h"

#ifdef _WIN32
#include "kiv/services/kiv_resources_win32.h"
#endif

namespace {

// A literal with its embedded zeros.
template <size_t N>
std::string Z(const char (&text)[N]) {
  // N counts the terminator the language adds, so N - 1 drops that one and keeps the zeros written
  // out: Z("a\0b\0") has four characters.
  return std::string(text, N - 1);
}

// The buffer must contain two zeros in a row, or the search runs past its end. For "a" followed by
// two zeros it stops at index 1 and returns three characters.
std::string Filter(const char* buffer) {
  // Up to and including the double zero.
  size_t length = 0;
  while (buffer[length] || buffer[length + 1]) ++length;
  return std::string(buffer, length + 2);
}

TEST(KivFileFilter, OneTypeWithoutPrefix) {
  const KivFileType scala("Scala File", "", ".scl");
  char buffer[100];
  // Success is reported by returning the caller's own buffer, and failure by null.
  ASSERT_EQ(kiv_build_file_filter(buffer, sizeof buffer, &scala, 1, false), buffer);
  EXPECT_EQ(Filter(buffer), Z("Scala File files (*.scl)\0*.scl\0\0"));
}

TEST(KivFileFilter, PrefixGivesTwoFiltersAndAllFilesComesLast) {
  const KivFileType types[] = {{"Preset", "Lyr_", ".txt"}, {"Scala File", "", ".scl"}};
  char buffer[200];
  ASSERT_NE(kiv_build_file_filter(buffer, sizeof buffer, types, 2, true), nullptr);
  const std::string expected =
      Z("Preset files (Lyr_*.txt)\0Lyr_*.txt\0Preset files (*.txt)\0*.txt\0"
        "Scala File files (*.scl)\0*.scl\0All files (*.*)\0*.*\0\0");
  EXPECT_EQ(Filter(buffer), expected);
}

TEST(KivFileFilter, RefusesABufferOneByteTooSmall) {
  const KivFileType scala("Scala File", "", ".scl");
  // The label "Scala File files (*.scl)" has 24 characters and the pattern 5; with a zero after
  // each and the closing zero that is 24 + 1 + 5 + 1 + 1 = 32.
  const size_t needed = 32;  // the text and its terminator
  std::vector<char> buffer(needed);
  EXPECT_EQ(kiv_build_file_filter(buffer.data(), needed - 1, &scala, 1, false), nullptr);
  EXPECT_EQ(kiv_build_file_filter(buffer.data(), needed, &scala, 1, false), buffer.data());
}

TEST(KivFileType, SetReplacesOnlyGivenStrings) {
  KivFileType type("Scala File", "x", ".scl");
  // Null keeps the present string, while an empty string is a value and replaces it, which is how
  // the prefix gets cleared.
  type.Set(nullptr, "", nullptr);
  EXPECT_EQ(type.description, "Scala File");
  EXPECT_EQ(type.prefix, "");
  EXPECT_EQ(type.extension, ".scl");
  type.Clear();
  EXPECT_TRUE(type.description.empty() && type.extension.empty());
}

TEST(KivAskSaveChanges, AsksWithTheKindLowerCasedAndMapsTheAnswer) {
  ScriptedInteraction script;
  script.Answer(KivAnswer::Yes);
  script.Answer(KivAnswer::No);
  script.Answer(KivAnswer::Cancel);
  // Yes, No and Cancel come back as 1, 2 and 3. The kind is lower-cased in the question, but the
  // name keeps its capitals.
  EXPECT_EQ(kiv_ask_save_changes(nullptr, "Preset", "Warm"), 1);
  EXPECT_EQ(kiv_ask_save_changes(nullptr, "Preset", "Warm"), 2);
  EXPECT_EQ(kiv_ask_save_changes(nullptr, "Preset", "Warm"), 3);
  ASSERT_EQ(script.boxes.size(), 3u);
  EXPECT_EQ(script.boxes[0].text, "Save changes to preset \"Warm\"?");
  EXPECT_EQ(script.boxes[0].buttons, KivBoxButtons::YesNoCancel);
}

TEST(KivFiles, TempFileReadAndDelete) {
  std::string path;
  ASSERT_TRUE(kiv_temp_file_name(path));
  // Asking for a name also creates the file, so it exists before anything is written.
  EXPECT_TRUE(kiv_path_exists(path.c_str()));
  // Starts with other text to show that reading an empty file replaces the string rather than
  // leaving it.
  std::string text = "stale";
  ASSERT_TRUE(kiv_read_text_file(path.c_str(), text));  // made empty
  EXPECT_EQ(text, "");

  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  // 8 bytes for the first line, 7 for the second, the zero and 6 for "hidden" make 22. Binary mode
  // stores the \r\n unchanged, so any conversion seen below happens on reading.
  std::fwrite("line 1\r\nline 2\n\0hidden", 1, 22, file);
  std::fclose(file);
  ASSERT_TRUE(kiv_read_text_file(path.c_str(), text));
#ifdef _WIN32
  EXPECT_EQ(text, "line 1\nline 2\n");  // text mode, up to the zero byte
#else
  EXPECT_EQ(text, "line 1\r\nline 2\n");
#endif

  EXPECT_EQ(kiv_delete_file(path.c_str()), 0);
  EXPECT_FALSE(kiv_path_exists(path.c_str()));
  // Cleared so that ENOENT must come from the second delete.
  errno = 0;
  EXPECT_EQ(kiv_delete_file(path.c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(kiv_read_text_file(path.c_str(), text));
  EXPECT_FALSE(kiv_shell_open_file(path.c_str()));
}

TEST(KivPathParts, FileNameExtensionAndFolder) {
#ifdef _WIN32
  EXPECT_STREQ(kiv_path_file_name("C:\\Data\\scale.scl"), "scale.scl");
  // A separator at the very end does not count as the split point, so the last folder is returned
  // with its backslash.
  EXPECT_STREQ(kiv_path_file_name("C:\\Data\\"), "Data\\");
  // The drive colon ends the folder part just as a backslash does.
  EXPECT_STREQ(kiv_path_file_name("C:name"), "name");
  std::string path = "C:\\My.Data\\scale.scl";
  kiv_path_remove_extension(path);
  EXPECT_EQ(path, "C:\\My.Data\\scale");
  // The dot belongs to the folder, so a name without an extension must leave the path unchanged.
  path = "C:\\My.Data\\noext";
  kiv_path_remove_extension(path);
  EXPECT_EQ(path, "C:\\My.Data\\noext");
  EXPECT_EQ(kiv_path_folder("C:\\Data\\scale.scl"), "C:\\Data");
#else
  EXPECT_STREQ(kiv_path_file_name("/data/scale.scl"), "scale.scl");
  std::string path = "/my.data/scale.scl";
  kiv_path_remove_extension(path);
  EXPECT_EQ(path, "/my.data/scale");
  EXPECT_EQ(kiv_path_folder("/data/scale.scl"), "/data");
#endif
  // Without a separator the whole input comes back, not an empty folder.
  EXPECT_EQ(kiv_path_folder("scale.scl"), "scale.scl");
}

#ifdef _WIN32
TEST(KivResources, FirstResourceNameEndsTheEnumeration) {
  char name[] = "JACK.CUR";
  // Returning FALSE tells Windows to stop enumerating, so the first name stays the one remembered.
  EXPECT_FALSE(kiv_enum_first_resource_name(nullptr, RT_CURSOR, name, 0));
  EXPECT_EQ(kiv_first_resource_name(), "JACK.CUR");
  // A resource known by number arrives as an integer in the pointer and must not be read as a
  // string; it is turned into "#7".
  EXPECT_FALSE(kiv_enum_first_resource_name(nullptr, RT_CURSOR, MAKEINTRESOURCEA(7), 0));
  EXPECT_EQ(kiv_first_resource_name(), "#7");
}
#endif

// Answers the open-file dialog from a script and records what it was asked.
class ScriptedFileDialog : public ScriptedInteraction {
 public:
  bool ShowOpenFileDialog(KivOpenFileRequest& request) override {
    // Copied before the answer is filled in, so asked holds what the caller passed.
    asked = request;
    if (!answer) return false;
    request.files = files;
    request.filter_index = filter_index;
    return true;
  }
  bool answer = true;
  std::string files;
  int filter_index = 1;
  KivOpenFileRequest asked;
};

TEST(KivOpenFileDialog, ReturnsOnePathInUtf8) {
  ScriptedFileDialog dialog;
  dialog.files = Z("C:\\Scales\\caf\xE9.scl\0");
  dialog.filter_index = 2;
  const KivFileType scala("Scala File", "", ".scl");
  std::vector<std::string> paths;
  int filter_index = -1;
  ASSERT_TRUE(kiv_open_file_dialog(nullptr, paths, "Load Scala File", &scala, 1, &filter_index,
                                   "C:\\Caf\xC3\xA9", false, true));
  EXPECT_EQ(paths, std::vector<std::string>{"C:\\Scales\\caf\xC3\xA9.scl"});
  // The dialog counts filters from 1 and the caller from 0, so the scripted 2, the all-files
  // entry, comes back as 1.
  EXPECT_EQ(filter_index, 1);
  EXPECT_EQ(dialog.asked.title, "Load Scala File");
  EXPECT_EQ(dialog.asked.initial_folder, "C:\\Caf\xE9");  // handed over in the code page
  EXPECT_EQ(dialog.asked.filter,
            Z("Scala File files (*.scl)\0*.scl\0All files (*.*)\0*.*\0\0"));
  EXPECT_FALSE(dialog.asked.multiple);
}

// Without file types the dialog gets no filter, and nothing is read past the empty list.
TEST(KivOpenFileDialog, NoFileTypesGiveNoFilter) {
  ScriptedFileDialog dialog;
  dialog.files = Z("C:\\Scales\\a.scl\0");
  std::vector<std::string> paths;
  // The filter index and the initial folder are optional and may be null.
  ASSERT_TRUE(kiv_open_file_dialog(nullptr, paths, "t", nullptr, 0, nullptr, nullptr, false, false));
  EXPECT_EQ(dialog.asked.filter, "");
  EXPECT_EQ(paths, std::vector<std::string>{"C:\\Scales\\a.scl"});

  ASSERT_TRUE(kiv_open_file_dialog(nullptr, paths, "t", nullptr, 0, nullptr, nullptr, false, true));
  EXPECT_EQ(dialog.asked.filter, Z("All files (*.*)\0*.*\0\0"));

  // A list too long for the dialog's buffer is left out as well.
  const KivFileType wordy(std::string(1100, 'x').c_str(), "", ".scl");
  ASSERT_TRUE(kiv_open_file_dialog(nullptr, paths, "t", &wordy, 1, nullptr, nullptr, false, true));
  // The all-files entry is dropped along with the long one, but the dialog is still shown and the
  // call succeeds.
  EXPECT_EQ(dialog.asked.filter, "");
}

TEST(KivOpenFileDialog, SplitsAMultipleSelectionAndReportsCancel) {
  ScriptedFileDialog dialog;
  // A multiple selection arrives as the folder followed by bare file names, which the call joins
  // into full paths.
  dialog.files = Z("C:\\Scales\0a.scl\0b.scl\0");
  const KivFileType scala("Scala File", "", ".scl");
  // The entry already present shows that results are appended to the list.
  std::vector<std::string> paths = {"kept"};
  ASSERT_TRUE(kiv_open_file_dialog(nullptr, paths, "t", &scala, 1, nullptr, nullptr, true, false));
  // Finds the platform's separator by trying: '/' is chosen when it splits a path and a backslash
  // does not, otherwise the backslash.
  const char separator = kiv_path_folder("a/b") == "a" && kiv_path_folder("a\\b") != "a" ? '/' : '\\';
  EXPECT_EQ(paths, (std::vector<std::string>{"kept", std::string("C:\\Scales") + separator + "a.scl",
                                             std::string("C:\\Scales") + separator + "b.scl"}));
  EXPECT_TRUE(dialog.asked.multiple);

  dialog.answer = false;
  paths.clear();
  EXPECT_FALSE(kiv_open_file_dialog(nullptr, paths, "t", &scala, 1, nullptr, nullptr, true, false));
  EXPECT_TRUE(paths.empty());
}

// Answers the save-file dialog from a script and records what it was asked.
class ScriptedSaveDialog : public ScriptedInteraction {
 public:
  bool ShowSaveFileDialog(KivSaveFileRequest& request) override {
    // Taken before file is set, so asked keeps the request as it came in.
    asked = request;
    if (!answer) return false;
    request.file = file;
    return true;
  }
  bool answer = true;
  std::string file;
  KivSaveFileRequest asked;
};

TEST(KivSaveFileDialog, HandsOverInTheCodePageAndAnswersInUtf8) {
  ScriptedSaveDialog dialog;
  dialog.file = "C:\\Takes\\caf\xE9.wav";
  const KivFileType wave("Wave", "", ".wav");
  std::string path = "kept";
  ASSERT_TRUE(kiv_save_file_dialog(nullptr, path, "Record To", wave, "C:\\Caf\xC3\xA9",
                                   "caf\xC3\xA9.wav"));
  EXPECT_EQ(path, "C:\\Takes\\caf\xC3\xA9.wav");
  EXPECT_EQ(dialog.asked.title, "Record To");
  EXPECT_EQ(dialog.asked.initial_folder, "C:\\Caf\xE9");
  EXPECT_EQ(dialog.asked.initial_name, "caf\xE9.wav");
  // The default extension goes over without its dot, while the filter pattern keeps it.
  EXPECT_EQ(dialog.asked.default_extension, "wav");
  EXPECT_EQ(dialog.asked.filter, Z("Wave files (*.wav)\0*.wav\0\0"));

  dialog.answer = false;
  path = "kept";
  EXPECT_FALSE(kiv_save_file_dialog(nullptr, path, "t", wave, nullptr, nullptr));
  // Cancelling leaves the caller's path as it was.
  EXPECT_EQ(path, "kept");
}

}  // namespace
