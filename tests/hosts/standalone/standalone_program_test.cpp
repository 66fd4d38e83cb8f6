// The built standalone program, as a person runs it: each run a process of its own, started,
// pictured and closed by the driver (standalone_driver.cpp) on the test display. The program
// keeps its settings under the product's own key and its library in the user's folder, so these
// tests hold the product identity's lock while they clear and read them.

#ifdef _WIN32

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/bmp_file.h"
#include "library/vek_db.h"
#include "library/vek_db_user_config.h"
#include "tests/support/child_process.h"
#include "ui/document/lyrant_document_ui.h"
#include "vek/prepatched_registry.h"

namespace {

namespace fs = std::filesystem;

std::string ProductKeyPath() {
  return std::string("software\\Orvanel\\") + kVekProductKey + "\\" + kVekVersionKey;
}

// The user's folder of the product (where the library is installed).
fs::path UserFolder() {
  char app_data[MAX_PATH + 1] = {};
  SHGetSpecialFolderPathA(nullptr, app_data, CSIDL_APPDATA, FALSE);
  return fs::path(app_data) / "Orvanel" /
         (std::string(kVekApplicationName) + " " + kVekVersionKey);
}

// A fresh user: no settings in either hive, no library in the user's folder.
void ForgetTheUser() {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    HKEY parent;
    if (RegOpenKeyExA(root, "software\\Orvanel", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &parent) ==
        ERROR_SUCCESS) {
      RegDeleteTreeA(parent, kVekProductKey);
      RegCloseKey(parent);
    }
  }
  std::error_code ignored;
  fs::remove_all(UserFolder(), ignored);
}

bool ReadSetting(const char* name, std::string* text, DWORD* number) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, ProductKeyPath().c_str(), 0, KEY_READ | KEY_WOW64_32KEY,
                    &key) != ERROR_SUCCESS) {
    return false;
  }
  char buffer[1024] = {};
  DWORD size = sizeof buffer - 1;
  DWORD type = 0;
  const bool read = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                                     &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  if (!read) return false;
  if (type == REG_DWORD) {
    if (number) *number = *reinterpret_cast<DWORD*>(buffer);
    if (text) *text = std::to_string(*reinterpret_cast<DWORD*>(buffer));
  } else if (text) {
    *text = buffer;
  }
  return true;
}

std::string Setting(const char* name) {
  std::string text;
  return ReadSetting(name, &text, nullptr) ? text : "(none)";
}

// The settings, each as the program writes it (text), or "(none)".
void ExpectSettings(const std::vector<std::pair<const char*, const char*>>& expected) {
  for (const auto& [name, value] : expected) EXPECT_EQ(Setting(name), value) << name;
}

// As the program writes them: every value as text.
void WriteSetting(const char* name, const std::string& value) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, ProductKeyPath().c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

// The driver's report: one line per thing it saw.
struct DriverRun {
  ChildResult child;
  bool Saw(const std::string& line) const {
    return child.output.find(line + "\n") != std::string::npos ||
           child.output.find(line + "\r\n") != std::string::npos;
  }
};

DriverRun Drive(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return DriverRun{run_child_process(LYRANT_STANDALONE_DRIVER, all)};
}

// The colours of the picture's rectangle (x, y, width, height).
std::set<uint32_t> ColoursIn(const std::string& picture, int x, int y, int width, int height) {
  int picture_width = 0;
  int picture_height = 0;
  std::vector<uint32_t> pixels;
  std::set<uint32_t> colours;
  if (!ReadBmpFile(picture, &picture_width, &picture_height, &pixels)) return colours;
  for (int row = y; row < y + height && row < picture_height; ++row) {
    for (int column = x; column < x + width && column < picture_width; ++column) {
      colours.insert(pixels[static_cast<size_t>(row) * picture_width + column]);
    }
  }
  return colours;
}

std::string Screenshot(const std::string& name) {
  std::error_code ignored;
  fs::create_directories(LYRANT_TEST_OUTPUT_DIR, ignored);
  return std::string(LYRANT_TEST_OUTPUT_DIR) + "/" + name;
}

TEST(LyrantStandaloneProgram, AFreshUserStartsInstallsTheLibraryClosesWithZeroAndKeepsSettings) {
  ForgetTheUser();
  const std::string picture = Screenshot("standalone_main_window.bmp");
  const DriverRun first = Drive(LYRANT_STANDALONE_PROGRAM,
                                {"close", "--move", "200", "150", "--screenshot", picture});
  ASSERT_TRUE(first.child.started);
  EXPECT_EQ(first.child.exit_code, 0u) << first.child.output;
  EXPECT_TRUE(first.Saw("window 0 0")) << "no saved position opens at the desktop's corner\n"
                                       << first.child.output;
  EXPECT_TRUE(first.Saw("exit 0")) << first.child.output;

  // The instrument window at its default size, its panel drawn at the right under the toolbar
  // (a panel that drew nothing shows the window's one face colour).
  int client_x = 0;
  int client_y = 0;
  int width = 0;
  int height = 0;
  const size_t client = first.child.output.find("client ");
  ASSERT_NE(client, std::string::npos) << first.child.output;
  ASSERT_EQ(std::sscanf(first.child.output.c_str() + client, "client %d %d %d %d", &client_x,
                        &client_y, &width, &height),
            4);
  EXPECT_EQ(width, 989);
  EXPECT_EQ(height, 581);
  const KivSize panel = LyrantDocumentUi::GetPanelSize();
  const int toolbar = LyrantDocumentUi::GetToolbarHeight();
  const std::set<uint32_t> colours = ColoursIn(
      picture, client_x + width - panel.width + 10, client_y + toolbar + 10, panel.width - 20,
      panel.height - 20);
  EXPECT_GT(colours.size(), 100u) << "the panel is drawn";
  EXPECT_TRUE(fs::is_regular_file(UserFolder() / (std::string(kVekApplicationName) + ".qdb")))
      << "the library installed in the user's folder";
  // What the run kept: where the window stood, the MIDI system and the channel settings. The
  // silent output it fell back to (no sound device here) is no choice of the person's, and is
  // not kept.
  ExpectSettings({{"WindowX", "200"}, {"WindowY", "150"}, {"Audio_Default", "(none)"},
                  {"Midi_System", "Win"}, {"Midi_Channel", "1"}, {"Omni_Mode", "true"}});

  // The second run reads them: the window opens where the first left it, and the output and
  // channel settings a person chose come back unchanged.
  WriteSetting("Audio_Default", "None");
  WriteSetting("Midi_Channel", "5");
  WriteSetting("Omni_Mode", "false");
  const DriverRun second = Drive(LYRANT_STANDALONE_PROGRAM, {"close"});
  EXPECT_TRUE(second.Saw("window 200 150")) << second.child.output;
  EXPECT_TRUE(second.Saw("exit 0")) << second.child.output;
  ExpectSettings({{"Midi_Channel", "5"}, {"Omni_Mode", "false"}, {"Audio_Default", "None"},
                  {"Midi_System", "Win"}});
  ForgetTheUser();
}

// A logoff with the program open: the system asks whether the session may end, tells the
// program that it ends, and ends its process without a close. What the program keeps for its
// next run is written by then.
TEST(LyrantStandaloneProgram, ALogoffKeepsTheSettingsAndTheSound) {
  ForgetTheUser();
  const DriverRun run = Drive(LYRANT_STANDALONE_PROGRAM, {"logoff", "--move", "220", "170"});
  ASSERT_TRUE(run.child.started);
  EXPECT_TRUE(run.Saw("query 1")) << "the session may end\n" << run.child.output;
  EXPECT_TRUE(run.Saw("ended")) << run.child.output;
  EXPECT_TRUE(run.Saw("terminated")) << run.child.output;
  ExpectSettings({{"WindowX", "220"}, {"WindowY", "170"}, {"Midi_System", "Win"},
                  {"Midi_Channel", "1"}, {"Omni_Mode", "true"}});
  // The instrument's sound as it played, kept as the library's last preset text.
  std::string last;
  {
    VekDb library((UserFolder() / (std::string(kVekApplicationName) + ".qdb")).string());
    library.UserConfigs().GetLastPresetText(last);
  }
  EXPECT_EQ(last.rfind("main_synth", 0), 0u) << "a preset text: " << last.substr(0, 80);
  ForgetTheUser();
}

TEST(LyrantStandaloneProgram, AFailedStartReportsWhyAndEndsWithANonZeroCode) {
  // A copy of the program with no shipped library beside it, for a user with no library of
  // their own: there is nothing to install.
  ForgetTheUser();
  const fs::path folder = fs::path(::testing::TempDir()) / "lyrant_standalone_bare";
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::create_directories(folder);
  const fs::path program = folder / "LyrantStandalone.exe";
  fs::copy_file(LYRANT_STANDALONE_PROGRAM, program);

  const DriverRun run = Drive(program.string(), {"error"});
  ASSERT_TRUE(run.child.started);
  EXPECT_NE(run.child.output.find("error Can't open database:"), std::string::npos)
      << run.child.output;
  EXPECT_TRUE(run.Saw("exit 1")) << run.child.output;
  EXPECT_EQ(run.child.exit_code, 0u) << "the driver saw the box";
  fs::remove_all(folder, ignored);
  ForgetTheUser();
}

}  // namespace

#endif
