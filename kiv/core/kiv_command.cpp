/*
 * Applies or reverts an edit, changing its done flag only after the hook.
 */
#include "kiv/core/kiv_command.h"

void KivCommand::Do() {
  if (CanDo()) OnDo();
  done_ = true;
}

void KivCommand::Undo() {
  if (CanUndo()) OnUndo();
  done_ = false;
}
