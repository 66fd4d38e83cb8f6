#include "ui/player/player_undo_stacks.h"

#include "vek/prepatched_common/prepatched_document.h"
#include "vek/vek.h"
#include "vek/vek_midi_bank.h"

int PlayerUndoStacks::CurrentIndex() const {
  const VekMidiBank* bank = vek_ ? vek_->GetMidiBank() : nullptr;
  if (!bank) return 0;
  const int index = bank->GetCurrentIndex();
  return index >= 0 && index < kProgramCount ? index : 0;
}

void PlayerUndoStacks::StoreTo(PrepatchedPlayerState& state) {
  for (int i = 0; i < kProgramCount && i < static_cast<int>(state.undo.size()); ++i) {
    handlers_[i].SaveTo(state.undo[static_cast<size_t>(i)]);
  }
}

void PlayerUndoStacks::RestoreFrom(PrepatchedPlayerState& state) {
  for (int i = 0; i < kProgramCount && i < static_cast<int>(state.undo.size()); ++i) {
    handlers_[i].RestoreFrom(state.undo[static_cast<size_t>(i)]);
  }
}
