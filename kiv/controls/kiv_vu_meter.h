#pragma once
// A level meter drawn as one frame of a meter sprite per level, at an offset over an optional
// background sprite (Windows build). It repaints only the meter, and only when its frame changes.

#include "kiv/gui/kiv_control.h"

class KivVuMeter : public KivControl {
 public:
  ~KivVuMeter() override;

  // With a background the control has the background's frame size and the meter sits at the
  // offset; without one it has the meter's frame size and the offset is (0, 0).
  bool Create(KivActiveRect* parent, const KivPoint& position, int32_t maximum,
              const KivSprite* background, const KivSprite* meter, int32_t user_id,
              int32_t offset_x, int32_t offset_y, const char* name);

  // Frame = frame count * value / (maximum + 1), set only on a change; whether it changed.
  virtual bool UpdateFrame();
  void SetValue(int32_t value) override;
  void Paint(const KivRectangle& area) override;
  void Destroy() override;

  const KivSprite* GetMeterSprite() const { return meter_; }
  const KivPoint& GetMeterOffset() const { return offset_; }

 private:
  KivPoint offset_;
  KivSprite* meter_ = nullptr;  // owned copy
};
