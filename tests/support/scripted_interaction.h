#pragma once
// Answers the toolkit's modal boxes from a script and records what was shown.

#include <deque>
#include <string>
#include <vector>

#include "kiv/kiv_interaction.h"

class ScriptedInteraction : public KivInteraction {
 public:
  struct Box {
    KivWindowHandle owner;
    std::string text;
    std::string caption;
    KivBoxIcon icon;
    KivBoxButtons buttons;
  };

  ScriptedInteraction() : previous_(kiv_set_interaction(this)) {}
  ~ScriptedInteraction() override { kiv_set_interaction(previous_); }

  // The answers of the next boxes, in order; a box beyond the script is answered Cancel.
  void Answer(KivAnswer answer) { answers_.push_back(answer); }

  KivAnswer ShowMessageBox(KivWindowHandle owner, const std::string& text,
                           const std::string& caption, KivBoxIcon icon,
                           KivBoxButtons buttons) override {
    boxes.push_back(Box{owner, text, caption, icon, buttons});
    if (answers_.empty()) return KivAnswer::Cancel;
    KivAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  }

  std::vector<Box> boxes;

 private:
  KivInteraction* previous_;
  std::deque<KivAnswer> answers_;
};
