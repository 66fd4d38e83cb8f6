#pragma once
// Answers the toolkit's modal boxes, popup menus and drag loops from a script and records what
// was shown.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "kiv/core/kiv_interaction.h"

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

  // The command ids chosen in the next popup menus, in order; a menu beyond the script is left
  // without a choice (0). `on_menu` sees each menu while it is shown.
  void ChooseFromMenu(int command) { menu_choices_.push_back(command); }

  int ShowPopupMenu(KivWindowHandle owner, void* menu, int screen_x, int screen_y) override {
    menus.push_back(Menu{owner, screen_x, screen_y});
    if (on_menu) on_menu(menu);
    if (menu_choices_.empty()) return 0;
    const int command = menu_choices_.front();
    menu_choices_.pop_front();
    return command;
  }

  // Plays the drop side of a drag; without a script the drag is cancelled.
  KivDragLoopResult RunDragLoop(void* data_object, void* drop_source,
                                unsigned long allowed_effects, unsigned long* effect) override {
    ++drag_loops;
    if (drag_loop) return drag_loop(data_object, drop_source, allowed_effects, effect);
    if (effect) *effect = 0;
    return KivDragLoopResult::Cancelled;
  }

  // Answers a modal dialog: the script fills the request's model and returns the dialog's end
  // value; without a script the dialog is cancelled (IDCANCEL, 2).
  intptr_t RunModalDialog(const KivModalDialogRequest& request) override {
    ++dialogs;
    if (on_dialog) return on_dialog(request);
    return 2;
  }

  // Without a script the shell really opens the file.
  bool OpenWithShell(const std::string& file, const std::string& parameters) override {
    if (on_shell) return on_shell(file, parameters);
    return KivInteraction::OpenWithShell(file, parameters);
  }

  struct Menu {
    KivWindowHandle owner;
    int x;
    int y;
  };

  // The texts of the boxes shown, in order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Box& box : boxes) texts.push_back(box.text);
    return texts;
  }

  std::vector<Box> boxes;
  std::vector<Menu> menus;
  std::function<void(void* menu)> on_menu;
  std::function<KivDragLoopResult(void*, void*, unsigned long, unsigned long*)> drag_loop;
  int drag_loops = 0;
  std::function<intptr_t(const KivModalDialogRequest&)> on_dialog;
  int dialogs = 0;
  std::function<bool(const std::string& file, const std::string& parameters)> on_shell;

 private:
  KivInteraction* previous_;
  std::deque<KivAnswer> answers_;
  std::deque<int> menu_choices_;
};
