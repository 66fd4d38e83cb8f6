/*
 * Exercises a settings store in which values are read from a registry hive into a cache, changed
 * there, and written back as text by a save. The fixture sets up a registry object under a product
 * key of its own, and the free functions and static calls find that object through kiv_registry().
 * Store writes past the cache, so it has to run before the first read of a name to have an effect
 * on the getters. The test without the fixture needs every earlier registry object to be gone.
 */
#include "kiv/services/kiv_registry.h"

#include <gtest/gtest.h>

#include <string>

#include "kiv/services/audio_port_mgr_registry.h"
#include "kiv/services/kiv_clock.h"
#include "kiv/services/kiv_names.h"
#include "kiv/platform/kiv_platform_services.h"
#include "tests/support/registry_cleanup.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// A registry object with a product key of its own, removed again at the end of the test.
class KivRegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    // Skips the prefix's leading underscore and takes its first eight hex digits, so that separate
    // runs do not meet in the same key.
    product_ = "LyrantTest" + kiv_make_uuid_prefix().substr(1, 8);
    ASSERT_TRUE(registry_.Init("Lyrant", product_, "1.0", "", "", ".lxf", "lyrant-exchange-file"));
  }

  // Runs even when an assertion ends the test early, so the test keys do not pile up on the
  // machine.
  void TearDown() override { remove_test_product_keys(product_); }

  // Stores a text value as another program (or an earlier session) would have.
  void Store(int hive, const std::string& name, const std::string& text) {
    KivRegistryKey* key = kiv_platform_registry_open(hive, registry_.ProductKeyPath(),
                                                     KivRegistryAccess::CreateAll);
    // A failure here leaves only this helper; the calling test goes on without the stored value.
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(kiv_platform_registry_write_text(key, name, text));
    kiv_platform_registry_close(key);
  }

  std::string product_;
  AudioPortMgrRegistry registry_;  // a host's registry: the toolkit's store with a section
};

TEST_F(KivRegistryTest, IdentityAndKey) {
  EXPECT_EQ(kiv_registry(), &registry_);
  // The path is built from the product key and the version; the application name given first to
  // Init plays no part in it.
  EXPECT_EQ(registry_.ProductKeyPath(), "software\\Orvanel\\" + product_ + "\\1.0");
  EXPECT_EQ(kiv_app_name(), "Lyrant");
  EXPECT_EQ(kiv_registry_product_key(), product_);
  EXPECT_EQ(kiv_registry_version_key(), "1.0");
  EXPECT_EQ(kiv_exchange_extension(), ".lxf");
  EXPECT_EQ(kiv_exchange_source(), "lyrant-exchange-file");
}

TEST_F(KivRegistryTest, BooleansAcceptTheirSpellingsOnly) {
  const struct {
    const char* text;
    bool has_value;
    bool value;
  } cases[] = {{"Yes", true, true},  {"TRUE", true, true},  {"1", true, true},
               {"no", true, false}, {"False", true, false}, {"0", true, false},
               {"01", false, false}, {"", false, false},    {"on", false, false}};
  for (const auto& c : cases) {
    // Each spelling gets a name of its own, because a value once read stays cached and would
    // answer for the next spelling too.
    const std::string name = std::string("Flag_") + c.text;
    Store(kKivHiveCurrentUser, name, c.text);
    // Starts as the opposite of the expected value, so a getter that reports success without
    // writing its result is caught.
    bool value = !c.value;
    EXPECT_EQ(registry_.GetBool(kKivHiveCurrentUser, name, value), c.has_value) << c.text;
    if (c.has_value) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST_F(KivRegistryTest, NamedValuesFallBackToTheirDefaults) {
  // Each stored text is unusable in its own way: 40 voices and channel 0 are refused, and "01" is
  // no spelling of a boolean. The getters still return true and deliver 8, 1 and true. The
  // tooltips setting is not stored at all and also reads as true.
  Store(kKivHiveCurrentUser, "Polyphony", "40");
  Store(kKivHiveCurrentUser, "Midi_Channel", "0");
  Store(kKivHiveCurrentUser, "Omni_Mode", "01");
  int voices = 0, channel = 0;
  bool omni = false, tooltips = false;
  EXPECT_TRUE(kiv_get_polyphony(voices));
  EXPECT_EQ(voices, 8);
  EXPECT_TRUE(kiv_get_midi_channel(channel));
  EXPECT_EQ(channel, 1);
  EXPECT_TRUE(kiv_get_omni_mode(omni));
  EXPECT_TRUE(omni);
  EXPECT_TRUE(kiv_get_enable_tooltips(tooltips));
  EXPECT_TRUE(tooltips);

  // The setter reports success for 33, yet the next read gives the default of 8. Success therefore
  // does not promise that the value comes back; 12 does.
  EXPECT_TRUE(kiv_set_polyphony(33));
  EXPECT_TRUE(kiv_get_polyphony(voices));
  EXPECT_EQ(voices, 8);
  EXPECT_TRUE(kiv_set_polyphony(12));
  EXPECT_TRUE(kiv_set_midi_channel(16));
  EXPECT_TRUE(kiv_set_enable_tooltips(false));
  EXPECT_TRUE(kiv_get_polyphony(voices));
  EXPECT_TRUE(kiv_get_midi_channel(channel));
  EXPECT_TRUE(kiv_get_enable_tooltips(tooltips));
  EXPECT_EQ(voices, 12);
  EXPECT_EQ(channel, 16);
  EXPECT_FALSE(tooltips);
}

TEST_F(KivRegistryTest, IntegersReadTheirLeadingDigits) {
  Store(kKivHiveCurrentUser, "Width", "12abc");
  Store(kKivHiveCurrentUser, "Huge", "99999999999");
  int value = 0;
  EXPECT_TRUE(registry_.GetInt(kKivHiveCurrentUser, "Width", value));
  EXPECT_EQ(value, 12);
  // A number too large for an int stops at the largest one and does not wrap around or fail.
  EXPECT_TRUE(registry_.GetInt(kKivHiveCurrentUser, "Huge", value));
  EXPECT_EQ(value, 2147483647);
  // A missing value leaves the caller's variable as it was, so a default can be put there
  // beforehand.
  value = 5;
  EXPECT_FALSE(registry_.GetInt(kKivHiveCurrentUser, "Missing", value));
  EXPECT_EQ(value, 5);
}

TEST_F(KivRegistryTest, SettersTouchOnlyTheCacheUntilSaved) {
  EXPECT_TRUE(registry_.SetString(kKivHiveCurrentUser, "Name", "cached"));
  std::string text;
  EXPECT_TRUE(registry_.GetString(kKivHiveCurrentUser, "Name", text));
  EXPECT_EQ(text, "cached");
  // ReadValue asks the registry itself and not the cache, which makes it the way to see what has
  // really been written.
  EXPECT_FALSE(registry_.ReadValue(kKivHiveCurrentUser, "Name", text));  // not written yet

  // A read value is cached: later changes in the registry do not reach the getter.
  Store(kKivHiveCurrentUser, "Other", "first");
  EXPECT_TRUE(registry_.GetString(kKivHiveCurrentUser, "Other", text));
  Store(kKivHiveCurrentUser, "Other", "second");
  EXPECT_TRUE(registry_.GetString(kKivHiveCurrentUser, "Other", text));
  EXPECT_EQ(text, "first");
}

TEST_F(KivRegistryTest, SaveWritesTheCurrentUsersCacheAsText) {
  registry_.SetString(kKivHiveCurrentUser, "Name", "Caf\xE9");
  registry_.SetBool(kKivHiveCurrentUser, "Flag", false);
  kiv_set_polyphony(8);
  // This value reaches the cache but not the registry: saving covers the current user's hive
  // alone.
  registry_.SetString(kKivHiveLocalMachine, "NotWritten", "x");
  ASSERT_TRUE(kiv_registry_save());
  std::string text;
  EXPECT_TRUE(registry_.ReadValue(kKivHiveCurrentUser, "Name", text));
  EXPECT_EQ(text, "Caf\xE9");
  EXPECT_TRUE(registry_.ReadValue(kKivHiveCurrentUser, "Flag", text));
  EXPECT_EQ(text, "false");
  EXPECT_TRUE(registry_.ReadValue(kKivHiveCurrentUser, "Polyphony", text));
  EXPECT_EQ(text, "8");
  EXPECT_FALSE(registry_.ReadValue(kKivHiveLocalMachine, "NotWritten", text));
#ifdef _WIN32
  // Stored as REG_SZ with the terminating zero, in the 32-bit view.
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, registry_.ProductKeyPath().c_str(), 0,
                          KEY_READ | KEY_WOW64_32KEY, &key),
            ERROR_SUCCESS);
  char data[16];
  DWORD type = 0, size = sizeof data;
  ASSERT_EQ(RegQueryValueExA(key, "Polyphony", nullptr, &type, reinterpret_cast<BYTE*>(data), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_SZ));
  // The stored size counts the terminating zero: one digit and the zero make two bytes.
  EXPECT_EQ(size, 2u);
  // The explicit length keeps the zero in the comparison; without it the expected string would end
  // after the digit.
  EXPECT_EQ(std::string(data, 2), std::string("8\0", 2));
  RegCloseKey(key);
#endif
}

TEST_F(KivRegistryTest, AudioDefaultGoesThroughTheSection) {
  std::string port;
  EXPECT_FALSE(AudioPortMgrRegistry::GetAudioDefault(port));
  EXPECT_TRUE(AudioPortMgrRegistry::SetAudioDefault("Primary Sound Driver"));
  EXPECT_TRUE(AudioPortMgrRegistry::GetAudioDefault(port));
  EXPECT_EQ(port, "Primary Sound Driver");
}

TEST_F(KivRegistryTest, InstallationPathFromTheLocalMachine) {
  Store(kKivHiveLocalMachine, "installation_path", "C:\\Lyrant");
  std::string folder;
  EXPECT_TRUE(kiv_installation_path(folder));
  EXPECT_EQ(folder, "C:\\Lyrant");
  // This folder is derived from the installation path, so it needs no stored value of its own.
  EXPECT_TRUE(kiv_scala_folder(folder));
  EXPECT_EQ(folder, std::string("C:\\Lyrant") + kKivPathSeparator + "Scala");
}

TEST_F(KivRegistryTest, AppDataFolderNamesTheProduct) {
  std::string folder;
  ASSERT_TRUE(kiv_app_data_folder(folder));
  const std::string tail = std::string(1, kKivPathSeparator) + "Orvanel" + kKivPathSeparator + "Lyrant 1.0";
  // Guards the subtraction below: with a shorter folder the unsigned difference would wrap round
  // and substr would throw.
  ASSERT_GT(folder.size(), tail.size());
  EXPECT_EQ(folder.substr(folder.size() - tail.size()), tail);
}

TEST(KivRegistryWithout, FunctionsGiveDefaults) {
  ASSERT_EQ(kiv_registry(), nullptr);
  // Without a registry the getters differ: tooltips succeeds with true, the channel fails and
  // leaves the caller's 7 alone, and polyphony fails but still delivers 8.
  bool tooltips = false;
  EXPECT_TRUE(kiv_get_enable_tooltips(tooltips));
  EXPECT_TRUE(tooltips);
  int channel = 7, voices = 0;
  EXPECT_FALSE(kiv_get_midi_channel(channel));
  EXPECT_EQ(channel, 7);
  EXPECT_FALSE(kiv_get_polyphony(voices));
  EXPECT_EQ(voices, 8);
  EXPECT_FALSE(kiv_registry_save());
  EXPECT_EQ(kiv_app_name(), "");
  std::string port;
  EXPECT_FALSE(AudioPortMgrRegistry::SetAudioDefault("x"));
  KivRegistry plain;  // a registry without the audio section
  EXPECT_FALSE(AudioPortMgrRegistry::SetAudioDefault("x"));
  EXPECT_FALSE(AudioPortMgrRegistry::GetAudioDefault(port));
}

#ifdef _WIN32
TEST_F(KivRegistryTest, NumberValuesCountAsMissing) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, registry_.ProductKeyPath().c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // As text, 12 would be an accepted polyphony, so the answer of 8 below shows that the value's
  // type rules it out.
  const DWORD number = 12;
  RegSetValueExA(key, "Polyphony", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(key);
  int value = 0;
  EXPECT_FALSE(registry_.GetInt(kKivHiveCurrentUser, "Polyphony", value));
  EXPECT_TRUE(kiv_get_polyphony(value));
  EXPECT_EQ(value, 8);
}

TEST_F(KivRegistryTest, InstallationPathFallsBackToTheModuleFolder) {
  // Module X\Name.exe gives X\Name when that folder exists.
  char module[MAX_PATH];
  // Cutting off the four characters of ".exe" needs a longer path than that.
  ASSERT_GT(GetModuleFileNameA(nullptr, module, sizeof module), 4u);
  std::string expected(module);
  expected.resize(expected.size() - 4);
  kiv_set_instance(GetModuleHandleA(nullptr));
  std::string folder;
  // Clears a folder left by an interrupted run, which would make the next expectation fail. The
  // call simply fails when there is none.
  RemoveDirectoryA(expected.c_str());
  EXPECT_FALSE(kiv_installation_path(folder));
  ASSERT_TRUE(CreateDirectoryA(expected.c_str(), nullptr));
  EXPECT_TRUE(kiv_installation_path(folder));
  EXPECT_EQ(folder, expected);
  RemoveDirectoryA(expected.c_str());
  // The instance is shared by the process, so it is cleared to keep this fallback from answering
  // in later tests.
  kiv_set_instance(nullptr);
}
#endif

}  // namespace
