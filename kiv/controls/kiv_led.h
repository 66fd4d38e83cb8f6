#pragma once
// A lamp whose sprite frame follows its value (Windows build): directly, or through a table of
// thresholds between which the frame is interpolated. A click reports itself (0x500).

#include <vector>

#include "kiv/gui/kiv_control.h"

// From this value up the LED shows this frame (interpolated towards the next pair).
struct KivLedThreshold {
  int32_t threshold;
  int32_t frame;
};

class KivLed : public KivControl {
 public:
  // With a table (ascending by threshold) the maximum is 127 and the pair (127, last frame) is
  // appended; without one the value is the frame, up to the last.
  bool Create(KivActiveRect* parent, const KivPoint& position, const KivSprite* sprite,
              int32_t user_id, const char* name, const std::vector<KivLedThreshold>* table);

  // Clamps, shows the frame and redraws.
  void SetValue(int32_t value) override;
  virtual bool UpdateFrame();
  bool OnLButtonDown(const KivPoint& point, KivModifiers modifiers) override;

  const std::vector<KivLedThreshold>& GetTable() const { return table_; }

 private:
  int32_t FrameOf(int32_t value) const;

  std::vector<KivLedThreshold> table_;
};
