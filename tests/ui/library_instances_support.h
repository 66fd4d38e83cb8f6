#pragma once
// What the tests of several instances on one library share with their helper program, which
// plays another process: starting an instance and hearing whether it plays, and an interaction
// that several threads may show boxes through at once.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/running_process.h"
#include "tests/support/scripted_interaction.h"
#include "tests/support/temp_folder.h"
#include "tests/vek/lyrant_headless_vek.h"

// Records the boxes that instances on several threads show (and answers them all Cancel).
class SharedInteraction : public ScriptedInteraction {
 public:
  KivAnswer ShowMessageBox(KivWindowHandle owner, const std::string& text,
                           const std::string& caption, KivBoxIcon icon,
                           KivBoxButtons buttons) override {
    if (while_shown) while_shown(text);  // as a user takes a while to read a box
    std::lock_guard<std::mutex> lock(mutex_);
    return ScriptedInteraction::ShowMessageBox(owner, text, caption, icon, buttons);
  }
  std::vector<std::string> TakeTexts() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> texts = Texts();
    boxes.clear();
    return texts;
  }

  // Runs while a box is shown, on the thread that shows it (set it before the instances start).
  std::function<void(const std::string& text)> while_shown;

 private:
  std::mutex mutex_;
};

// The loudest sample of a chord the started instance plays (0 when it plays nothing).
float play_chord(LyrantHeadlessVek& vek);

// An instance started on the library of the current identity: whether it started and plays.
struct InstanceRun {
  bool started = false;
  float peak = 0;
  bool Plays() const { return started && peak > 0.01f; }
};
InstanceRun start_and_play(LyrantHeadlessVek& vek);

// One of the helper program's library actions on the library file, opened as an instance opens
// it (see library_instance_helper.cpp): 0 when it worked, 1 when it failed (the reason printed),
// 2 for an action it does not know.
int run_library_action(const std::string& path, const std::vector<std::string>& args);

// The helper program's path (library_instance_helper.cpp).
inline std::string library_instance_helper_path() { return LYRANT_LIBRARY_INSTANCE_HELPER; }

// Another instance on the library file: a connection of its own on a thread of this process, or
// the helper program in a process of its own. Both run the same library actions.
class OtherInstance {
 public:
  enum Form { kInThisProcess, kInAnotherProcess };

  // Both forms, for a test of each, and the test's name of a form.
  static auto Forms() { return ::testing::Values(kInThisProcess, kInAnotherProcess); }
  static std::string FormName(const ::testing::TestParamInfo<Form>& form) {
    return form.param == kInThisProcess ? "InThisProcess" : "InAnotherProcess";
  }

  OtherInstance(Form form, std::string path) : form_(form), path_(std::move(path)) {}
  ~OtherInstance() { EndHold(); }

  // Runs the action to its end; its result (0 when it worked).
  int Run(const std::vector<std::string>& action) {
    if (form_ == kInThisProcess) return run_library_action(path_, action);
    RunningProcess process(library_instance_helper_path(), Arguments(action), outputs_.File("run.txt"));
    const int result = process.Wait();
    if (result != 0) ADD_FAILURE() << process.Output();
    return result;
  }

  // Starts holding the file ("hold-write" or "hold-read") for the time and returns once it
  // holds it.
  void Hold(const std::string& hold, int milliseconds) {
    const std::string mark = outputs_.File("held" + std::to_string(++holds_));
    const std::vector<std::string> action{hold, std::to_string(milliseconds), mark};
    if (form_ == kInThisProcess) {
      thread_ = std::thread([this, action] { hold_result_ = run_library_action(path_, action); });
    } else {
      process_ = std::make_unique<RunningProcess>(library_instance_helper_path(), Arguments(action),
                                                  outputs_.File("hold.txt"));
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(mark) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(std::filesystem::exists(mark)) << "the other instance never held the file";
  }

  // Waits for the hold to end; its result.
  int EndHold() {
    if (thread_.joinable()) thread_.join();
    if (process_) {
      hold_result_ = process_->Wait();
      if (hold_result_ != 0) ADD_FAILURE() << process_->Output();
      process_.reset();
    }
    return hold_result_;
  }

 private:
  std::vector<std::string> Arguments(const std::vector<std::string>& action) const {
    std::vector<std::string> arguments{"library", path_};
    arguments.insert(arguments.end(), action.begin(), action.end());
    return arguments;
  }

  Form form_;
  std::string path_;
  TempFolder outputs_;
  int holds_ = 0;
  std::thread thread_;
  std::unique_ptr<RunningProcess> process_;
  int hold_result_ = 0;
};

