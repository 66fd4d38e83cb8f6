/*
 * Create copies the meter sprite and passes the background to the base control; SetValue turns the
 * value into a frame, and Paint draws it over the base's painting.
 */
#include "kiv/controls/kiv_vu_meter.h"

#include <new>

#include "kiv/gui/kiv_sprite.h"
#include "kiv/gui/kiv_surface.h"

KivVuMeter::~KivVuMeter() { delete meter_; }

bool KivVuMeter::Create(KivActiveRect* parent, const KivPoint& position, int32_t maximum,
                        const KivSprite* background, const KivSprite* meter, int32_t user_id,
                        int32_t offset_x, int32_t offset_y, const char* name) {
  offset_ = background ? KivPoint(offset_x, offset_y) : KivPoint(0, 0);
  delete meter_;
  meter_ = new (std::nothrow) KivSprite;
  if (!meter_ || !meter || !meter_->CopyFrom(*meter)) return false;
  const KivSize meter_size = meter_->GetFrameSize();
  return KivControl::Create(parent, position, background ? nullptr : &meter_size, user_id, name,
                            background, maximum);
}

bool KivVuMeter::UpdateFrame() {
  if (!meter_ || maximum_ < 0) return false;
  // With 10 frames and a maximum of 99, value 50 gives 500 / 100 = frame 5, and value 99 gives
  // frame 9, the last.
  const int32_t frame =
      static_cast<int32_t>(static_cast<int64_t>(meter_->GetFrameCount()) * value_ / (maximum_ + 1));
  if (frame == meter_->GetFrame()) return false;
  meter_->SetFrame(frame);
  return true;
}

void KivVuMeter::SetValue(int32_t value) {
  KivControl::SetValue(value);
  // False also covers a missing meter, so meter_ is not null below.
  if (!UpdateFrame()) return;
  const KivRectangle meter_area(offset_, meter_->GetFrameSize());
  Invalidate(&meter_area, false);
}

void KivVuMeter::Paint(const KivRectangle& area) {
  KivControl::Paint(area);
  KivSurface* surface = GetSurface();
  if (meter_ && surface) meter_->Draw(surface, area, &offset_);
}

void KivVuMeter::Destroy() {
  KivControl::Destroy();
  // The pointer is cleared because the destructor deletes it too.
  delete meter_;
  meter_ = nullptr;
}
