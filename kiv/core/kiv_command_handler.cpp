#include "kiv/core/kiv_command_handler.h"

#include <algorithm>
#include <memory>

KivCommandHandler::KivCommandHandler(KivCommandHandler* parent) { SetParent(parent); }

// Calls made from here reach this class's own operations, not a subclass's overrides: the
// subclass part is gone already.
KivCommandHandler::~KivCommandHandler() {
  HandFocusToParent();
  for (KivCommandHandler* child : children_) child->parent_ = nullptr;
  children_.clear();
  if (parent_) parent_->RemoveChild(this);
}

bool KivCommandHandler::Activate() {
  KivCommandHandler* handler = this;
  while (KivCommandHandler* remembered = handler->FindRememberedChild()) handler = remembered;
  return handler->RequestFocus();
}

bool KivCommandHandler::QueryCommand(int command_id, std::string& label, bool& checkable,
                                     bool& checked) {
  return parent_ && parent_->QueryCommand(command_id, label, checkable, checked);
}

bool KivCommandHandler::DoCommand(int command_id) {
  return parent_ && parent_->DoCommand(command_id);
}

bool KivCommandHandler::OnKeyDown(KivKeyCode key, KivModifiers modifiers) {
  return parent_ && parent_->OnKeyDown(key, modifiers);
}

bool KivCommandHandler::OnKeyUp(KivKeyCode key, KivModifiers modifiers) {
  return parent_ && parent_->OnKeyUp(key, modifiers);
}

bool KivCommandHandler::AcceptFocus(KivCommandHandler* candidate) {
  return !parent_ || parent_->AcceptFocus(candidate);
}

bool KivCommandHandler::ReleaseFocus(KivCommandHandler* candidate) {
  return !parent_ || parent_->ReleaseFocus(candidate);
}

bool KivCommandHandler::HandleCustomCommand(KivCustomCommand* command) {
  return parent_ && parent_->HandleCustomCommand(command);
}

// Touches only the command once the chain has answered: a handler may be destroyed on the way.
bool KivCommandHandler::ExecuteCommand(KivCustomCommand* command) {
  if (!command) return false;
  if (HandleCustomCommand(command)) return true;
  if (auto* undoable = dynamic_cast<KivCommand*>(command)) {
    std::unique_ptr<KivCommand> untaken(undoable);
    untaken->Do();
  }
  return false;
}

bool KivCommandHandler::SetParent(KivCommandHandler* parent) {
  if (parent && IsSelfOrAncestorOf(parent)) return false;
  // A root takes its own focus tree along; any other handler leaves its tree's focus behind.
  if (parent != parent_ && !is_root_) HandFocusToParent();
  // Joining first leaves everything as it was when the list cannot grow; with the same parent
  // the old place comes first and is the one removed.
  if (parent) parent->children_.push_back(this);
  if (parent_) parent_->RemoveChild(this);
  parent_ = parent;
  return true;
}

KivCommandHandler* KivCommandHandler::GetFocusHandler() const {
  KivCommandHandler** cell = FocusCell();
  return cell ? *cell : nullptr;
}

bool KivCommandHandler::RequestFocus() {
  KivCommandHandler** cell = FocusCell();
  if (!cell) return false;
  if (*cell == this) return true;
  if (*cell && !(*cell)->ReleaseFocus(this)) return false;
  const bool accepted = AcceptFocus(this);
  if (accepted) MoveFocus();
  return accepted;
}

void KivCommandHandler::MoveFocus() {
  KivCommandHandler** cell = FocusCell();
  if (!cell || *cell == this) return;
  if (KivCommandHandler* holder = *cell) {
    KivCommandHandler* active = NearestOnActivePath();
    // A holder that passes the focus on while losing it makes the next one lose it too.
    for (;;) {
      holder->OnFocusLost();
      KivCommandHandler* now = *cell;
      if (now == holder || now == this || !now) break;
      holder = now;
    }
    holder = *cell;
    if (holder == this) return;
    if (holder && active != holder) {
      if (active == this) {
        holder->LeaveFocusPath(this);
        SetFocusHolder();
        return;
      }
      holder->LeaveFocusPath(active);
    }
  }
  EnterFocusPath(this);
  SetFocusHolder();
}

void KivCommandHandler::SetFocusHolder() {
  KivCommandHandler** cell = FocusCell();
  if (!cell) return;
  *cell = this;
  OnFocusGained();
  for (KivCommandHandler* handler = this; handler; handler = handler->parent_) {
    handler->OnFocusChanged();
  }
}

void KivCommandHandler::EnterFocusPath(KivCommandHandler* new_holder) {
  if (focus_path_ == FocusPath::kActive) return;
  if (parent_) parent_->EnterFocusPath(new_holder);
  // The siblings along the path forget what they remembered.
  for (KivCommandHandler* child : children_) child->focus_path_ = FocusPath::kNone;
  focus_path_ = FocusPath::kActive;
  OnFocusPathEntered(new_holder);
}

void KivCommandHandler::LeaveFocusPath(KivCommandHandler* stop) {
  for (KivCommandHandler* handler = this; handler; handler = handler->parent_) {
    handler->focus_path_ = FocusPath::kRemembered;
    handler->OnFocusPathLeft();
    if (handler->parent_ == stop) {
      handler->focus_path_ = FocusPath::kNone;
      return;
    }
  }
}

KivCommandHandler* KivCommandHandler::FindRememberedChild() const {
  for (KivCommandHandler* child : children_) {
    if (child->focus_path_ == FocusPath::kRemembered) return child;
  }
  return nullptr;
}

KivCommandHandler** KivCommandHandler::FocusCell() const {
  for (const KivCommandHandler* handler = this; handler; handler = handler->parent_) {
    if (handler->is_root_) return &const_cast<KivCommandHandler*>(handler)->own_focus_cell_;
  }
  return nullptr;
}

KivCommandHandler* KivCommandHandler::NearestOnActivePath() {
  for (KivCommandHandler* handler = this; handler; handler = handler->parent_) {
    if (handler->focus_path_ == FocusPath::kActive) return handler;
  }
  return nullptr;
}

bool KivCommandHandler::IsSelfOrAncestorOf(const KivCommandHandler* handler) const {
  for (; handler; handler = handler->parent_) {
    if (handler == this) return true;
  }
  return false;
}

// Before this handler leaves its tree: when it or a handler below it holds the focus, the
// holder loses it, the path is left up to this handler, and the parent takes the focus, so the
// tree's focus cell never names a handler outside the tree. The focus of a root's own tree has
// nowhere to go: its cell is emptied.
void KivCommandHandler::HandFocusToParent() {
  KivCommandHandler** cell = FocusCell();
  KivCommandHandler* holder = cell ? *cell : nullptr;
  if (!holder || !IsSelfOrAncestorOf(holder)) return;
  if (focus_path_ == FocusPath::kActive) {
    holder->OnFocusLost();
    holder->LeaveFocusPath(parent_);
  }
  if (parent_ && !is_root_) {
    parent_->SetFocusHolder();
  } else {
    *cell = nullptr;
  }
}

void KivCommandHandler::RemoveChild(KivCommandHandler* child) {
  auto found = std::find(children_.begin(), children_.end(), child);
  if (found != children_.end()) children_.erase(found);
}
