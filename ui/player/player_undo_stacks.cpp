/*
 * Picks the undo history by the bank's current program and moves the histories to and from the
 * document's state. Parameter changes lose their panel pointers on the way out and get new ones on
 * the way back, so none of them points at a closed window.
 */
#include "ui/player/player_undo_stacks.h"

#include "ui/player/morv_command.h"
#include "vek/prepatched_common/prepatched_document.h"
#include "vek/vek.h"
#include "vek/vek_midi_bank.h"

int PlayerUndoStacks::CurrentIndex() const {
  const VekMidiBank* bank = vek_ ? vek_->GetMidiBank() : nullptr;
  if (!bank) return 0;
  const int index = bank->GetCurrentIndex();
  // An index outside the array, such as -1 or 128, falls back to the first history.
  return index >= 0 && index < kProgramCount ? index : 0;
}

namespace {

void Rebind(KivUndoHistory& history, VekParameterSetUI* target, KivQueueMessageSink* player) {
  for (auto* stack : {&history.undo, &history.redo}) {
    for (auto& command : *stack) {
      if (auto* change = dynamic_cast<MorvCommand*>(command.get())) change->Rebind(target, player);
    }
  }
}

}  // namespace

void PlayerUndoStacks::Clear(const VekProgramSet& programs) {
  for (int i = 0; i < kProgramCount && i < static_cast<int>(programs.size()); ++i) {
    if (programs.test(static_cast<size_t>(i))) handlers_[i].Clear();
  }
}

void PlayerUndoStacks::StoreTo(PrepatchedPlayerState& state) {
  for (int i = 0; i < kProgramCount && i < static_cast<int>(state.undo.size()); ++i) {
    KivUndoHistory& history = state.undo[static_cast<size_t>(i)];
    handlers_[i].SaveTo(history);
    // Follows SaveTo because the state's history holds the saved commands only from then on.
    Rebind(history, nullptr, nullptr);
  }
}

void PlayerUndoStacks::RestoreFrom(PrepatchedPlayerState& state, VekParameterSetUI* target,
                                   KivQueueMessageSink* player) {
  for (int i = 0; i < kProgramCount && i < static_cast<int>(state.undo.size()); ++i) {
    KivUndoHistory& history = state.undo[static_cast<size_t>(i)];
    Rebind(history, target, player);
    handlers_[i].RestoreFrom(history);
  }
}
