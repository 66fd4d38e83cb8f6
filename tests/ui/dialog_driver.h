#pragma once
// Runs the editor's modal dialogs for real through the toolkit's interaction hook: each dialog is
// made from its template with its own procedure and model; once it is up, the test's script edits
// its controls the way a user's input does (typed characters, list choices with their
// notifications, track-bar moves), a screenshot is saved, and a button ends it. Dialogs opened
// from inside a dialog take the next step of the script.

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/scripted_interaction.h"

class DialogDriver {
 public:
  using Script = std::function<void(HWND dialog)>;
  struct Step {
    Script script;
    int button = IDOK;        // 0: the script ends the dialog itself
    std::string screenshot;   // saved when not empty
  };

  explicit DialogDriver(ScriptedInteraction& interaction);
  ~DialogDriver();

  // The next dialog's script.
  void Then(Script script, int button = IDOK, std::string screenshot = std::string());
  // Dialogs shown so far, their captions, and the steps not yet used.
  int shown() const { return shown_; }
  const std::vector<std::string>& captions() const { return captions_; }
  size_t pending() const { return steps_.size(); }

  // A user's edits.
  static void Type(HWND dialog, int edit_id, const std::string& text);  // replaces the text
  static void Choose(HWND dialog, int combo_id, int index);
  static void Slide(HWND dialog, int track_bar_id, int position);
  static void Tick(HWND dialog, int check_box_id, bool ticked);
  static void Press(HWND dialog, int button_id);
  static void SelectListBox(HWND dialog, int list_id, int index, bool selected = true);
  static void SelectListRows(HWND dialog, int list_view_id, const std::vector<int>& rows);
  static std::string Text(HWND dialog, int control_id);
  static bool Visible(HWND dialog, int control_id);
  static bool Enabled(HWND dialog, int control_id);
  // The control's rectangle in the dialog's client coordinates.
  static RECT Place(HWND dialog, int control_id);
  // The texts of a list view's rows, "a | b | c" each.
  static std::vector<std::string> ListRows(HWND dialog, int list_view_id);

 private:
  intptr_t Run(const KivModalDialogRequest& request);
  static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

  struct Active {
    DialogDriver* driver;
    DLGPROC procedure;
    Step step;
  };

  ScriptedInteraction& interaction_;
  std::deque<Step> steps_;
  std::vector<std::string> captions_;
  int shown_ = 0;
};
