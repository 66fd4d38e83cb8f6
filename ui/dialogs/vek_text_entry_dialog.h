#pragma once
// One line of text asked of the user in a small modal dialog (a title, a prompt, the edit field
// prefilled with a proposal). The dialog runs through the toolkit's interaction hook: the model
// record below is its creation parameter, and OK writes the edited text back into it.

#include <string>

#include "kiv/core/kiv_interaction.h"

struct VekTextEntryModel {
  std::string title;
  std::string prompt;
  std::string text;
};

class VekTextEntryDialog {
 public:
  // True when the user pressed OK; the model's text is then the edited one.
  static bool Run(KivWindowHandle owner, VekTextEntryModel& model);
};
