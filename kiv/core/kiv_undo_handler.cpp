#include "kiv/core/kiv_undo_handler.h"

#include <utility>

namespace {

using Stack = std::deque<std::unique_ptr<KivCommand>>;

void DeleteFromBack(Stack& stack) {
  while (!stack.empty()) stack.pop_back();
}

// Moves the command at the back of one stack to the back of the other.
void MoveTop(Stack& from, Stack& to) {
  to.push_back(std::move(from.back()));
  from.pop_back();
}

// Moves every command from the back of one stack to the back of the other, reversing the order.
void MoveReversed(Stack& from, Stack& to) {
  while (!from.empty()) MoveTop(from, to);
}

// The menu text of a stack's top command: the verb and its name, or the text for none.
bool MenuText(const Stack& stack, const char* verb, const char* none, std::string& text) {
  if (stack.empty()) {
    text = none;
    return false;
  }
  text = verb + stack.back()->GetName();
  return true;
}

}  // namespace

void KivUndoHistory::Clear() {
  DeleteFromBack(undo);
  DeleteFromBack(redo);
}

bool KivUndoHandler::GetUndoText(std::string& text) const {
  return MenuText(undo_, "Undo ", "Can't Undo", text);
}

bool KivUndoHandler::GetRedoText(std::string& text) const {
  return MenuText(redo_, "Redo ", "Can't Redo", text);
}

void KivUndoHandler::Do(KivCommand* command) {
  std::unique_ptr<KivCommand> owned(command);
  if (!owned) return;
  owned->Do();
  undo_.push_back(std::move(owned));
  DeleteFromBack(redo_);
}

bool KivUndoHandler::Undo() {
  if (undo_.empty()) return false;
  undo_.back()->Undo();
  MoveTop(undo_, redo_);
  return true;
}

bool KivUndoHandler::Redo() {
  if (redo_.empty()) return false;
  redo_.back()->Do();
  MoveTop(redo_, undo_);
  return true;
}

KivCommand* KivUndoHandler::GetLastCommand() const {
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
