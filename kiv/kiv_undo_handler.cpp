/*
 * Keeps executed commands and undone commands in two stacks whose back is the next one to undo or
 * redo. Undo and Redo run that command and then move its ownership across. A new command empties
 * the redo stack. SaveTo and RestoreFrom move both stacks out to a history and back.
 */
#include "kiv/kiv_undo_handler.h"

#include <utility>

namespace {

using Stack = std::deque<std::unique_ptr<KivCommand>>;

// Popping one at a time destroys the newest command first.
void DeleteFromBack(Stack& stack) {
  while (!stack.empty()) stack.pop_back();
}

// Moves every command from the back of one stack to the back of the other, reversing the order.
void MoveReversed(Stack& from, Stack& to) {
  // A, B, C arrives as C, B, A, so saving and then restoring gives the first order again. The
  // callers empty the target beforehand, as this appends.
  while (!from.empty()) {
    to.push_back(std::move(from.back()));
    from.pop_back();
  }
}

}  // namespace

void KivUndoHistory::Clear() {
  DeleteFromBack(undo);
  DeleteFromBack(redo);
}

bool KivUndoHandler::GetUndoText(std::string& text) const {
  if (undo_.empty()) {
    text = "Can't Undo";
    return false;
  }
  text = "Undo " + undo_.back()->GetName();
  return true;
}

bool KivUndoHandler::GetRedoText(std::string& text) const {
  if (redo_.empty()) {
    text = "Can't Redo";
    return false;
  }
  text = "Redo " + redo_.back()->GetName();
  return true;
}

void KivUndoHandler::Do(KivCommand* command) {
  // Ownership is taken at once: if the command throws in Do, it is deleted and both stacks stay as
  // they were.
  std::unique_ptr<KivCommand> owned(command);
  if (!owned) return;
  owned->Do();
  undo_.push_back(std::move(owned));
  DeleteFromBack(redo_);
}

// A command that throws while it runs stays where it was.
bool KivUndoHandler::Undo() {
  if (undo_.empty()) return false;
  undo_.back()->Undo();
  redo_.push_back(std::move(undo_.back()));
  undo_.pop_back();
  return true;
}

bool KivUndoHandler::Redo() {
  if (redo_.empty()) return false;
  redo_.back()->Do();
  undo_.push_back(std::move(redo_.back()));
  redo_.pop_back();
  return true;
}

KivCommand* KivUndoHandler::GetLastCommand() const {
  // The stack keeps ownership of the returned command.
  return undo_.empty() ? nullptr : undo_.back().get();
}

void KivUndoHandler::Clear() {
  DeleteFromBack(undo_);
  DeleteFromBack(redo_);
}

void KivUndoHandler::SaveTo(KivUndoHistory& history) {
  history.Clear();
  MoveReversed(undo_, history.undo);
  MoveReversed(redo_, history.redo);
}

void KivUndoHandler::RestoreFrom(KivUndoHistory& history) {
  Clear();
  MoveReversed(history.undo, undo_);
  MoveReversed(history.redo, redo_);
}
