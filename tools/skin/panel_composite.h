#pragma once
// A picture of the panel as the editor shows it: the top strip, one page, and every control of
// both drawn from the sheets at the value a new instrument gives it.

#include <memory>

#include "tools/skin/panel_defaults.h"
#include "tools/skin/skin_image.h"
#include "ui/panel/lyrant_panel_layout.h"

// The page (page_a or page_b) with sub-page `sub_page` of each switcher showing (the last one
// where a switcher has fewer).
std::unique_ptr<Image> draw_panel_composite(const Image& controls, const Image& backgrounds,
                                            const PanelDefaults& defaults, LyrantPane page,
                                            int sub_page);
