#include "ui/player/player.h"

#include "ui/commands/vek_command_id.h"
#include "ui/player/morv_command.h"
#include "vek/prepatched_common/prepatched_document.h"

Player::Player() = default;
Player::~Player() = default;

void Player::MakeEdits(Vek* vek, VekParameterSetUI* parameter_set_ui,
                       PrepatchedDocument* document) {
  edits_ = std::make_unique<PlayerParameterEdits>(vek, parameter_set_ui, document, this);
}

bool Player::IsComparing() const { return document_ && document_->IsComparing(); }

bool Player::QueryCommand(int command_id, std::string& label, bool& checkable, bool& checked) {
  if (command_id == ID_EDIT_UNDO || command_id == ID_EDIT_REDO) {
    if (IsComparing() || !edits_) return false;
    return command_id == ID_EDIT_UNDO ? edits_->Undo().GetUndoText(label)
                                      : edits_->Undo().GetRedoText(label);
  }
  return DocumentPlayer::QueryCommand(command_id, label, checkable, checked);
}

bool Player::DoCommand(int command_id) {
  if (command_id == ID_EDIT_UNDO || command_id == ID_EDIT_REDO) {
    if (!IsComparing() && edits_) {
      if (command_id == ID_EDIT_UNDO) {
        edits_->Undo().Current().Undo();
      } else {
        edits_->Undo().Current().Redo();
      }
    }
    return true;
  }
  return DocumentPlayer::DoCommand(command_id);
}

bool Player::HandleCustomCommand(KivCustomCommand* command) {
  if (auto* change = dynamic_cast<MorvCommand*>(command)) {
    if (edits_) {
      edits_->Record(change);
    } else {
      delete change;
    }
    return true;
  }
  return DocumentPlayer::HandleCustomCommand(command);
}

void Player::ClearCurrentUndo() {
  if (edits_) edits_->Undo().Current().Clear();
}

void Player::StoreState(PrepatchedPlayerState& state) {
  if (edits_) edits_->Undo().StoreTo(state);
  state.scroll_x = GetScrollPosition().x;
  state.scroll_y = GetScrollPosition().y;
}

void Player::RestoreState(PrepatchedPlayerState& state) {
  if (edits_) edits_->RestoreHistories(state);
  const KivPoint scroll(state.scroll_x, state.scroll_y);
  ScrollTo(&scroll);
}
