// Several instances on the one library file of the user's profile, as a host that loads a song
// with several instances meets them, or the standalone program beside a host: starting together,
// writing together and reading while another writes. Each case runs with two instances in this
// process and with other processes (the helper program) on the same file.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kiv/services/kiv_registry.h"
#include "library/vek_db.h"
#include "library/vek_db_tree.h"
#include "library/vek_db_user_config.h"
#include "tests/support/running_process.h"
#include "tests/support/temp_folder.h"
#include "tests/ui/library_instances_support.h"
#include "vek/vek_registry.h"

namespace {

// Lets the threads go at the same moment.
class StartLine {
 public:
  explicit StartLine(int count) : waiting_(count) {}
  void Arrive() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (--waiting_ == 0) {
      ready_.notify_all();
    } else {
      ready_.wait(lock, [this] { return waiting_ == 0; });
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  int waiting_;
};

// The library of the identity as a previous run left it, without the program bank's text, which
// the next start puts back. (A first run installs the library, registers the instrument's
// modules and stores the bank's text.)
void RunOnce() {
  LyrantHeadlessVek vek;
  ASSERT_TRUE(vek.StartInstrument());
  vek.Shutdown();
}

void ForgetBankText(TestRegistry& registry) {
  RunOnce();
  VekDb db(registry.UserLibraryPath());
  db.UserConfigs().DeleteById(VekDbUserConfigTable::kMidiBankType);
}

struct StartCase {
  const char* name;
  std::function<void(TestRegistry&)> prepare;
};

const std::vector<StartCase>& StartCases() {
  static const std::vector<StartCase> cases = {
      {"a first run", [](TestRegistry&) {}},
      {"a library without the program bank's text", ForgetBankText},
  };
  return cases;
}

std::string HelperPath() { return LYRANT_LIBRARY_INSTANCE_HELPER; }

// ---- point: every instance of a song plays

TEST(LibraryInstances, InstancesStartingTogetherInOneProcessAllPlay) {
  constexpr int kRounds = 3;
  constexpr int kInstances = 3;
  for (const StartCase& start : StartCases()) {
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(std::string(start.name) + ", round " + std::to_string(round));
      TestRegistry registry;
      SharedInteraction boxes;
      start.prepare(registry);
      std::vector<std::unique_ptr<LyrantHeadlessVek>> instances;
      for (int i = 0; i < kInstances; ++i) instances.push_back(std::make_unique<LyrantHeadlessVek>());
      std::vector<InstanceRun> runs(kInstances);
      StartLine line(kInstances);
      std::vector<std::thread> threads;
      for (int i = 0; i < kInstances; ++i) {
        threads.emplace_back([&, i] {
          line.Arrive();
          runs[static_cast<size_t>(i)].started = instances[static_cast<size_t>(i)]->StartInstrument();
        });
      }
      for (std::thread& thread : threads) thread.join();
      for (int i = 0; i < kInstances; ++i) {
        if (runs[static_cast<size_t>(i)].started) {
          runs[static_cast<size_t>(i)].peak = play_chord(*instances[static_cast<size_t>(i)]);
        }
        EXPECT_TRUE(runs[static_cast<size_t>(i)].Plays()) << "instance " << i;
        instances[static_cast<size_t>(i)]->Shutdown();
      }
      EXPECT_EQ(boxes.TakeTexts(), std::vector<std::string>());
      if (HasFailure()) return;
    }
  }
}

TEST(LibraryInstances, ProcessesStartingTogetherAllPlay) {
  constexpr int kRounds = 2;
  constexpr int kProcesses = 3;
  for (const StartCase& start : StartCases()) {
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(std::string(start.name) + ", round " + std::to_string(round));
      TestRegistry registry;
      TempFolder outputs;
      start.prepare(registry);
      std::vector<std::unique_ptr<RunningProcess>> processes;
      for (int i = 0; i < kProcesses; ++i) {
        processes.push_back(std::make_unique<RunningProcess>(
            HelperPath(), std::vector<std::string>{"start", registry.ApplicationName(),
                                                   registry.ProductKey()},
            outputs.File("instance" + std::to_string(i) + ".txt")));
      }
      for (auto& process : processes) {
        ASSERT_TRUE(process->Started());
        EXPECT_EQ(process->Wait(), 0) << process->Output();
      }
      if (HasFailure()) return;
    }
  }
}

}  // namespace
