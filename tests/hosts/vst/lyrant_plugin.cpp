#include "tests/hosts/vst/lyrant_plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#ifdef _WIN32
#include <windows.h>

#include "hosts/vst/vst_plugin_main.h"
#include "tools/vst_host/vst_plugin_library.h"
#else
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "hosts/vst/vst_plugin_main.h"
#include "kiv/platform/kiv_platform_services.h"
#include "vek/prepatched_registry.h"
#endif

#ifdef _WIN32
namespace {
// A byte of a file in the temporary folder, locked shared by every test process that uses the
// plug-in and alone by one that changes the profile. A process that ends lets go of it.
class ProfileLock {
 public:
  ProfileLock() {
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof folder, folder);
    const std::string path = std::string(folder) + "lyrant-vst-profile.lock";
    file_ = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) ADD_FAILURE() << "cannot open " << path;
  }
  void Hold(bool alone) {
    Release();
    OVERLAPPED at = {};
    held_ = file_ != INVALID_HANDLE_VALUE &&
            LockFileEx(file_, alone ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, 1, 0, &at);
  }
  bool IsHeld() const { return held_; }
  void Release() {
    OVERLAPPED at = {};
    if (held_) UnlockFileEx(file_, 0, 1, 0, &at);
    held_ = false;
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  bool held_ = false;
};

ProfileLock& TheProfileLock() {
  static ProfileLock* lock = new ProfileLock();
  return *lock;
}
}  // namespace

LyrantProfileAlone::LyrantProfileAlone() { TheProfileLock().Hold(true); }

LyrantProfileAlone::~LyrantProfileAlone() { TheProfileLock().Hold(false); }

VstPluginEntryProc lyrant_plugin_entry(std::string* error) {
  if (!TheProfileLock().IsHeld()) TheProfileLock().Hold(false);
#ifdef LYRANT_VST_LINKED_IN
  // The effect is linked into the test program, which finds the shipped library in the folder of
  // its own name beside it, as the plug-in file does.
  return VSTPluginMain;
#else
  static VstPluginLibrary* library = [] {
    VstPluginLibrary* loaded = new VstPluginLibrary();
    std::string why;
    if (!loaded->Load(LYRANT_VST_PLUGIN, &why)) ADD_FAILURE() << why;
    return loaded;
  }();
  if (!library->GetEntry()) *error = "LyrantVst.dll did not load";
  return library->GetEntry();
#endif
}
#else
namespace {
// The native build's stand-in for an installation: a fresh profile for this test program, and
// the build tree's shipped library as the installed one.
void PrepareNativeInstallation() {
  const std::string home = ::testing::TempDir() + "lyrant-vst-home-" + std::to_string(getpid());
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  std::filesystem::create_directories(home, ignored);
  setenv("LYRANT_HOME", home.c_str(), 1);
  const std::string product_key =
      std::string("software\\Orvanel\\") + kVekProductKey + "\\" + kVekVersionKey;
  if (KivRegistryKey* key = kiv_platform_registry_open(kKivHiveLocalMachine, product_key,
                                                       KivRegistryAccess::CreateAll)) {
    kiv_platform_registry_write_text(key, "InstallationPath", LYRANT_FACTORY_INSTALLATION);
    kiv_platform_registry_close(key);
  }
}
}  // namespace

VstPluginEntryProc lyrant_plugin_entry(std::string* error) {
  static const bool prepared = (PrepareNativeInstallation(), true);
  (void)prepared;
  return VSTPluginMain;
}
#endif

std::unique_ptr<VstHostedEffect> lyrant_plugin_create() {
  std::string error;
  VstPluginEntryProc entry = lyrant_plugin_entry(&error);
  if (!entry) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  std::unique_ptr<VstHostedEffect> effect = VstHostedEffect::Create(entry, &error);
  if (!effect) ADD_FAILURE() << error;
  return effect;
}

std::unique_ptr<VstHostedEffect> lyrant_plugin_start(double sample_rate, int block_size) {
  std::unique_ptr<VstHostedEffect> effect = lyrant_plugin_create();
  if (!effect) return nullptr;
  effect->Open();
  effect->SetSampleRate(sample_rate);
  effect->SetBlockSize(block_size);
  effect->Resume();
  return effect;
}

std::vector<uint8_t> lyrant_state_with_volume_on_controller_7(const std::string& programs) {
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<vek-state version=\"3\" midi-channel=\"1\" omni-mode=\"true\" polyphony=\"32\">\n"
      "<document type=\"lyrant\" version=\"2\">\n<midilink></midilink>\n"
      "<midilink_name>Volume on 7</midilink_name>\n"
      "<midilink_source>{ pm\n  Volume 1 1 7 0 1\n}\n</midilink_source>\n</document>\n"
      "<vek-midi-bank current-program=\"1\">\n" +
      programs + "</vek-midi-bank>\n</vek-state>\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

void lyrant_render(VstHostedEffect& effect, int blocks, int block_size, Stereo* out) {
  std::vector<float> left(static_cast<size_t>(block_size)), right(static_cast<size_t>(block_size));
  for (int block = 0; block < blocks; ++block) {
    effect.RenderBlock(block_size, left.data(), right.data());
    out->left.insert(out->left.end(), left.begin(), left.end());
    out->right.insert(out->right.end(), right.begin(), right.end());
  }
}

float lyrant_peak(const Stereo& sound, size_t from) {
  float peak = 0.0f;
  for (size_t i = from; i < sound.left.size(); ++i) {
    peak = std::max({peak, std::fabs(sound.left[i]), std::fabs(sound.right[i])});
  }
  return peak;
}
