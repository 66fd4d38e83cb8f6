#pragma once
// What the tests of several instances on one library share with their helper program, which
// plays another process: starting an instance and hearing whether it plays, and an interaction
// that several threads may show boxes through at once.

#include <mutex>
#include <string>
#include <vector>

#include "tests/support/scripted_interaction.h"
#include "tests/vek/lyrant_headless_vek.h"

// Records the boxes that instances on several threads show (and answers them all Cancel).
class SharedInteraction : public ScriptedInteraction {
 public:
  KivAnswer ShowMessageBox(KivWindowHandle owner, const std::string& text,
                           const std::string& caption, KivBoxIcon icon,
                           KivBoxButtons buttons) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return ScriptedInteraction::ShowMessageBox(owner, text, caption, icon, buttons);
  }
  std::vector<std::string> TakeTexts() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> texts = Texts();
    boxes.clear();
    return texts;
  }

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
