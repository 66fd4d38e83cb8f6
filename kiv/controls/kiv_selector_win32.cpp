/*
 * Shows a selector's value as the matching frame of its background sprite. SetValueEx lets the
 * base store the value, then compares what was kept with the old one; only a difference selects
 * the frame, repaints and reports.
 */
#include "kiv/controls/kiv_selector.h"

#include "kiv/gui/kiv_sprite.h"

namespace {
constexpr int kVerticalResizeCursor = 7;
constexpr int kHorizontalResizeCursor = 8;
}  // namespace

bool KivSelector::Create(KivActiveRect* parent, const KivPoint& position,
                         const KivSprite* sprite, int32_t user_id, bool vertical,
                         const char* name, bool show_cursor, bool reversed) {
  vertical_ = vertical;
  reversed_ = reversed;
  show_cursor_ = show_cursor;
  // Values are frame indexes: 64 frames give a maximum of 63, and no sprite leaves only 0.
  const int32_t maximum = sprite ? sprite->GetFrameCount() - 1 : 0;
  const bool created =
      KivControl::Create(parent, position, nullptr, user_id, name, sprite, maximum);
  if (created) cursor_.Load(vertical ? kVerticalResizeCursor : kHorizontalResizeCursor);
  return created;
}

void KivSelector::SetValueEx(int32_t value, bool notify, bool merge) {
  const int32_t old = value_;
  KivControl::SetValue(value);
  // A request that leaves value_ as it was reports nothing, even with notify set.
  if (value_ == old) return;
  UpdateFrame();
  Invalidate(nullptr, false);
  if (notify) ReportChange(old, merge, ChangeOrder::kValueFirst);
}

bool KivSelector::UpdateFrame() {
  if (KivSprite* sprite = GetBackgroundSprite()) sprite->SetFrame(value_);
  return true;
}

void KivSelector::SetDefaultValue(int32_t value) {
  default_value_ = value;
  has_default_ = true;
}

bool KivSelector::OnLButtonDblClk(const KivPoint&, KivModifiers) {
  // SetDefaultValue stores its argument unchecked, so the range is tested here; a default outside
  // it leaves the double click unhandled.
  if (!has_default_ || default_value_ < 0 || default_value_ > GetMaximum()) return false;
  SetValueEx(default_value_, true, false);
  return true;
}
