/*
 * Routes undo and redo to the current program's history and turns drags of library items into load
 * commands. Undo, redo and undoable changes stop here, while other commands go on to the base
 * class. The edits object exists only once MakeEdits has run, so the methods here test it before
 * use. Drag enter and drag over share one cached reading of the data, a drop reads it afresh, and
 * both leaving and dropping discard it.
 */
#include "ui/player/player.h"

#include <new>

#include "kiv/gui/kiv_data_object.h"
#include "kiv/gui/kiv_drag_drop.h"
#include "library/vek_exchange_format.h"
#include "ui/commands/vek_command_id.h"
#include "ui/player/morv_command.h"
#include "ui/window/vek_deferred_commands.h"
#include "vek/prepatched_common/prepatched_document.h"
#include "vek/vek.h"

Player::Player() = default;
Player::~Player() = default;

void Player::MakeEdits(Vek* vek, VekParameterSetUI* parameter_set_ui,
                       PrepatchedDocument* document) {
  edits_ = std::make_unique<PlayerParameterEdits>(vek, parameter_set_ui, document, this);
}

bool Player::IsComparing() const { return document_ && document_->IsComparing(); }

bool Player::QueryCommand(int command_id, std::string& label, bool& checkable, bool& checked) {
  if (command_id == ID_EDIT_UNDO || command_id == ID_EDIT_REDO) {
    // While comparing, or before the edits exist, both commands are reported as unavailable and
    // label stays as the caller passed it.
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
    // Counts as handled even when nothing was undone, so the command does not travel on to the
    // base class.
    return true;
  }
  return DocumentPlayer::DoCommand(command_id);
}

bool Player::HandleCustomCommand(KivCustomCommand* command) {
  // The command is owned from here on: the history takes it, or it is deleted when there are no
  // edits to hold it.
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

void Player::ClearUndo(const VekProgramSet& programs) {
  if (edits_) edits_->Undo().Clear(programs);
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

// --- Drops of library items ------------------------------------------------------------------

namespace {

// A drag's row-id text is short: a few ids per row.
constexpr int32_t kMaxRowIdBytes = 1 << 20;
constexpr int kRefused = 1;

}  // namespace

const PlayerDrop& Player::ReadDrop(KivDataObject* data) {
  const unsigned long number = kiv_drop_drag_number();
  // A later drag may have its data object at the same address, so the drag number has to match as
  // well as the pointer.
  if (drop_read_ && data == drop_data_ && number == drop_number_) return drop_;
  // The refused result and its keys are stored before anything is read. An early return below is
  // therefore cached too, and the next move of the same drag does not fetch the data again.
  drop_ = PlayerDrop();
  drop_data_ = data;
  drop_number_ = number;
  drop_read_ = true;
  // Exactly one item carrying an exchange document no larger than a reader takes.
  std::string document;
  std::string ids;
  // Another program may offer tens of megabytes: a copy that finds no memory refuses the drag
  // rather than throw into the drag loop.
  try {
    if (!data || !vek_ || data->GetItemCount() != 1 ||
        !data->HasFormat(0, kiv_clipboard_exchange_xml()) ||
        !data->GetText(0, kiv_clipboard_exchange_xml(),
                       static_cast<int32_t>(kVekExchangeMaxBytes) + 1, document) ||
        document.size() > kVekExchangeMaxBytes) {
      return drop_;
    }
    if (!data->GetText(0, kiv_clipboard_row_ids(), kMaxRowIdBytes, ids)) ids.clear();
  } catch (const std::bad_alloc&) {
    return drop_;
  }
  drop_ = player_read_drop(vek_->GetDatabase(), document, ids);
  return drop_;
}

int Player::AnswerDrag(KivDataObject* data) {
  // Tested ahead of the cached reading, so a drag refused during compare can still be accepted on
  // a later move once compare is off.
  if (IsComparing()) return kRefused;
  return ReadDrop(data).kind == PlayerDropKind::kRefused ? kRefused : kiv_drop_copy;
}

int Player::OnDragEnter(const KivPoint&, KivDataObject* data) { return AnswerDrag(data); }

int Player::OnDragOver(const KivPoint&, KivDataObject* data) { return AnswerDrag(data); }

void Player::OnDragLeave() {
  drop_ = PlayerDrop();
  drop_read_ = false;
  drop_data_ = nullptr;
}

int Player::OnDrop(const KivPoint&, KivDataObject* data) {
  // Read again: the library may have changed while the drag went on.
  drop_read_ = false;
  const int answer = AnswerDrag(data);
  // Copied because OnDragLeave empties drop_, while the load command still needs the row.
  const PlayerDrop drop = drop_;
  OnDragLeave();
  if (answer != kiv_drop_copy) return kRefused;
  // The window may load a preset that rebuilds the panel: nothing of this player is touched
  // after the command.
  if (drop.kind == PlayerDropKind::kPreset) {
    VekLoadModulePresetCmd command(drop.row);
    return ExecuteCommand(&command) ? kiv_drop_copy : kRefused;
  }
  VekLoadMidiLinksCmd command(drop.row);
  return ExecuteCommand(&command) ? kiv_drop_copy : kRefused;
}
