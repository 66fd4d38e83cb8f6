/*
 * Turns pointer, key and timer input into a value between 0 and the maximum, shown by a sprite
 * frame and an optional centre LED. Value changes go through SetValueEx, which clamps, redraws and
 * reports. A left press that starts a drag captures the mouse; OnMouseMove works only while that
 * capture lasts, and OnLButtonUp closes the edit. tag_ holds the y from which the next relative
 * step is measured, and first_change_ decides whether the next change opens an undo step or merges
 * into the current one. A notification may destroy the knob, hence the LifeGuard tests before
 * members are used again.
 */
#include "kiv/controls/kiv_bmp_knob.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "kiv/controls/kiv_led.h"
#include "kiv/gui/kiv_sprite.h"
#include "kiv/gui/kiv_surface.h"

namespace {
constexpr double kTwoPi = 6.28318530718;
constexpr int kVerticalResizeCursor = 7;
constexpr int32_t kDefaultPixelsPerStep = 2;

// Codes of the knob's pointer gestures.
constexpr uint32_t kShiftDragOverControl = 0x4000;
constexpr uint32_t kCtrlPress = 0x4001;
constexpr uint32_t kCtrlStep = 0x4003;
constexpr uint32_t kCtrlShiftPress = 0x4004;
constexpr uint32_t kReleased = 0x4005;
constexpr uint32_t kCtrlShiftDragOverControl = 0x4006;
constexpr uint32_t kCtrlShiftDragOverKnob = 0x4007;

// A double in the integer range, truncated toward zero.
int32_t Truncated(double value) {
  // Converting a double that does not fit the integer is undefined behaviour, so the range is cut
  // first.
  return static_cast<int32_t>(std::max(-1e9, std::min(1e9, value)));
}
}  // namespace

KivBmpKnob::KivBmpKnob() { SetNoFocus(false); }

KivBmpKnob::~KivBmpKnob() { delete led_; }

bool KivBmpKnob::Create(KivActiveRect* parent, const KivPoint& position, int32_t maximum,
                        const KivSprite* sprite, const KivSprite* led_sprite, int32_t led_gap,
                        int32_t pointer_mode, int32_t user_id, const char* name,
                        bool show_cursor, bool halve, bool inverted) {
  bool result = KivControl::Create(parent, position, nullptr, user_id, name, sprite, maximum);
  if (led_sprite) {
    const KivSize knob = GetSize();
    // An LED 10 high with a gap of 4 gives a top of 12: a sprite 40 high then needs a height of 52
    // and is drawn from y 12.
    frame_top_ = led_sprite->GetFrameSize().height + led_gap - 2;
    Resize(KivSize(knob.width, knob.height + frame_top_), false);
    delete led_;
    led_ = new (std::nothrow) KivLed;
    const KivPoint at((knob.width - led_sprite->GetFrameSize().width + 1) / 2, 0);
    result = led_ && led_->Create(this, at, led_sprite, user_id, "KivLed", nullptr);
    cursor_.Load(kVerticalResizeCursor);
  }
  pointer_mode_ = pointer_mode;
  if (pointer_mode == kByVertical && GetSize().height > 0) {
    // The height includes the LED's strip. A maximum of 500 over 100 pixels gives 5, halved 2; 127
    // over 200 gives 0, which the lower bound below raises to 1.
    pixels_per_step_ = maximum / GetSize().height;
  } else if (pointer_mode == kByHorizontal && GetSize().width > 0) {
    pixels_per_step_ = maximum / GetSize().width;
  }
  if (halve) pixels_per_step_ /= 2;
  // A knob larger than its maximum would divide every drag by zero.
  pixels_per_step_ = std::max(pixels_per_step_, 1);
  inverted_ = inverted;
  show_cursor_ = show_cursor;
  return result;
}

void KivBmpKnob::SetValueEx(int32_t value, bool notify, bool merge) {
  const int32_t old = value_;
  KivControl::SetValue(value);
  if (value_ == old) return;
  UpdateFrame();
  Invalidate(nullptr, false);
  if (notify) ReportChange(old, merge, ChangeOrder::kUndoableFirst);
}

bool KivBmpKnob::UpdateFrame() {
  if (KivSprite* sprite = GetBackgroundSprite()) {
    const int64_t index = inverted_ ? maximum_ - value_ : value_;
    // Dividing by maximum + 1 keeps the index below the frame count: with maximum 127 and 64
    // frames, value 64 gives frame 32 and 127 gives 63. The product is formed in 64 bits so that
    // it cannot overflow.
    const int64_t frame = maximum_ >= 0 ? index * sprite->GetFrameCount() / (maximum_ + 1) : 0;
    sprite->SetFrame(static_cast<int32_t>(frame));
  }
  if (led_) led_->SetValue(value_ == (maximum_ + 1) / 2 ? 1 : 0);
  return true;
}

int32_t KivBmpKnob::ValueFromPoint(const KivPoint& point) {
  const KivSize& size = GetSize();
  int32_t result;
  switch (pointer_mode_) {
    case kByAngle: {
      const int dx = size.width / 2 - point.x;
      // The size includes the LED's strip, so this is the middle of the sprite: (12 + 52) / 2 =
      // 32, which is 12 + 20.
      const int dy = (frame_top_ + size.height) / 2 - point.y;
      double angle = std::atan2(static_cast<double>(dx), static_cast<double>(-dy));
      if (angle < 0) angle += kTwoPi;
      const KivSprite* sprite = GetBackgroundSprite();
      const double dead = sprite ? sprite->GetDeadAngle() : 0.0;
      const double span = kTwoPi - 2 * dead;
      // The angle grows clockwise, and the dead angle is left out on both sides of the bottom.
      // Straight up is half a turn and gives half the maximum, 63 of 127; inside the dead zone the
      // result may fall below 0 or above the maximum, and SetValueEx clamps it.
      result = span > 0 ? Truncated((angle - dead) / span * maximum_) : 0;
      break;
    }
    case kByVertical:
      result = size.height > 0
                   ? Truncated(static_cast<double>(size.height - point.y) / size.height * maximum_)
                   : 0;
      break;
    case kByHorizontal:
      result = size.width > 0
                   ? Truncated(static_cast<double>(size.width - point.x) / size.width * maximum_)
                   : 0;
      break;
    default:
      return -1;
  }
  if (inverted_ && result >= 0) result = maximum_ - result;
  return result;
}

void KivBmpKnob::SetDefaultValue(int32_t value) {
  default_value_ = value;
  has_default_ = true;
}

void KivBmpKnob::Destroy() {
  KivControl::Destroy();
  pixels_per_step_ = kDefaultPixelsPerStep;
  tag_ = 0;
  frame_top_ = 0;
  if (led_) {
    led_->Destroy();
    delete led_;
    led_ = nullptr;
  }
}

void KivBmpKnob::Paint(const KivRectangle& area) {
  KivSprite* sprite = GetBackgroundSprite();
  KivSurface* surface = GetSurface();
  if (sprite && surface) {
    const KivPoint at(0, frame_top_);
    sprite->Draw(surface, area, &at);
  }
  DrawBorder();
}

bool KivBmpKnob::OnKeyDown(KivKeyCode key, KivModifiers modifiers) {
  first_change_ = false;
  int32_t step = KeyStep(key);
  if (step == 0) return KivControl::OnKeyDown(key, modifiers);
  if (inverted_) step = -step;
  LifeGuard guard(this);
  // With Ctrl alone the owner gets the step and the knob keeps its value.
  if ((modifiers & 3) == kiv_modifier_ctrl) {
    SendCode(kCtrlPress);
    if (guard.Alive()) SendCode(kCtrlStep, step);
  } else {
    SetValueEx(value_ + step, true, key_run_);
  }
  if (guard.Alive()) key_run_ = true;
  return true;
}

bool KivBmpKnob::OnLButtonDown(const KivPoint& point, KivModifiers modifiers) {
  LifeGuard guard(this);
  if (!StartPress()) return true;
  const int keys = modifiers & 3;
  bool from_pointer = false;  // the press set the value from the pointer's position
  bool starts_step = true;    // the drag's first change starts an undo step
  if (pointer_mode_ == kByAngle) {
    if (point.y < frame_top_) return false;
    if (keys == kiv_modifier_shift) {
      // Shift in angle mode jumps to the pointer and returns before the capture, so no drag
      // follows.
      SetValueEx(ValueFromPoint(point), true, false);
      return true;
    }
  } else if (pointer_mode_ == kByVertical || pointer_mode_ == kByHorizontal) {
    if (keys == kiv_modifier_ctrl) {
      SendCode(kCtrlPress);
    } else if (keys != 0) {
      from_pointer = true;
      SetValueEx(ValueFromPoint(point), true, false);
      if (keys != kiv_modifier_shift && guard.Alive()) {
        SendCode(kCtrlShiftPress);
        // The jump has already opened the undo step, so the drag merges into it.
        starts_step = false;
      }
    }
    if (!guard.Alive()) return true;
  } else {
    return true;
  }
  if (!from_pointer) tag_ = point.y;
  first_change_ = starts_step;
  NotifyEditBegin();
  if (guard.Alive()) CaptureMouse();
  return true;
}

void KivBmpKnob::DragStep(int32_t y, bool report) {
  const int32_t steps = DragSteps(y - tag_, pixels_per_step_);
  // tag_ stays as it is, so movements too small for a step add up over several calls.
  if (steps == 0) return;
  const int32_t next = inverted_ ? value_ + steps : value_ - steps;
  LifeGuard guard(this);
  // The step is taken before clamping and so can be nonzero at the end of the range.
  if (report) SendCode(kCtrlStep, next - value_);
  if (!guard.Alive()) return;
  SetValueEx(next, true, !first_change_);
  if (!guard.Alive()) return;
  tag_ = y;
  first_change_ = false;
}

KivControl* KivBmpKnob::ControlUnderPointer(const KivPoint& point) {
  KivActiveRect* parent = GetParentRect();
  if (!parent) return nullptr;
  // The point is relative to the knob; adding the position makes it relative to the parent: (5,
  // -30) on a knob at (100, 200) becomes (105, 170).
  KivActiveRect* hit = parent->HitTest(point + GetPosition(), nullptr, false);
  if (led_ && hit == led_) return this;
  return dynamic_cast<KivControl*>(hit);
}

bool KivBmpKnob::OnMouseMove(const KivPoint& point, KivModifiers modifiers) {
  if (!IsDragging()) return true;
  const int keys = modifiers & 3;
  if (pointer_mode_ == kByAngle || keys == 0) {
    DragStep(point.y, false);
    return true;
  }
  if (keys == kiv_modifier_ctrl) {
    DragStep(point.y, true);
    return true;
  }
  LifeGuard guard(this);
  SetValueEx(ValueFromPoint(point), true, !first_change_);
  if (!guard.Alive()) return true;
  first_change_ = false;
  KivControl* under = ControlUnderPointer(point);
  const intptr_t named = reinterpret_cast<intptr_t>(under);
  if (keys == kiv_modifier_shift) {
    if (under && under != this) SendCode(kShiftDragOverControl, 0, named);
  } else if (under == this) {
    SendCode(kCtrlShiftDragOverKnob);
  } else if (under) {
    SendCode(kCtrlShiftDragOverControl, 0, named);
  }
  return true;
}

bool KivBmpKnob::OnLButtonUp(const KivPoint&, KivModifiers) {
  // Presses that took no capture opened no edit, so nothing is closed for them.
  if (!IsDragging()) return true;
  LifeGuard guard(this);
  ReleaseMouse();
  if (guard.Alive()) SendCode(kReleased);
  if (guard.Alive()) NotifyEditEnd();
  return true;
}

bool KivBmpKnob::OnLButtonDblClk(const KivPoint&, KivModifiers) {
  if (!has_default_ || default_value_ < 0 || default_value_ > GetMaximum()) return false;
  SetValueEx(default_value_, true, false);
  return true;
}

bool KivBmpKnob::OnMButtonDown(const KivPoint& point, KivModifiers) {
  if (point.y < frame_top_) return false;
  AnimateTo(ValueFromPoint(point));
  return true;
}

bool KivBmpKnob::Notify(const KivNotification& notification) {
  if (!led_ || notification.sender != led_ || notification.code != kiv_notify_led_clicked) {
    return false;
  }
  // A running animation would otherwise go on from the timer and overwrite the value set here.
  StopAnimation();
  LifeGuard guard(this);
  TakeFocus();
  // With maximum 127 this is 64, where UpdateFrame lights the LED.
  if (guard.Alive()) SetValueEx(maximum_ / 2 + 1, true, false);
  return true;
}

bool KivBmpKnob::SetCursor(const KivPoint&, const KivRegion&) {
  if (show_cursor_) kiv_set_cursor(&cursor_);
  return true;
}

void KivBmpKnob::OnTimer() {
  int32_t next;
  if (AnimationStep(&next)) {
    SetValueEx(next, true, true);
  } else {
    // The animation has no further step; the value it arrived at is sent once more.
    SendCode(kiv_notify_value_changed, value_);
  }
}
