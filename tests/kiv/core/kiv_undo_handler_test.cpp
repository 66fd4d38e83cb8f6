/*
 * Checks an undo handler that owns its commands on two stacks. Do adds a command for undo, Undo
 * and Redo move the top one across, and a new command deletes those waiting for redo. Both stacks
 * can be moved out to a history and back. SetValue notes its effect and its deletion in a Journal,
 * so the tests can follow values and lifetimes alike. The last test sends commands up a chain of
 * handlers to the one that records them.
 */
#include "kiv/core/kiv_undo_handler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kiv/core/kiv_command_handler.h"

namespace {

// A command that sets one value and records what happened to it.
struct Journal {
  // The single value that the commands of a test all edit.
  int value = 0;
  // Names in the order of deletion, which shows when the handler lets a command go and from which
  // end of a stack.
  std::vector<std::string> deleted;
};

class SetValue : public KivCommand {
 public:
  // The caller supplies both values; the command doesn't read the old one from the journal. With
  // done set, the edit counts as already made.
  SetValue(std::string name, Journal& journal, int from, int to, bool done = false)
      : KivCommand(std::move(name), done), journal_(journal), from_(from), to_(to) {}
  // The base part still exists while this body runs, so the name can be read. The journal must
  // outlive the commands, so the tests declare it before the handler.
  ~SetValue() override { journal_.deleted.push_back(GetName()); }

 protected:
  void OnDo() override { journal_.value = to_; }
  void OnUndo() override { journal_.value = from_; }

 private:
  Journal& journal_;
  int from_;
  int to_;
};

std::string UndoText(const KivUndoHandler& handler) {
  std::string text;
  handler.GetUndoText(text);
  return text;
}

std::string RedoText(const KivUndoHandler& handler) {
  std::string text;
  handler.GetRedoText(text);
  return text;
}

TEST(KivUndoHandler, EmptyStacksChangeNothing) {
  KivUndoHandler handler;
  std::string text;
  // The text is filled in even when the result is false, so a menu can show it either way.
  EXPECT_FALSE(handler.GetUndoText(text));
  EXPECT_EQ(text, "Can't Undo");
  EXPECT_FALSE(handler.GetRedoText(text));
  EXPECT_EQ(text, "Can't Redo");
  EXPECT_FALSE(handler.Undo());
  EXPECT_FALSE(handler.Redo());
  EXPECT_EQ(handler.GetLastCommand(), nullptr);
}

TEST(KivUndoHandler, UndoRedoAndANewCommandForgetsTheRedoSteps) {
  Journal journal;
  KivUndoHandler handler;
  // The handler takes ownership; the test never deletes a command it has passed to Do.
  handler.Do(new SetValue("Cutoff", journal, 0, 1));
  handler.Do(new SetValue("Resonance", journal, 1, 2));
  EXPECT_EQ(journal.value, 2);
  EXPECT_EQ(handler.GetLastCommand()->GetName(), "Resonance");

  EXPECT_TRUE(handler.Undo());
  EXPECT_EQ(journal.value, 1);
  // Each text names the top of its stack: with Resonance undone, Cutoff is next to undo and
  // Resonance next to redo.
  EXPECT_EQ(UndoText(handler), "Undo Cutoff");
  EXPECT_EQ(RedoText(handler), "Redo Resonance");

  EXPECT_TRUE(handler.Redo());
  EXPECT_EQ(journal.value, 2);
  EXPECT_TRUE(handler.Undo());

  handler.Do(new SetValue("Attack", journal, 1, 3));
  // The undone Resonance is deleted during Do, not later at Clear.
  EXPECT_EQ(journal.deleted, (std::vector<std::string>{"Resonance"}));
  EXPECT_EQ(RedoText(handler), "Can't Redo");
  EXPECT_EQ(UndoText(handler), "Undo Attack");

  EXPECT_TRUE(handler.Undo());
  EXPECT_TRUE(handler.Undo());
  EXPECT_FALSE(handler.Undo());
  EXPECT_EQ(journal.value, 0);
  // Attack was undone first and Cutoff after it, so Cutoff lies on top of the redo stack and is
  // deleted before Attack.
  handler.Clear();
  EXPECT_EQ(journal.deleted, (std::vector<std::string>{"Resonance", "Cutoff", "Attack"}))
      << "redo stack deleted from its top";
}

// A command built from an edit that already happened is recorded, not applied again; undoing
// and redoing it then works as for any other.
TEST(KivUndoHandler, ACommandCreatedDoneIsNotAppliedAgain) {
  Journal journal;
  journal.value = 7;  // the edit already happened elsewhere
  KivUndoHandler handler;
  // The target 5 differs from the journal's 7 so that a command applied by mistake would show. The
  // later redo does apply it and gives 5.
  handler.Do(new SetValue("Volume", journal, 4, 5, /*done=*/true));
  EXPECT_EQ(journal.value, 7);
  EXPECT_TRUE(handler.GetLastCommand()->IsDone());
  EXPECT_TRUE(handler.Undo());
  EXPECT_EQ(journal.value, 4);
  EXPECT_TRUE(handler.Redo());
  EXPECT_EQ(journal.value, 5);
}

TEST(KivUndoHandler, SaveAndRestoreKeepTheOrderOfBothStacks) {
  Journal journal;
  KivUndoHandler handler;
  for (const char* name : {"A", "B", "C", "D"}) handler.Do(new SetValue(name, journal, 0, 1));
  handler.Undo();  // D
  handler.Undo();  // C

  KivUndoHistory history;
  // The history starts with a command of its own: SaveTo replaces the contents and deletes what
  // was there.
  history.undo.push_back(std::make_unique<SetValue>("old", journal, 0, 1));
  handler.SaveTo(history);
  EXPECT_EQ(journal.deleted, (std::vector<std::string>{"old"}));
  EXPECT_EQ(UndoText(handler), "Can't Undo");
  EXPECT_EQ(RedoText(handler), "Can't Redo");
  // A and B remain for undo, C and D wait for redo. The history lists the undo stack from its top,
  // so B comes first.
  ASSERT_EQ(history.undo.size(), 2u);
  EXPECT_EQ(history.undo.front()->GetName(), "B") << "reversed in the history";

  // Restoring clears what the handler did meanwhile.
  handler.Do(new SetValue("meanwhile", journal, 0, 1));
  // The commands move back into the handler and leave the history empty, so a history can be
  // restored only once.
  handler.RestoreFrom(history);
  EXPECT_TRUE(history.undo.empty() && history.redo.empty());
  EXPECT_EQ(journal.deleted, (std::vector<std::string>{"old", "meanwhile"}));

  std::vector<std::string> undone, redone;
  // Undoing B and then A puts them on top of C and D, so the redo loop below meets A, B, C, D: the
  // original order, which proves both stacks came back the right way round.
  while (handler.GetLastCommand()) {
    undone.push_back(handler.GetLastCommand()->GetName());
    handler.Undo();
  }
  std::string text;
  while (handler.GetRedoText(text)) {
    redone.push_back(text);
    handler.Redo();
  }
  EXPECT_EQ(undone, (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(redone, (std::vector<std::string>{"Redo A", "Redo B", "Redo C", "Redo D"}));
}

// The owner of an undo handler takes the commands that travel up the chain to it, as an editor
// panel does with its parameter changes.
class UndoingPanel : public KivCommandHandler {
 public:
  bool HandleCustomCommand(KivCustomCommand* command) override {
    auto* undoable = dynamic_cast<KivCommand*>(command);
    // Commands that can't be undone take the default path.
    if (!undoable) return KivCommandHandler::HandleCustomCommand(command);
    undo.Do(undoable);
    // True reports the command as taken. It now belongs to undo, so nobody else in the chain may
    // delete it.
    return true;
  }
  KivUndoHandler undo;
};

TEST(KivUndoHandler, CommandsReachTheirHandlerThroughTheChain) {
  Journal journal;
  UndoingPanel panel;
  // The knob has no handling of its own; its commands go on to the panel given here.
  KivCommandHandler knob(&panel);
  EXPECT_TRUE(knob.ExecuteCommand(new SetValue("Cutoff", journal, 0, 9)));
  EXPECT_EQ(journal.value, 9);
  EXPECT_EQ(UndoText(panel.undo), "Undo Cutoff");

  // Without the panel the command is done and dropped: nothing to undo.
  KivCommandHandler lone_knob;
  // False means that no handler took the command, not that it had no effect: the value changes to
  // 4. The command is deleted before the call returns, so its pointer can't be used afterwards.
  EXPECT_FALSE(lone_knob.ExecuteCommand(new SetValue("Drive", journal, 9, 4)));
  EXPECT_EQ(journal.value, 4);
  EXPECT_EQ(journal.deleted, (std::vector<std::string>{"Drive"}));
}

}  // namespace
