#pragma once
// Undo and redo stacks of commands. The handler applies each command it is given, keeps it on
// the undo stack and forgets every redo step; Undo and Redo move one command between the stacks,
// running it backwards or forwards. The stacks grow without a limit until cleared.
//
// The handler owns every command on its stacks and deletes a command when it drops it. A history
// holds a handler's commands while the handler is parked (the instrument keeps one handler per
// program and parks them with the document).

#include <deque>
#include <memory>
#include <string>

#include "kiv/core/kiv_command.h"

// Two stacks of commands, undo then redo, each with its top at the back in the handler and in
// reversed order in a history. Owns its commands.
struct KivUndoHistory {
  std::deque<std::unique_ptr<KivCommand>> undo;
  std::deque<std::unique_ptr<KivCommand>> redo;

  // Deletes every command, each stack from its back.
  void Clear();
};

class KivUndoHandler {
 public:
  KivUndoHandler() = default;
  virtual ~KivUndoHandler() { Clear(); }
  KivUndoHandler(const KivUndoHandler&) = delete;
  KivUndoHandler& operator=(const KivUndoHandler&) = delete;

  // "Undo <name>" of the most recent command and true; "Can't Undo" and false with none.
  virtual bool GetUndoText(std::string& text) const;
  // "Redo <name>" of the most recently undone command and true; "Can't Redo" and false with none.
  virtual bool GetRedoText(std::string& text) const;

  // Takes the command (null is ignored), does it (a command created done is not applied again),
  // keeps it as the most recent one and deletes every command that could be redone. A command
  // whose doing throws is deleted.
  virtual void Do(KivCommand* command);
  // Undoes the most recent command and makes it the next one to redo; false when there is none.
  virtual bool Undo();
  // Does the most recently undone command again; false when there is none. A command that
  // throws while undone or redone stays on the stack it was on.
  virtual bool Redo();

  // The most recent command, left in place; null when there is none.
  KivCommand* GetLastCommand() const;
  // Deletes every command, the undo stack first, each from its top.
  void Clear();

  // Deletes what the history holds, then moves both stacks into it; the handler ends empty.
  void SaveTo(KivUndoHistory& history);
  // Clears the handler, then moves the history's stacks back in the order they had when saved;
  // the history ends empty.
  void RestoreFrom(KivUndoHistory& history);

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }

 private:
  using Stack = std::deque<std::unique_ptr<KivCommand>>;

  Stack undo_;  // the top at the back
  Stack redo_;
};
