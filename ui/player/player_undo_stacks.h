#pragma once
// The panel's undo histories: one per program of the application's program bank, so that each
// program keeps its own history across program changes; the first one when there is no bank.
// They park in the document's player state while the window is closed.

#include <string>

#include "kiv/core/kiv_undo_handler.h"
#include "vek/vek_midi_bank.h"

class KivQueueMessageSink;
class Vek;
class VekParameterSetUI;
struct PrepatchedPlayerState;

class PlayerUndoStacks {
 public:
  static constexpr int kProgramCount = 128;

  explicit PlayerUndoStacks(Vek* vek) : vek_(vek) {}

  // The history of the current program.
  KivUndoHandler& Current() { return handlers_[CurrentIndex()]; }
  int CurrentIndex() const;

  // "Undo <name>" / "Can't Undo" (and "Redo ..."); whether there is one.
  bool GetUndoText(std::string& label) { return Current().GetUndoText(label); }
  bool GetRedoText(std::string& label) { return Current().GetRedoText(label); }
  // Empties the histories of the programs.
  void Clear(const VekProgramSet& programs);

  // The histories park in the state, their commands bound to nothing; taken back, they are bound
  // to the new panel and parameter-set UI.
  void StoreTo(PrepatchedPlayerState& state);
  void RestoreFrom(PrepatchedPlayerState& state, VekParameterSetUI* target,
                   KivQueueMessageSink* player);

 private:
  Vek* vek_;
  KivUndoHandler handlers_[kProgramCount];
};
