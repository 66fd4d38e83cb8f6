/*
 * Turns mouse and Space key input into the states of a sprite button and reports them to the
 * parent. A press goes through Press, a release through OnLButtonUp or OnKeyUp, and both end in
 * SetState, which picks the frame, repaints and notifies. A toggle runs from off through
 * pressed-off to on, then through pressed-on back to off; the held states are silent and the
 * release decides. A notification may destroy the button, hence the LifeGuard tests.
 */
#include "kiv/controls/kiv_bmp_button.h"

#include "kiv/gui/kiv_keys_to_host.h"
#include "kiv/gui/kiv_sprite.h"

namespace {
// The frame offset of each state, per kind; -1 keeps the frame.
constexpr int32_t kFrameOffsets[4][4] = {
    {0, -1, -1, 1},  // press-only
    {0, -1, -1, 1},  // momentary
    {0, 1, 0, 1},    // toggle, two frames
    {0, 1, 1, 2},    // toggle, three frames
};
}  // namespace

KivBmpButton::KivBmpButton() {
  value_ = 0;
  SetNoFocus(false);  // the Space key reaches the focus holder
}

bool KivBmpButton::Create(KivActiveRect* parent, const KivPoint& position, int32_t kind,
                          const KivSprite* sprite, int32_t first_frame, int32_t user_id,
                          const char* name) {
  first_frame_ = first_frame;
  const bool created = KivControl::Create(parent, position, nullptr, user_id, name, sprite, kind);
  if (KivSprite* own = GetBackgroundSprite()) own->SetFrame(first_frame);
  return created;
}

bool KivBmpButton::UpdateFrame() {
  KivSprite* sprite = GetBackgroundSprite();
  // Both values index the 4 by 4 table, so anything outside 0 to 3 keeps the current frame. With
  // first frame 4, a three-frame toggle shows 4, 5, 5, 6 for states 0 to 3 and a two-frame one 4,
  // 5, 4, 5.
  if (!sprite || maximum_ < 0 || maximum_ > 3 || state_ < 0 || state_ > 3) return true;
  const int32_t offset = kFrameOffsets[maximum_][state_];
  if (offset >= 0) sprite->SetFrame(first_frame_ + offset);
  return true;
}

void KivBmpButton::SetState(int32_t state, bool notify, bool record_change) {
  // A press-only button that is still on reports no second press until its owner has turned it
  // off.
  if (state == state_) return;
  state_ = state;
  UpdateFrame();
  Invalidate(nullptr, false);
  if (!notify) return;
  LifeGuard guard(this);
  SendCode(kiv_notify_button_state, state == kOn ? 1 : 0);
  if (guard.Alive() && IsToggle() && record_change) {
    // The previous value goes with the change: a toggle that has just gone off passes kOn, which
    // is 3 but counts as on in SetValue.
    NotifyChange(state == kOff || state == kPressedOn ? kOn : kOff, false);
  }
}

void KivBmpButton::Press(bool notify_on) {
  if (maximum_ == kPressOnly || maximum_ == kMomentary) {
    SetState(kOn, notify_on, true);
  } else if (IsToggle()) {
    // Only the resting states react, so a repeated key press leaves a held toggle as it is.
    if (state_ == kOff) SetState(kPressedOff, false, true);
    else if (state_ == kOn) SetState(kPressedOn, false, true);
  }
}

bool KivBmpButton::OnLButtonDown(const KivPoint&, KivModifiers) {
  LifeGuard guard(this);
  TakeFocus();
  if (guard.Alive()) NotifyEditBegin();
  if (guard.Alive()) CaptureMouse();
  if (guard.Alive()) Press(true);
  return true;
}

// The release takes effect inside the button; a toggle released outside goes back silently.
bool KivBmpButton::OnLButtonUp(const KivPoint& point, KivModifiers) {
  LifeGuard guard(this);
  if (GetCapturedRect() == this) {
    ReleaseMouse();
    if (!guard.Alive()) return true;
    const bool inside = point.x >= 0 && point.y >= 0 && point.x < GetSize().width &&
                        point.y < GetSize().height;
    if (maximum_ == kMomentary) {
      SetState(kOff, true, true);
    } else if (IsToggle() && state_ == kPressedOff) {
      if (inside) SetState(kOn, true, true);
      else SetState(kOff, false, false);
    } else if (IsToggle() && state_ == kPressedOn) {
      if (inside) SetState(kOff, true, true);
      else SetState(kOn, false, false);
    }
  }
  if (guard.Alive()) NotifyEditEnd();
  return true;
}

bool KivBmpButton::OnKeyDown(KivKeyCode key, KivModifiers modifiers) {
  if (kiv_keys_to_host || key != kiv_key_space) return KivControl::OnKeyDown(key, modifiers);
  Press(false);
  return true;
}

bool KivBmpButton::OnKeyUp(KivKeyCode key, KivModifiers modifiers) {
  if (kiv_keys_to_host || key != kiv_key_space) return KivControl::OnKeyUp(key, modifiers);
  if (maximum_ == kMomentary) {
    SetState(kOff, true, true);
  } else if (IsToggle() && state_ == kPressedOff) {
    SetState(kOn, true, true);
  } else if (IsToggle() && state_ == kPressedOn) {
    SetState(kOff, true, true);
  } else {
    return KivControl::OnKeyUp(key, modifiers);
  }
  return true;
}

void KivBmpButton::Destroy() {
  KivControl::Destroy();
  // SetState is bypassed so that nothing is redrawn on the destroyed control.
  state_ = kOff;
  value_ = 0;
}
