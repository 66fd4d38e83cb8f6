#pragma once
// Sheet 0, "lyrant_controls": every control's frames at the places the sprite table cuts them,
// the bitmap font, and the key colour everywhere else.

#include <memory>

#include "tools/skin/skin_image.h"

std::unique_ptr<Image> draw_controls_sheet();

// Where frame `frame` of sprite `index` lies on its sheet.
void sprite_frame_origin(int index, int frame, int* x, int* y);
