#pragma once
// Sheet 1, "lyrant_backgrounds": the panel's top strip and its two pages, with the section
// plates, titles, labels, knob scales and display windows placed around the panel's controls.

#include <memory>

#include "tools/skin/skin_image.h"

std::unique_ptr<Image> draw_backgrounds_sheet();
