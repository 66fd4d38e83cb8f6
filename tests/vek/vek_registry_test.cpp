#include "vek/vek_registry.h"

#include <gtest/gtest.h>

#include "kiv/platform/kiv_platform_services.h"
#include "tests/vek/headless_vek.h"
#include "vek/preferences_data.h"

namespace {

class VekRegistryTest : public ::testing::Test {
 protected:
  // Stores a value as an earlier session could have left it, unchecked.
  void StoreInt(const char* name, int value) {
    registry.SetInt(kKivHiveCurrentUser, name, value);
  }
  int ReadInt(const char* name) {
    int value = -12345;
    registry.GetInt(kKivHiveCurrentUser, name, value);
    return value;
  }

  TestRegistry registry;
};

TEST_F(VekRegistryTest, TheIdentityNamesTheProductAndItsDefaults) {
  EXPECT_EQ(VekRegistry::Instance(), &registry);
  EXPECT_EQ(kiv_app_name().rfind("LyrantTest", 0), 0u);
  int instrument = 0;
  VekRegistry::GetDefaultInstrument(instrument);
  EXPECT_EQ(instrument, 1);
  bool export_sub_items = false;
  VekRegistry::GetExportSubItems(export_sub_items);
  EXPECT_TRUE(export_sub_items);
  EXPECT_EQ(kiv_exchange_extension(), ".lxf");
  EXPECT_EQ(kiv_exchange_source(), "lyrant-exchange-file");
  EXPECT_EQ(kiv_registry_version_key(), "1.0");
  // The user's library is named after the application, in its data folder.
  std::string path;
  ASSERT_TRUE(VekRegistry::GetUserDatabasePath(path));
  const std::string file = kiv_app_name() + ".qdb";
  EXPECT_EQ(path.substr(path.size() - file.size()), file);
}

TEST_F(VekRegistryTest, StoredValuesReadWithinTheirLimits) {
  struct Case {
    const char* name;
    int stored;
    int read;
  };
  for (const Case& c : std::vector<Case>{{"VSplitter", 30, 80},
                                         {"VSplitter", 0, 80},
                                         {"VSplitter", -30, -80},
                                         {"VSplitter", 700, 600},
                                         {"VSplitter", -700, -600},
                                         {"VSplitter", -300, -300},
                                         {"Responsiveness", 0, 8},
                                         {"Responsiveness", 11, 8},
                                         {"Responsiveness", 3, 3},
                                         {"Default_Instrument", -5, 0},
                                         {"Default_Instrument", 4, 4}}) {
    StoreInt(c.name, c.stored);
    int value = -1;
    if (std::string(c.name) == "VSplitter") VekRegistry::GetVSplitter(value);
    if (std::string(c.name) == "Responsiveness") VekRegistry::GetResponsiveness(value);
    if (std::string(c.name) == "Default_Instrument") VekRegistry::GetDefaultInstrument(value);
    EXPECT_EQ(value, c.read) << c.name << " stored as " << c.stored;
  }
}

TEST_F(VekRegistryTest, SettersStoreWithinTheLimits) {
  VekRegistry::SetResponsiveness(15);
  EXPECT_EQ(ReadInt("Responsiveness"), 10);
  VekRegistry::SetVSplitter(-20);
  EXPECT_EQ(ReadInt("VSplitter"), -80);
  VekRegistry::SetDefaultInstrument(-2);
  EXPECT_EQ(ReadInt("Default_Instrument"), 0);
  EXPECT_TRUE(VekRegistry::SetWindowPosition(900, -4));
  EXPECT_EQ(ReadInt("WindowX"), 600);
  EXPECT_EQ(ReadInt("WindowY"), 0);
  EXPECT_TRUE(VekRegistry::SetWindowSize(5, 9000));
  EXPECT_EQ(ReadInt("WindowWidth"), 128);
  EXPECT_EQ(ReadInt("WindowHeight"), 1500);
}

TEST_F(VekRegistryTest, DefaultsAndDerivedValues) {
  int value = 0;
  VekRegistry::GetVSplitter(value);
  EXPECT_EQ(value, 240);
  VekRegistry::GetPitchBendRange(value);
  EXPECT_EQ(value, 1);
  bool flag = true;
  VekRegistry::GetRestoreFactory(flag);
  EXPECT_FALSE(flag);
  EXPECT_EQ(VekRegistry::GetRefreshPeriod(), 50);
  const int periods[] = {500, 333, 250, 200, 125, 91, 67, 50, 40, 33};
  for (int responsiveness = 1; responsiveness <= 10; ++responsiveness) {
    EXPECT_EQ(VekRegistry::RefreshPeriodFor(responsiveness), periods[responsiveness - 1]);
  }
  std::string installation;
  ASSERT_TRUE(kiv_installation_path(installation));
  std::string path;
  VekRegistry::SetMidiLibraryPath("");
  VekRegistry::GetMidiLibraryPath(path);
  EXPECT_EQ(path, installation + kKivPathSeparator + "MIDI Library");
  ASSERT_TRUE(VekRegistry::GetManualPath(path));
  EXPECT_EQ(path, installation + kKivPathSeparator + "Manual.pdf");
}

class RecordingWindow : public PreferencesWindow {
 public:
  void EnableTooltips(bool enabled) override { tooltips = enabled ? 1 : 0; }
  void SetRefreshPeriod(int milliseconds) override { period = milliseconds; }
  bool IsPlugIn() const override { return true; }
  int tooltips = -1;
  int period = -1;
};

TEST_F(VekRegistryTest, PreferencesApplyWritesTheSnapshotAndUpdatesTheWindow) {
  VekRegistry::SetWarnWindowTooSmall(true);
  VekRegistry::SetWarnWindowTooLarge(false);
  VekRegistry::SetVSplitter(300);
  RecordingWindow window;
  PreferencesData snapshot(&window, nullptr);
  EXPECT_TRUE(snapshot.IsPlugIn());
  EXPECT_EQ(snapshot.window_warnings, PreferencesData::kWarningsMixed);
  EXPECT_EQ(snapshot.browser_width, 300);
  EXPECT_TRUE(snapshot.browser_shown);
  snapshot.responsiveness = 1;
  snapshot.browser_shown = false;
  snapshot.tooltips = false;
  snapshot.exit_dirty = false;
  EXPECT_TRUE(snapshot.Apply());
  EXPECT_EQ(window.tooltips, 0);
  EXPECT_EQ(window.period, 500);
  EXPECT_EQ(ReadInt("VSplitter"), -300);
  // Mixed warnings are left as they were.
  bool small = false;
  bool large = true;
  VekRegistry::GetWarnWindowTooSmall(small);
  VekRegistry::GetWarnWindowTooLarge(large);
  EXPECT_TRUE(small);
  EXPECT_FALSE(large);
  bool exit_dirty = true;
  VekRegistry::GetExitDirty(exit_dirty);
  EXPECT_FALSE(exit_dirty);
  // Both warnings switched together.
  PreferencesData again(nullptr, nullptr);
  again.window_warnings = PreferencesData::kWarningsOff;
  again.Apply();
  VekRegistry::GetWarnWindowTooSmall(small);
  EXPECT_FALSE(small);
}

}  // namespace
