#pragma once
// The area of the instrument window that holds the current document's panel: whatever is put in
// it takes its whole size.

#include "kiv/gui/kiv_active_rect.h"

class VekSynthPanel : public KivActiveRect {
 public:
  bool OnSize(int kind) override;
};
