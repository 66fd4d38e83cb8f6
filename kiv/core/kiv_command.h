#pragma once
// Command objects that travel up the command chain (KivCommandHandler::ExecuteCommand).
//
// A KivCustomCommand carries nothing of its own: handlers recognise the kinds they take by type.
// A handler that takes a command allocated for the trip takes ownership of it.
//
// A KivCommand is an undoable edit: it has a name for the Undo and Redo menu items and knows how
// to apply and revert itself. Its done flag makes sure it is never applied twice in a row nor
// reverted while it is not applied.

#include <string>
#include <utility>

class KivCustomCommand {
 public:
  virtual ~KivCustomCommand() = default;
};

class KivCommand : public KivCustomCommand {
 public:
  // A command built from an edit that already happened is created done: doing it records it
  // without applying it again.
  explicit KivCommand(std::string name, bool done = false)
      : name_(std::move(name)), done_(done) {}

  virtual bool CanUndo() const { return done_; }
  virtual bool CanDo() const { return !done_; }

  // Applies the command when it may be done; it is done afterwards in every case.
  void Do();
  // Reverts the command when it may be undone; it is not done afterwards in every case.
  void Undo();

  const std::string& GetName() const { return name_; }
  bool IsDone() const { return done_; }

 protected:
  // The subclass's effect, applied and reverted.
  virtual void OnUndo() = 0;
  virtual void OnDo() = 0;

 private:
  std::string name_;
  bool done_;
};
