#include "kiv/controls/kiv_led.h"

#include "kiv/gui/kiv_sprite.h"

bool KivLed::Create(KivActiveRect* parent, const KivPoint& position, const KivSprite* sprite,
                    int32_t user_id, const char* name,
                    const std::vector<KivLedThreshold>* table) {
  const int32_t last_frame = sprite ? sprite->GetFrameCount() - 1 : 0;
  table_.clear();
  if (table) {
    table_ = *table;
    table_.push_back(KivLedThreshold{127, last_frame});
  }
  return KivControl::Create(parent, position, nullptr, user_id, name, sprite,
                            table ? 127 : last_frame);
}

// The first pair above the value and the one before it (or 0, 0) give a straight line from
// frame to frame; past the last pair, and for a line that falls below 0, the last frame.
int32_t KivLed::FrameOf(int32_t value) const {
  KivSprite* sprite = GetBackgroundSprite();
  const int32_t last_frame = sprite ? sprite->GetFrameCount() - 1 : 0;
  if (table_.empty()) return value;
  KivLedThreshold previous{0, 0};
  for (const KivLedThreshold& pair : table_) {
    if (pair.threshold > value) {
      // previous.threshold <= value < pair.threshold: the span is never empty.
      const int64_t frame =
          previous.frame + static_cast<int64_t>(value - previous.threshold) *
                               (pair.frame - previous.frame) / (pair.threshold - previous.threshold);
      return frame < 0 ? last_frame : static_cast<int32_t>(frame);
    }
    previous = pair;
  }
  return last_frame;
}

bool KivLed::UpdateFrame() {
  if (KivSprite* sprite = GetBackgroundSprite()) sprite->SetFrame(FrameOf(value_));
  return true;
}

void KivLed::SetValue(int32_t value) {
  KivControl::SetValue(value);
  UpdateFrame();
  Invalidate(nullptr, false);
}

bool KivLed::OnLButtonDown(const KivPoint&, KivModifiers) {
  SendCode(kiv_notify_led_clicked, value_ != 0 ? 1 : 0);
  return true;
}
