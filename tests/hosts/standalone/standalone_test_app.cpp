#include "tests/hosts/standalone/standalone_test_app.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <new>
#include <thread>

#include "kiv/platform/kiv_platform_services.h"
#include "kiv/services/kiv_names.h"
#include "kiv/services/kiv_synth_queue.h"
#include "tests/support/registry_cleanup.h"
#include "ui/sprites/lyrant_sprites.h"
#include "vek/lyrant_document.h"

#ifdef _WIN32
#include "hosts/standalone/lyrant_window_standalone.h"
#endif

StandaloneTestRegistry::StandaloneTestRegistry(const std::string& unique,
                                               const std::string& installation)
    : PrepatchedStandaloneRegistry("LyrantTest" + unique, "LyrantTestKey" + unique),
      unique_(unique) {
  if (installation.empty()) return;
  KivRegistryKey* key = kiv_platform_registry_open(kKivHiveLocalMachine, ProductKeyPath(),
                                                   KivRegistryAccess::CreateAll);
  if (key) {
    kiv_platform_registry_write_text(key, "InstallationPath", installation);
    kiv_platform_registry_close(key);
  }
}

StandaloneTestRegistry::~StandaloneTestRegistry() {
  if (keep_) return;
  std::string folder;
  if (kiv_app_data_folder(folder)) {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::u8path(folder), ignored);
  }
  remove_test_product_keys("LyrantTestKey" + unique_);
}

std::string StandaloneTestRegistry::NewUnique() { return kiv_make_uuid_prefix().substr(1, 8); }

std::string StandaloneTestRegistry::DefaultInstallation() {
#ifdef LYRANT_FACTORY_INSTALLATION
  return LYRANT_FACTORY_INSTALLATION;
#else
  return std::string();
#endif
}

std::string StandaloneTestRegistry::UserLibraryPath() const {
  std::string path;
  VekRegistry::GetUserDatabasePath(path);
  return path;
}

SynthDocument* TestStandalone::CreateDocument() {
  auto* document = new (std::nothrow) LyrantDocument();
  if (document) document->SetSynthSeed(seed);
  return document;
}

TestStandalone::~TestStandalone() {
  CloseMainWindow();
  LyrantSprites::ReleaseInstance();
}

VekWindowStandalone* TestStandalone::CreateMainWindow() {
#ifdef _WIN32
  return new (std::nothrow) LyrantWindowStandalone(this);
#else
  return nullptr;
#endif
}

void TestStandalone::OnProgramChange(int channel, int program) {
  program_changes.emplace_back(channel, program);
  VekStandalone::OnProgramChange(channel, program);
}

void TestStandalone::Play(std::vector<ScriptedMidiMessage> script, long last_block,
                          KivSynthQueue* queue, const t_message& last) {
  script_ = std::move(script);
  last_block_ = last_block;
  last_queue_ = queue;
  last_ = last;
  script_block_.store(0);
  held_.store(false);  // hands the script to the audio thread
}

void TestStandalone::Record(size_t frames) {
  // Before Play hands the script over: the audio thread renders silence until then.
  for (std::vector<float>& channel : recorded_) channel.assign(frames, 0.0f);
  recorded_frames_ = 0;
}

bool TestStandalone::WaitForScriptBlock(long block) const {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (script_block_.load() < block) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool TestStandalone::ProcessAudio(intptr_t first_argument, int frame_count, float** outputs) {
  if (held_.load()) {
    for (int channel = 0; channel < 2 && outputs && frame_count > 0; ++channel) {
      if (outputs[channel]) std::fill_n(outputs[channel], frame_count, 0.0f);
    }
    return true;
  }
  const long block = script_block_.load();
  for (const ScriptedMidiMessage& message : script_) {
    if (message.block != block) continue;
    GetMidiInputPortManager().QueueEvent(
        t_midi_event{0, message.bytes[0], message.bytes[1], message.bytes[2]});
  }
  if (block == last_block_ && last_queue_) last_queue_->Push(last_);
  const bool rendered = VekStandalone::ProcessAudio(first_argument, frame_count, outputs);
  if (outputs && frame_count > 0) {
    const size_t count =
        std::min(static_cast<size_t>(frame_count), recorded_[0].size() - recorded_frames_);
    for (int channel = 0; channel < 2; ++channel) {
      if (outputs[channel]) {
        std::copy_n(outputs[channel], count, recorded_[channel].begin() + recorded_frames_);
      }
    }
    recorded_frames_ += count;
  }
  float peak = peak_.load();
  for (int channel = 0; channel < 2 && outputs; ++channel) {
    for (int i = 0; outputs[channel] && i < frame_count; ++i) {
      peak = std::max(peak, std::fabs(outputs[channel][i]));
    }
  }
  peak_.store(peak);  // one writer: the audio thread
  script_block_.store(block + 1);
  return rendered;
}
