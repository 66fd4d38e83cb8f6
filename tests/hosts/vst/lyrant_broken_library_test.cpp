// A user whose library file is broken (here: cut to 0 bytes) opens a project: the effect cannot
// start, but it shows nobody a box from inside the host's calls, keeps the project's state as
// the host handed it, hands it back unchanged, and leaves the library file as it found it.
// Under Wine through the plug-in file, holding the shared user profile alone and closing any
// box that would appear; natively linked in, with a profile of its own and the toolkit's
// interaction hook counting boxes.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>

#include "tests/hosts/vst/lyrant_plugin.h"
#else
#include <unistd.h>

#include <cstdlib>

#include "hosts/vst/vst_plugin_main.h"
#include "tests/support/scripted_interaction.h"
#endif

#include "tools/vst_host/vst_hosted_effect.h"

namespace {

// The user's library of the plug-in: "Lyrant.qdb" in "Orvanel\Lyrant 1.0" of the profile's
// application data.
std::filesystem::path UserLibrary(const std::filesystem::path& app_data) {
  return app_data / "Orvanel" / "Lyrant 1.0" / "Lyrant.qdb";
}

// Opens an effect on the broken library and checks what the host gets; `boxes` counts the boxes
// shown so far.
void CheckAnEffectThatCannotStart(const std::function<std::unique_ptr<VstHostedEffect>()>& make,
                                  const std::function<int()>& boxes) {
  std::unique_ptr<VstHostedEffect> effect = make();
  ASSERT_TRUE(effect);
  effect->Open();
  effect->SetSampleRate(44100);
  effect->SetBlockSize(256);
  effect->Resume();
  EXPECT_EQ(boxes(), 0) << "a box from inside the host's call";

  // The project's state, whatever it holds, comes back as the host gave it.
  const std::string text = "KIVZ 9          a project's state this effect cannot read now";
  const std::vector<uint8_t> state(text.begin(), text.end());
  EXPECT_EQ(effect->GetChunk(), std::vector<uint8_t>()) << "no state before the host gave one";
  effect->SetChunk(state);
  EXPECT_EQ(effect->GetChunk(), state);
  EXPECT_EQ(effect->GetChunk(true), state);
  std::vector<float> left(256, 1.0f), right(256, 1.0f);
  effect->RenderBlock(256, left.data(), right.data());
  EXPECT_EQ(left, std::vector<float>(256, 0.0f));
  effect->Close();
  EXPECT_EQ(boxes(), 0);
}

#ifdef _WIN32
// Closes every dialog box of this process as soon as it shows, and counts them.
class BoxWatcher {
 public:
  BoxWatcher() : thread_([this] { Watch(); }) {}
  ~BoxWatcher() {
    done_.store(true);
    thread_.join();
  }
  int Count() const { return count_.load(); }

 private:
  static BOOL CALLBACK Visit(HWND window, LPARAM self) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (process == GetCurrentProcessId() && std::string(name) == "#32770" &&
        IsWindowVisible(window)) {
      reinterpret_cast<BoxWatcher*>(self)->count_.fetch_add(1);
      PostMessageA(window, WM_CLOSE, 0, 0);
    }
    return TRUE;
  }
  void Watch() {
    while (!done_.load()) {
      EnumWindows(&BoxWatcher::Visit, reinterpret_cast<LPARAM>(this));
      Sleep(20);
    }
  }
  std::atomic<bool> done_{false};
  std::atomic<int> count_{0};
  std::thread thread_;
};

TEST(LyrantBrokenLibraryTest, AnEffectThatCannotStartKeepsTheProjectsStateAndShowsNothing) {
  LyrantProfileAlone alone;
  char app_data[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, app_data, CSIDL_APPDATA, TRUE));
  const std::filesystem::path library = UserLibrary(app_data);
  std::filesystem::create_directories(library.parent_path());
  // The user's library as it was goes back afterwards.
  std::vector<char> kept;
  const bool existed = std::filesystem::exists(library);
  if (existed) {
    std::ifstream in(library, std::ios::binary);
    kept.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::ofstream(library, std::ios::binary | std::ios::trunc).close();
  const auto written = std::filesystem::last_write_time(library);
  {
    BoxWatcher watcher;
    CheckAnEffectThatCannotStart(lyrant_plugin_create, [&] { return watcher.Count(); });
  }
  EXPECT_EQ(std::filesystem::file_size(library), 0u);
  EXPECT_EQ(std::filesystem::last_write_time(library), written);
  if (existed) {
    std::ofstream(library, std::ios::binary | std::ios::trunc).write(kept.data(), kept.size());
  } else {
    std::filesystem::remove(library);
  }
}
#else
TEST(LyrantBrokenLibraryTest, AnEffectThatCannotStartKeepsTheProjectsStateAndShowsNothing) {
  const std::filesystem::path home =
      ::testing::TempDir() + "lyrant-broken-library-" + std::to_string(getpid());
  const std::filesystem::path library = UserLibrary(home / "AppData");
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(library.parent_path());
  std::ofstream(library, std::ios::binary).close();
  const auto written = std::filesystem::last_write_time(library);
  setenv("LYRANT_HOME", home.c_str(), 1);
  ScriptedInteraction boxes;
  CheckAnEffectThatCannotStart(
      [] {
        std::string error;
        std::unique_ptr<VstHostedEffect> effect = VstHostedEffect::Create(VSTPluginMain, &error);
        if (!effect) ADD_FAILURE() << error;
        return effect;
      },
      [&] { return static_cast<int>(boxes.boxes.size()); });
  EXPECT_EQ(std::filesystem::file_size(library), 0u);
  EXPECT_EQ(std::filesystem::last_write_time(library), written);
  std::filesystem::remove_all(home);
}
#endif

}  // namespace
