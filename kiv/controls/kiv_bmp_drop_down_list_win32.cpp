/*
 * Lets the user pick one of several texts from a popup menu and shows the choice as a sprite frame
 * or as bitmap text. A click, the Space key or the arrow button's notification opens the menu in
 * ShowList; the chosen id comes back through DoCommand, which turns it into an index for Select.
 * The step keys and SetValue reach Select too, so clamping, redrawing and reporting happen in one
 * place. The maximum should be the index of the last item, because ids beyond it are not taken as
 * the list's own.
 */
#include "kiv/controls/kiv_bmp_drop_down_list.h"

#include <new>

#include "kiv/controls/kiv_bmp_button.h"
#include "kiv/gui/kiv_keys_to_host.h"
#include "kiv/gui/kiv_menu.h"
#include "kiv/gui/kiv_sprite.h"
#include "kiv/gui/kiv_surface.h"
#include "kiv/gui/kiv_window.h"

KivBmpDropDownList::KivBmpDropDownList() {
  value_ = 0;
  SetNoFocus(false);  // its own commands must start at it
}

KivBmpDropDownList::~KivBmpDropDownList() { delete arrow_; }

void KivBmpDropDownList::DeleteArrow() {
  // The member is cleared first, so a notification arriving while the button is destroyed finds no
  // arrow.
  KivBmpButton* arrow = arrow_;
  arrow_ = nullptr;
  if (!arrow) return;
  arrow->Destroy();
  delete arrow;
}

bool KivBmpDropDownList::Create(KivActiveRect* parent, const KivPoint& position, int32_t maximum,
                                int32_t first_command_id, const KivSprite* sprite,
                                const KivSprite* arrow_sprite,
                                const std::vector<std::string>& items, int32_t initial_frame,
                                int32_t user_id, const char* name,
                                const KivSpriteAlphabet* alphabet) {
  const bool created =
      KivControl::Create(parent, position, nullptr, user_id, name, sprite, maximum);
  first_command_id_ = first_command_id;
  initial_frame_ = initial_frame;
  alphabet_ = alphabet;
  items_ = items;
  if (KivSprite* own = GetBackgroundSprite()) own->SetFrame(initial_frame);
  DeleteArrow();
  if (arrow_sprite && sprite) {
    arrow_ = new (std::nothrow) KivBmpButton;
    if (!arrow_) return false;
    const KivSize& frame = sprite->GetFrameSize();
    const KivSize& arrow = arrow_sprite->GetFrameSize();
    // A 100 by 20 frame with a 12 by 10 arrow puts the arrow at (88, 5).
    const KivPoint at(frame.width - arrow.width, (frame.height - arrow.height) / 2);
    arrow_->Create(this, at, KivBmpButton::kPressOnly, arrow_sprite, 0, -1, "KivBmpButton");
    arrow_->Show(true);
  }
  return created;
}

void KivBmpDropDownList::Select(int32_t index, bool notify) {
  // Clamping comes before the comparison: a step past the last item, from 3 to 4 with maximum 3,
  // ends at 3 and reports nothing.
  if (index > maximum_) index = maximum_;
  if (index < 0) index = 0;
  const int32_t old = value_;
  if (index == old) return;
  value_ = index;
  UpdateFrame();
  Invalidate(nullptr, false);
  // This stays the last statement, since a handler of the report may destroy the list.
  if (notify) ReportChange(old, false, ChangeOrder::kValueFirst);
}

bool KivBmpDropDownList::UpdateFrame() {
  if (KivSprite* sprite = GetBackgroundSprite()) {
    sprite->SetFrame(value_ < 0 ? 0 : value_ > maximum_ ? maximum_ : value_);
  }
  return true;
}

// The menu is modal: anything, this list included, may be gone when it returns.
void KivBmpDropDownList::ShowList() {
  KivMenu menu;
  if (!menu.CreatePopup()) return;
  for (size_t i = 0; i < items_.size(); ++i) {
    const int position = static_cast<int>(i);
    menu.InsertItem(items_[i].c_str(), first_command_id_ + position, 0, position, false);
  }
  // The arrow is a press-only button and stays on until told otherwise; left on, its next press
  // would change nothing and send no notification.
  if (arrow_) arrow_->SetValue(0);
  LifeGuard guard(this);
  TrackContextMenu(KivPoint(0, 0), &menu);
  if (!guard.Alive()) return;
  menu.Destroy();
  ReleaseMouse();
  if (KivWindow* window = GetWindow()) window->Invalidate(nullptr, false);
}

bool KivBmpDropDownList::SelectByText(const char* text) {
  if (!text) return false;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i] == text) {
      SetValue(static_cast<int32_t>(i));
      return true;
    }
  }
  return false;
}

bool KivBmpDropDownList::QueryCommand(int command_id, std::string& label, bool& checkable,
                                      bool& checked) {
  if (!IsOwnCommand(command_id)) {
    return KivControl::QueryCommand(command_id, label, checkable, checked);
  }
  const bool current = command_id - first_command_id_ == value_;
  // Only the current item is checked; with first id 100 and value 2 that is id 102.
  checkable = current;
  checked = current;
  return true;
}

bool KivBmpDropDownList::DoCommand(int command_id) {
  if (!IsOwnCommand(command_id)) return KivControl::DoCommand(command_id);
  Select(command_id - first_command_id_, true);
  return true;
}

bool KivBmpDropDownList::OnKeyDown(KivKeyCode key, KivModifiers modifiers) {
  if (key == kiv_key_space) {
    if (kiv_keys_to_host) return false;  // the host's key: not passed up either
    ShowList();
    return true;
  }
  const int32_t step = KeyStep(key);
  if (step == 0) return KivControl::OnKeyDown(key, modifiers);
  Select(value_ + step, true);
  return true;
}

void KivBmpDropDownList::Destroy() {
  DeleteArrow();
  KivControl::Destroy();
  value_ = 0;
}

void KivBmpDropDownList::Paint(const KivRectangle& area) {
  if (!alphabet_) {
    KivControl::Paint(area);
    return;
  }
  KivSurface* surface = GetSurface();
  if (!surface || value_ < 0 || static_cast<size_t>(value_) >= items_.size()) return;
  KivPoint pen(0, 0);
  for (char c : items_[value_]) {
    // Through unsigned char a byte such as 0xE4 becomes 228; where char is signed it would
    // otherwise be -28.
    const int character = static_cast<unsigned char>(c);
    alphabet_->DrawChar(surface, area, pen, character);
    pen.x += alphabet_->GetCharWidth(character);
  }
}

bool KivBmpDropDownList::OnLButtonDown(const KivPoint&, KivModifiers) {
  LifeGuard guard(this);
  // Focus comes first because the menu's command has to start at this list to find its way to
  // DoCommand.
  TakeFocus();
  if (guard.Alive()) ShowList();
  return true;
}

bool KivBmpDropDownList::Notify(const KivNotification& notification) {
  if (!arrow_ || notification.sender != arrow_ ||
      notification.code != kiv_notify_button_state) {
    return false;
  }
  // The SetValue(0) in ShowList is silent and does not come back here, so opening the list cannot
  // repeat itself.
  if (notification.value == 1) ShowList();
  return true;
}
