#pragma once
// Where each control of the panel draws, in panel coordinates (the top strip from row 0, the
// pages from row 50).

#include "ui/panel/lyrant_panel_layout.h"

struct Box {
  int x, y, width, height;
  double CentreX() const { return x + width / 2.0; }
  double CentreY() const { return y + height / 2.0; }
  int Bottom() const { return y + height; }
  int Right() const { return x + width; }
};

// The pane's origin on the panel.
void pane_origin_on_panel(LyrantPane pane, int* x, int* y);
// The control's sprite frame (a knob's below its centre lamp) or, for the font-drawn controls,
// the text's box.
Box control_box(const LyrantControlPlacement& control);
// The centre lamp of a knob that has one.
Box knob_lamp_box(const LyrantControlPlacement& control);
// The characters a font-drawn control shows at most.
int text_control_characters(const LyrantControlPlacement& control);
