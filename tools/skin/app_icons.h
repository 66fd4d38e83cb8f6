#pragma once
// The program's icon and the patch cable cursor.

#include <memory>
#include <string>
#include <vector>

#include "tools/skin/skin_image.h"

// The application icon at 16, 32 and 48 pixels.
std::vector<std::unique_ptr<Image>> draw_application_icons();
// A 32 x 32 jack plug pointing to the upper left, where its hot spot lies.
std::unique_ptr<Image> draw_jack_cursor(int* hot_x, int* hot_y);
