/*
 * Keeps one child rect for each value and uses the control's value as the index of the lit one. A
 * click comes back from a button through Notify, which looks up the sender's index and hands it to
 * Select; that stores the value, swaps the two frames and reports. Create may be called again,
 * since it first deletes the earlier buttons.
 */
#include "kiv/controls/kiv_bmp_radio_button.h"

#include <new>

#include "kiv/gui/kiv_sprite.h"

KivBmpRadioButton::~KivBmpRadioButton() { DeleteButtons(); }

void KivBmpRadioButton::DeleteButtons() {
  for (KivActiveRectNotify*& button : buttons_) {
    // The slot is emptied before Destroy, so a record sent by the dying button no longer matches a
    // sender in Notify.
    KivActiveRectNotify* gone = button;
    button = nullptr;
    if (!gone) continue;
    gone->Destroy();
    delete gone;
  }
  buttons_.clear();
}

bool KivBmpRadioButton::Create(KivActiveRect* parent, const KivPoint& position, int32_t maximum,
                               const KivSprite* sprite, int32_t spacing, bool vertical,
                               int32_t user_id, const char* name) {
  if (!sprite || maximum < 0) return false;
  DeleteButtons();
  vertical_ = vertical;
  spacing_ = spacing;
  const KivSize frame = sprite->GetFrameSize();
  const int32_t count = maximum + 1;
  // Gaps lie only between buttons: with maximum 3, frames of 20 by 10 and spacing 2, a column is
  // 20 wide and 4 * 10 + 3 * 2 = 46 high, its buttons at y 0, 12, 24 and 36.
  const KivSize size = vertical ? KivSize(frame.width, count * frame.height + maximum * spacing)
                                : KivSize(count * frame.width + maximum * spacing, frame.height);
  KivControl::Create(parent, position, &size, user_id, name, nullptr, maximum);
  bool created = false;
  for (int32_t i = 0; i < count; ++i) {
    auto* button = new (std::nothrow) KivActiveRectNotify;
    if (!button) return false;
    buttons_.push_back(button);
    const KivPoint at = vertical ? KivPoint(0, i * (frame.height + spacing))
                                 : KivPoint(i * (frame.width + spacing), 0);
    created = button->CreateAt(this, &at, nullptr, sprite, i, nullptr);
    ShowLit(i, i == 0);
  }
  KivControl::SetValue(0);
  return created;
}

KivActiveRect* KivBmpRadioButton::GetButton(int32_t index) const {
  return index >= 0 && index < GetButtonCount() ? buttons_[index] : nullptr;
}

void KivBmpRadioButton::ShowLit(int32_t index, bool lit) {
  KivActiveRect* button = GetButton(index);
  if (!button || !button->GetBackgroundSprite()) return;
  button->GetBackgroundSprite()->SetFrame(lit ? 1 : 0);
  button->Invalidate(nullptr, false);
}

void KivBmpRadioButton::Select(int32_t index, bool notify) {
  const int32_t count = GetButtonCount();
  // The upper clamp comes first: without buttons it gives -1, which the lower one then lifts to 0.
  if (index >= count) index = count - 1;
  if (index < 0) index = 0;
  const int32_t old = value_;
  KivControl::SetValue(index);
  if (value_ == old) return;
  ShowLit(old, false);
  ShowLit(value_, true);
  Invalidate(nullptr, false);
  if (notify) ReportChange(old, false, ChangeOrder::kValueFirst);
}

void KivBmpRadioButton::SetButtonSprite(int32_t index, const KivSprite* sprite) {
  KivActiveRect* button = GetButton(index);
  if (!button || !sprite) return;
  const KivSize before = button->GetSize();
  button->SetBackground(KivBackground(sprite));
  button->Resize(sprite->GetFrameSize(), true);
  const KivSize after = button->GetSize();
  // Only the growth along the row counts. In a column, a button going from 10 to 14 pixels high
  // moves the later ones down by 4; a change of its width moves none.
  const KivPoint shift = vertical_ ? KivPoint(0, after.height - before.height)
                                   : KivPoint(after.width - before.width, 0);
  if (shift.x == 0 && shift.y == 0) return;
  for (int32_t i = index + 1; i < GetButtonCount(); ++i) buttons_[i]->MoveBy(shift, true);
}

bool KivBmpRadioButton::Notify(const KivNotification& notification) {
  for (int32_t i = 0; i < GetButtonCount(); ++i) {
    if (notification.sender != buttons_[i]) continue;
    if (notification.code == kiv_notify_click) Select(i, true);
    return true;
  }
  return false;
}

void KivBmpRadioButton::Destroy() {
  DeleteButtons();
  KivControl::Destroy();
}
